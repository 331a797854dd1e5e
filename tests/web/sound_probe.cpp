// A page that plays generated tones through the engine's own sound calls
// (Effect_PlayEx, Stream_Play, Channel_*), one case after another with
// silence between them, for tests/web/sound_test.mjs to measure at the
// page's output. It writes its tones with libsndfile at run time, so it
// needs no data package; they are Ogg/Vorbis, as every sound the page
// plays is (sound_file_web.cpp reads no other format). Each case's start
// is logged ("case NAME").
#include <sndfile.h>

#include <cmath>
#include <string>
#include <vector>

#include "hge.h"

namespace {

HGE* hge = nullptr;

// A sine tone (left and right frequencies) written to path; false on failure.
bool WriteTone(const char* path, double seconds, double left, double right, int channels, int format) {
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = channels;
  info.format = format;
  SNDFILE* f = sf_open(path, SFM_WRITE, &info);
  if (!f) return false;
  const long frames = std::lround(seconds * info.samplerate);
  std::vector<float> data(static_cast<size_t>(frames * channels));
  const double pi = 3.14159265358979323846;
  for (long i = 0; i < frames; ++i) {
    data[static_cast<size_t>(i * channels)] = static_cast<float>(0.5 * std::sin(2 * pi * left * i / info.samplerate));
    if (channels == 2)
      data[static_cast<size_t>(i * channels + 1)] = static_cast<float>(0.5 * std::sin(2 * pi * right * i / info.samplerate));
  }
  const bool ok = sf_writef_float(f, data.data(), frames) == frames;
  sf_close(f);
  return ok;
}

// Sweeps 300 to 900 Hz over its length: every stretch of the stream is
// told apart from every other by its frequency.
bool WriteSweep(const char* path, double seconds) {
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 1;
  info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
  SNDFILE* f = sf_open(path, SFM_WRITE, &info);
  if (!f) return false;
  const long frames = std::lround(seconds * info.samplerate);
  std::vector<float> data(static_cast<size_t>(frames));
  const double pi = 3.14159265358979323846, f0 = 300, f1 = 900;
  for (long i = 0; i < frames; ++i) {
    const double t = double(i) / info.samplerate;
    data[static_cast<size_t>(i)] = static_cast<float>(0.5 * std::sin(2 * pi * (f0 * t + (f1 - f0) * t * t / (2 * seconds))));
  }
  const bool ok = sf_writef_float(f, data.data(), frames) == frames;
  sf_close(f);
  return ok;
}

HEFFECT shortTone = 0, longTone = 0, loopTone = 0;
HSTREAM stereoLoop = 0, sweep = 0;

struct Case {
  const char* name;
  double seconds;  // how long the case lasts, silence after it included
  HCHANNEL (*start)();
  double stopAfter;  // stop its channel after this long; 0: never
};

const Case kCases[] = {
    {"pitch 1", 0.8, [] { return hge->Effect_PlayEx(shortTone, 100, 0, 1.0f); }, 0},
    {"pitch 0.5", 1.1, [] { return hge->Effect_PlayEx(shortTone, 100, 0, 0.5f); }, 0},
    {"pitch 2", 0.7, [] { return hge->Effect_PlayEx(shortTone, 100, 0, 2.0f); }, 0},
    {"volume 100", 0.9, [] { return hge->Effect_PlayEx(longTone, 100, 0, 1.0f); }, 0.5},
    {"volume 25", 0.9, [] { return hge->Effect_PlayEx(longTone, 25, 0, 1.0f); }, 0.5},
    {"volume 0", 0.9, [] { return hge->Effect_PlayEx(longTone, 0, 0, 1.0f); }, 0.5},
    {"pan -100", 0.9, [] { return hge->Effect_PlayEx(longTone, 100, -100, 1.0f); }, 0.5},
    {"pan 100", 0.9, [] { return hge->Effect_PlayEx(longTone, 100, 100, 1.0f); }, 0.5},
    {"pan -25", 0.9, [] { return hge->Effect_PlayEx(longTone, 100, -25, 1.0f); }, 0.5},
    {"pan 25", 0.9, [] { return hge->Effect_PlayEx(longTone, 100, 25, 1.0f); }, 0.5},
    {"pan follows", 0.9, [] {
       const HCHANNEL c = hge->Effect_PlayEx(longTone, 100, -100, 1.0f, true);
       return c;
     }, 0.5},
    {"looped effect", 1.4, [] { return hge->Effect_PlayEx(loopTone, 100, 0, 1.0f, true); }, 1.0},
    {"looped stream", 1.4, [] { return hge->Stream_Play(stereoLoop, true, 100); }, 1.0},
    {"stream", 2.6, [] { return hge->Stream_Play(sweep, false, 100); }, 0},
};
constexpr int kCount = sizeof kCases / sizeof kCases[0];

int current = -1;
double caseStart = 0, nextAt = 1.0;  // a second's silence first
HCHANNEL channel = 0;
bool stopped = false, moved = false;

bool Frame() {
  const double now = hge->Timer_GetTime();
  if (current >= 0 && !stopped && kCases[current].stopAfter > 0 && now - caseStart >= kCases[current].stopAfter) {
    hge->Channel_Stop(channel);
    stopped = true;
  }
  // "pan follows": half way, the playing sound moves to the right at half
  // its volume.
  if (current >= 0 && !moved && std::string(kCases[current].name) == "pan follows" && now - caseStart >= 0.25) {
    hge->Channel_SetPanning(channel, 100);
    hge->Channel_SetVolume(channel, 50);
    moved = true;
  }
  if (now >= nextAt) {
    if (current + 1 >= kCount) {
      hge->System_Log("probe done");
      return true;
    }
    ++current;
    caseStart = now;
    nextAt = now + kCases[current].seconds;
    stopped = moved = false;
    hge->System_Log(std::string("case ") + kCases[current].name);
    channel = kCases[current].start();
  }
  return false;
}

bool Render() {
  hge->Gfx_BeginScene();
  hge->Gfx_Clear(0xFF000000);
  hge->Gfx_EndScene();
  return false;
}

}  // namespace

int main() {
  hge = hgeCreate(HGE_VERSION);
  hge->System_SetState(HGE_FRAMEFUNC, Frame);
  hge->System_SetState(HGE_RENDERFUNC, Render);
  hge->System_SetState(HGE_TITLE, "ZORVA sound probe");
  hge->System_SetState(HGE_WINDOWED, true);
  hge->System_SetState(HGE_USESOUND, true);
  hge->System_SetState(HGE_SHOWSPLASH, false);
  hge->System_SetState(HGE_SCREENWIDTH, 320);
  hge->System_SetState(HGE_SCREENHEIGHT, 240);
  hge->System_SetState(HGE_LOGFILE, "probe.log");
  const bool tones = WriteTone("/tmp/short.ogg", 0.3, 440, 440, 1, SF_FORMAT_OGG | SF_FORMAT_VORBIS) &&
                     WriteTone("/tmp/long.ogg", 1.0, 440, 440, 1, SF_FORMAT_OGG | SF_FORMAT_VORBIS) &&
                     WriteTone("/tmp/loop.ogg", 0.25, 440, 440, 1, SF_FORMAT_OGG | SF_FORMAT_VORBIS) &&
                     WriteTone("/tmp/stereo.ogg", 0.25, 440, 660, 2, SF_FORMAT_OGG | SF_FORMAT_VORBIS) &&
                     WriteSweep("/tmp/sweep.ogg", 2.0);
  if (!tones || !hge->System_Initiate()) {
    hge->System_Log("probe failed: " + std::string(tones ? hge->System_GetErrorMessage() : "cannot write the tones"));
    hge->Release();
    return 1;
  }
  shortTone = hge->Effect_Load("/tmp/short.ogg");
  longTone = hge->Effect_Load("/tmp/long.ogg");
  loopTone = hge->Effect_Load("/tmp/loop.ogg");
  stereoLoop = hge->Stream_Load("/tmp/stereo.ogg");
  sweep = hge->Stream_Load("/tmp/sweep.ogg");
  if (!shortTone || !longTone || !loopTone || !stereoLoop || !sweep) {
    hge->System_Log("probe failed: a tone did not load");
  } else {
    hge->System_Start();
  }
  hge->System_Shutdown();
  hge->Release();
  return 0;
}
