// The OpenAL mixer measured the way a listener hears it: OpenAL Soft's
// wave-file backend records the mixed output, and the recording is measured
// (level per side, frequency, length, gaps).
//
// OpenAL Soft reads its configuration once per process, so every case runs
// the mixer in a child process with its own config and output file; the
// parent only reads what the child wrote. The mixer is driven through the
// core's sound handles, as the game drives it (their rules are tested once,
// over the twin's driver: headless_audio_test.cpp).
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include <AL/al.h>

#include "audio_driver.h"
#include "audio_test_support.h"
#include "sound_handles.h"
#include "support/band_levels.h"

namespace zorva::audio {
namespace {

using namespace testing;
using std::chrono::milliseconds;

// The wave file the child's OpenAL writes; empty for the other devices.
std::string gWave;

// Waits until the device has mixed another `ms` of sound. The wave device
// mixes by the clock, but a mixing thread the load holds off catches up in
// one burst, with the sources as they are by then: a test that only slept
// could stop a sound before its last stretch was ever mixed. So the wait
// is for the file to grow by that much (the header's byte rate), with a
// generous bound; other devices are given the time itself.
void Sleep(int ms) {
  const auto end = std::chrono::steady_clock::now() + milliseconds(ms);
  std::error_code error;
  auto size = [&] { return std::filesystem::file_size(gWave, error); };
  std::uint32_t byteRate = 0;
  if (!gWave.empty() && size() >= 44 && !error) {
    std::ifstream in(gWave, std::ios::binary);
    in.seekg(28);
    unsigned char b[4] = {};
    if (in.read(reinterpret_cast<char*>(b), 4)) byteRate = b[0] | b[1] << 8 | b[2] << 16 | std::uint32_t(b[3]) << 24;
  }
  if (byteRate == 0) {
    std::this_thread::sleep_until(end);
    return;
  }
  const std::uintmax_t want = size() + std::uintmax_t(byteRate) * std::uintmax_t(ms) / 1000;
  const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::this_thread::sleep_until(end);
  while (size() < want && !error && std::chrono::steady_clock::now() < bound) std::this_thread::sleep_for(milliseconds(2));
}

// What the child tells the parent: named numbers and the mixer's log.
class Report {
 public:
  explicit Report(const std::string& path) : out_(path) {}
  void Put(const std::string& key, double value) { out_ << "value " << key << ' ' << value << '\n'; }
  void Log(const std::string& line) { out_ << "log " << line << '\n' << std::flush; }

 private:
  std::ofstream out_;
};

struct Outcome {
  bool exitedCleanly = false;
  bool opened = false;
  std::map<std::string, double> values;
  std::vector<std::string> log;
  Recording recording;
  bool recorded = false;

  double Value(const std::string& key) const {
    const auto it = values.find(key);
    return it == values.end() ? -1.0 : it->second;
  }
};

using Body = std::function<void(SoundHandles&, Report&)>;

// Runs `body` on a freshly opened mixer in a child process whose OpenAL
// uses `drivers`; the body runs even when Open fails.
Outcome RunMixer(const TempDir& dir, const std::string& drivers, const Body& body) {
  const std::string conf = dir / "alsoft.conf";
  const std::string wave = dir / "out.wav";
  const std::string report = dir / "report.txt";
  {
    std::ofstream c(conf);
    c << "[general]\ndrivers=" << drivers << "\nchannels=stereo\nfrequency=44100\nhrtf=false\n"
      << "[wave]\nfile=" << wave << "\n";
  }
  const pid_t pid = fork();
  if (pid == 0) {
    gWave = drivers == "wave" ? wave : std::string();
    setenv("ALSOFT_CONF", conf.c_str(), 1);
    unsetenv("ALSOFT_DRIVERS");
    int code = 0;
    try {
      Report r(report);
      auto driver = MakeOpenALDriver([&r](const std::string& line) { r.Log(line); });
      r.Put("opened", driver->Open() ? 1 : 0);
      SoundHandles audio(driver.get());
      body(audio, r);
      driver->Close();
    } catch (...) {
      code = 3;
    }
    _exit(code);
  }
  Outcome o;
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return o;
  o.exitedCleanly = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  std::ifstream in(report);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "value") {
      std::string key;
      double v = 0;
      words >> key >> v;
      o.values[key] = v;
    } else if (kind == "log") {
      o.log.push_back(line.substr(4));
    }
  }
  o.opened = o.Value("opened") == 1.0;
  o.recorded = fs::exists(wave) && ReadRecording(wave, &o.recording);
  return o;
}

// Fails the test unless the child ran, the device opened and (with
// `capture`) a recording exists.
void ExpectRan(const Outcome& o, bool capture = true) {
  ASSERT_TRUE(o.exitedCleanly);
  ASSERT_TRUE(o.opened);
  if (capture) {
    ASSERT_TRUE(o.recorded);
    ASSERT_EQ(o.recording.rate, 44100);
  }
}

std::size_t Ms(const Recording& r, double ms) { return static_cast<std::size_t>(r.rate * ms / 1000.0); }
double Seconds(const Recording& r, Span s) { return double(s.size()) / r.rate; }

class MixerTest : public ::testing::Test {
 protected:
  std::string MakeTone(const std::string& name, Tone tone) {
    const std::string path = dir / name;
    EXPECT_TRUE(WriteTone(path, tone));
    return path;
  }
  TempDir dir;
};

TEST_F(MixerTest, PanPutsAnEffectOnThatSide) {
  Tone t;
  t.seconds = 1.0;
  const std::string tone = MakeTone("tone.wav", t);
  struct Case {
    int pan;
    double minRightOverLeft;
    double maxRightOverLeft;
  };
  for (const Case c : {Case{100, 8.0, 1e9}, Case{-100, 0.0, 1.0 / 8.0}, Case{0, 0.9, 1.1},
                     Case{25, 1.5, 8.0}, Case{-25, 1.0 / 8.0, 1.0 / 1.5}}) {
    SCOPED_TRACE(c.pan);
    TempDir run;
    const Outcome o = RunMixer(run, "wave", [&](SoundHandles& audio, Report&) {
      audio.PlayEffect(audio.LoadEffect(tone), 100, c.pan, 1.0f, false);
      Sleep(400);
    });
    ExpectRan(o);
    const Span s = Inner(ActiveSpan(o.recording), Ms(o.recording, 20));
    ASSERT_GT(Seconds(o.recording, s), 0.2);
    const double ratio = Rms(o.recording.right, s) / std::max(Rms(o.recording.left, s), 1e-9);
    std::printf("pan %d: right/left RMS ratio %.3g\n", c.pan, ratio);
    EXPECT_GE(ratio, c.minRightOverLeft);
    EXPECT_LE(ratio, c.maxRightOverLeft);
  }
}

TEST_F(MixerTest, PanningAndVolumeFollowAPlayingSound) {
  Tone t;
  t.seconds = 1.0;
  const std::string tone = MakeTone("tone.wav", t);
  const Outcome o = RunMixer(dir, "wave", [&](SoundHandles& audio, Report&) {
    const HCHANNEL c = audio.PlayEffect(audio.LoadEffect(tone), 100, -100, 1.0f, true);
    Sleep(250);
    audio.SetPanning(c, 100);
    audio.SetVolume(c, 50);
    Sleep(250);
    audio.Stop(c);
  });
  ExpectRan(o);
  const Recording& r = o.recording;
  const Span s = ActiveSpan(r);
  ASSERT_GT(Seconds(r, s), 0.35);
  // The first and the last 150 ms lie well inside each half.
  const Span before{s.begin + Ms(r, 20), s.begin + Ms(r, 170)};
  const Span after{s.end - Ms(r, 170), s.end - Ms(r, 20)};
  EXPECT_GT(Rms(r.left, before), 8 * Rms(r.right, before));
  EXPECT_GT(Rms(r.right, after), 8 * Rms(r.left, after));
  const double level = Rms(r.right, after) / Rms(r.left, before);
  EXPECT_NEAR(level, 0.5, 0.5 * 0.05);
}

TEST_F(MixerTest, VolumeIsALinearGain) {
  Tone t;
  t.seconds = 1.0;
  const std::string tone = MakeTone("tone.wav", t);
  struct Case {
    int volume;
    double gain;  // relative to volume 100
  };
  double full = 0.0;
  for (const Case c : {Case{100, 1.0}, Case{50, 0.5}, Case{20, 0.2}, Case{0, 0.0}}) {
    SCOPED_TRACE(c.volume);
    TempDir run;
    const Outcome o = RunMixer(run, "wave", [&](SoundHandles& audio, Report&) {
      audio.PlayEffect(audio.LoadEffect(tone), c.volume, 0, 1.0f, false);
      Sleep(400);
    });
    ExpectRan(o);
    const Span s = Inner(ActiveSpan(o.recording), Ms(o.recording, 20));
    if (c.gain == 0.0) {
      EXPECT_EQ(s.size(), 0u);  // nothing above -60 dBFS
      continue;
    }
    ASSERT_GT(Seconds(o.recording, s), 0.2);
    const double level = Rms(o.recording.left, s) + Rms(o.recording.right, s);
    if (c.volume == 100) full = level;
    ASSERT_GT(full, 0.0);
    std::printf("volume %d: level %.4f of full\n", c.volume, level / full);
    EXPECT_NEAR(level / full, c.gain, c.gain * 0.05);
  }
}

TEST_F(MixerTest, PitchChangesFrequencyAndLengthTogether) {
  Tone t;
  t.seconds = 0.3;
  const std::string tone = MakeTone("tone.wav", t);
  struct Case {
    float pitch;
    bool stream;  // a stream whose pitch is set after it started
  };
  for (const Case c : {Case{1.0f, false}, Case{0.5f, false}, Case{2.0f, false}, Case{0.5f, true}}) {
    SCOPED_TRACE(::testing::Message() << c.pitch << (c.stream ? " stream" : " effect"));
    TempDir run;
    const Outcome o = RunMixer(run, "wave", [&](SoundHandles& audio, Report& report) {
      if (c.stream) {
        const HCHANNEL ch = audio.PlayStream(audio.LoadStream(tone), false, 100);
        audio.SetPitch(ch, c.pitch);
      } else {
        audio.PlayEffect(audio.LoadEffect(tone), 100, 0, c.pitch, false);
      }
      Sleep(800);
    });
    ExpectRan(o);
    const Span s = ActiveSpan(o.recording);
    const double heard = Seconds(o.recording, s);
    const double frequency = MeasureFrequency(o.recording.left, Inner(s, Ms(o.recording, 10)), 44100);
    std::printf("pitch %.2f%s: %.2f Hz for %.3f s\n", c.pitch, c.stream ? " (stream)" : "", frequency, heard);
    EXPECT_NEAR(frequency, 440.0 * c.pitch, 440.0 * c.pitch * 0.01);
    EXPECT_NEAR(heard, 0.3 / c.pitch, 0.01);
  }
}

TEST_F(MixerTest, LoopingStreamRunsPastItsEndWithoutGaps) {
  struct Case {
    const char* name;
    int format;
  };
  for (const Case c : {Case{"loop.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
                       Case{"loop.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
                       Case{"loop.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS}}) {
    SCOPED_TRACE(c.name);
    // Whole periods on both sides, so the loop joins seamlessly.
    Tone t;
    t.seconds = 0.25;
    t.channels = 2;
    t.frequency = 440.0;
    t.frequencyRight = 660.0;
    t.format = c.format;
    const std::string music = MakeTone(c.name, t);
    TempDir run;
    const Outcome o = RunMixer(run, "wave", [&](SoundHandles& audio, Report& report) {
      const HCHANNEL ch = audio.PlayStream(audio.LoadStream(music), true, 100);
      Sleep(900);  // no calls meanwhile, like one very long frame
      report.Put("playing", audio.IsPlaying(ch));
      audio.Stop(ch);
    });
    ExpectRan(o);
    EXPECT_EQ(o.Value("playing"), 1.0);
    const Recording& r = o.recording;
    const Span s = Inner(ActiveSpan(r), Ms(r, 10));
    std::printf("%s: heard %.3f s of a 0.25 s loop\n", c.name, Seconds(r, s));
    EXPECT_GT(Seconds(r, s), 0.75);
    EXPECT_EQ(QuietWindows(r, s, Ms(r, 5), 0.1), 0);
    // Stereo music keeps its two channels apart.
    EXPECT_NEAR(MeasureFrequency(r.left, s, r.rate), 440.0, 4.4);
    EXPECT_NEAR(MeasureFrequency(r.right, s, r.rate), 660.0, 6.6);
    // No click where the loop joins: a 660 Hz sine at amplitude 0.5 moves
    // at most 0.047 per sample; a broken join jumps far more.
    EXPECT_LT(std::max(MaxStep(r.left, s), MaxStep(r.right, s)), 0.1f);
  }
}

TEST_F(MixerTest, StreamWithoutLoopPlaysOnceAndEnds) {
  Tone t;
  t.seconds = 0.4;
  t.channels = 2;
  t.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
  const std::string music = MakeTone("once.ogg", t);
  const Outcome o = RunMixer(dir, "wave", [&](SoundHandles& audio, Report& report) {
    const HCHANNEL ch = audio.PlayStream(audio.LoadStream(music), false, 100);
    report.Put("playingAtStart", audio.IsPlaying(ch));
    Sleep(800);
    report.Put("playingAfter", audio.IsPlaying(ch));
  });
  ExpectRan(o);
  EXPECT_EQ(o.Value("playingAtStart"), 1.0);
  EXPECT_EQ(o.Value("playingAfter"), 0.0);
  const Span s = ActiveSpan(o.recording);
  EXPECT_NEAR(Seconds(o.recording, s), 0.4, 0.01);
  EXPECT_EQ(QuietWindows(o.recording, Inner(s, Ms(o.recording, 10)), Ms(o.recording, 5), 0.1), 0);
}

TEST_F(MixerTest, StopSilencesAtOnce) {
  Tone t;
  t.seconds = 0.5;
  const std::string tone = MakeTone("tone.wav", t);
  const Outcome o = RunMixer(dir, "wave", [&](SoundHandles& audio, Report& report) {
    const HEFFECT e = audio.LoadEffect(tone);
    const HSTREAM stream = audio.LoadStream(tone);
    const HCHANNEL effect = audio.PlayEffect(e, 100, 0, 1.0f, true);
    const HCHANNEL music = audio.PlayStream(stream, true, 100);
    Sleep(300);
    audio.Stop(effect);
    audio.Stop(music);
    report.Put("effectPlaying", audio.IsPlaying(effect));
    report.Put("musicPlaying", audio.IsPlaying(music));
    Sleep(500);
  });
  ExpectRan(o);
  EXPECT_EQ(o.Value("effectPlaying"), 0.0);
  EXPECT_EQ(o.Value("musicPlaying"), 0.0);
  const Recording& r = o.recording;
  const Span s = ActiveSpan(r);
  EXPECT_GT(Seconds(r, s), 0.15);
  // Of the 500 ms after Stop, at least 400 ms are silent.
  const double silentTail = double(r.left.size() - s.end) / r.rate;
  std::printf("silent after stop: %.3f s of 0.5 s\n", silentTail);
  EXPECT_GT(silentTail, 0.4);
}

// A stream's start and a stop are ramps, not steps: a 100 Hz cosine at
// 0.5 begins at its crest, and a sound stopped at once would jump by its
// level (0.3 on each side for a centred effect) where it starts or stops.
// The ramp is short: the stopped sound is gone within 30 ms of beginning to
// fall (OpenAL Soft glides a gain over one mixing period, 21 ms measured),
// and the stream is at full level 5 ms after it begins. A stream or an
// effect freed while it plays (the match's music and an artifact's hum when
// the match's resources go) stops as Stop does; the freed effect's buffer
// stays while its voice glides out and goes once it has stopped.
TEST_F(MixerTest, StartAndStopRampInsteadOfStepping) {
  const std::string path = dir / "crest.wav";
  {
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    std::vector<float> wave(44100);
    for (std::size_t i = 0; i < wave.size(); ++i) wave[i] = float(0.5 * std::cos(2.0 * 3.141592653589793 * 100.0 * double(i) / 44100.0));
    sf_writef_float(f, wave.data(), sf_count_t(wave.size()));
    sf_close(f);
  }
  for (const std::string kind : {"stream", "effect", "freed stream", "freed effect"}) {
    SCOPED_TRACE(kind);
    const bool stream = kind.ends_with("stream"), freed = kind.starts_with("freed");
    TempDir run;
    const Outcome o = RunMixer(run, "wave", [&](SoundHandles& audio, Report& report) {
      const HSTREAM s = stream ? audio.LoadStream(path) : 0;
      const HEFFECT e = stream ? 0 : audio.LoadEffect(path);
      const auto buffer = static_cast<ALuint>(audio.EffectDevice(e));
      const HCHANNEL c = stream ? audio.PlayStream(s, true, 100) : audio.PlayEffect(e, 100, 0, 1.0f, true);
      Sleep(300);
      if (!freed)
        audio.Stop(c);
      else if (stream)
        audio.FreeStream(s);
      else
        audio.FreeEffect(e);
      report.Put("playing", audio.IsPlaying(c));
      if (buffer != 0) report.Put("bufferWhileGliding", alIsBuffer(buffer));
      Sleep(300);
      if (buffer != 0) report.Put("bufferAfter", alIsBuffer(buffer));
    });
    ExpectRan(o);
    EXPECT_EQ(o.Value("playing"), 0.0);  // over at once for the game
    if (kind == "freed effect") {
      EXPECT_EQ(o.Value("bufferWhileGliding"), 1.0);
      EXPECT_EQ(o.Value("bufferAfter"), 0.0);
    }
    const Recording& r = o.recording;
    const Span s = ActiveSpan(r);
    ASSERT_GT(Seconds(r, s), 0.2);
    // An effect starts as its file does (the game's files start at silence;
    // this one does not), so its first sample is left out.
    const Span whole{stream ? 0 : s.begin + 1, r.left.size()};
    const float step = std::max(MaxStep(r.left, whole), MaxStep(r.right, whole));
    // The level before the stop, and where the sound last stood at 90 % of it.
    const Span before{s.end - Ms(r, 150), s.end - Ms(r, 60)};
    float level = 0.0f;
    for (std::size_t i = before.begin; i < before.end; ++i) level = std::max(level, std::fabs(r.left[i]));
    std::size_t lastFull = s.begin;
    for (std::size_t i = s.begin; i < s.end; ++i)
      if (std::fabs(r.left[i]) >= 0.9f * level) lastFull = i;
    std::size_t firstFull = s.begin;
    while (firstFull < s.end && std::fabs(r.left[firstFull]) < 0.9f * level) ++firstFull;
    const double fall = double(s.end - lastFull) / r.rate * 1000.0, rise = double(firstFull - s.begin) / r.rate * 1000.0;
    std::printf("%s: largest step %.4f, level %.3f, rises in %.1f ms, falls to silence in %.1f ms\n",
                kind.c_str(), step, level, rise, fall);
    EXPECT_LT(step, 0.05f);
    EXPECT_LT(fall, 30.0);
    if (stream) {
      EXPECT_LT(rise, 6.0);
    }
  }
}

TEST_F(MixerTest, SuspensionResumesExactlyWhatWasPlaying) {
  Tone t;
  t.seconds = 1.0;
  const std::string tone = MakeTone("tone.wav", t);
  const Outcome o = RunMixer(dir, "wave", [&](SoundHandles& audio, Report& report) {
    const HEFFECT e = audio.LoadEffect(tone);
    const HCHANNEL left = audio.PlayEffect(e, 100, -100, 1.0f, true);
    audio.Pause(left);
    const HCHANNEL right = audio.PlayEffect(e, 100, 100, 1.0f, true);
    Sleep(200);
    audio.PauseAll();
    report.Put("rightSuspended", audio.IsPlaying(right));
    Sleep(300);
    audio.ResumeAll();
    report.Put("left", audio.IsPlaying(left));
    report.Put("right", audio.IsPlaying(right));
    Sleep(200);
    audio.Stop(right);
  });
  ExpectRan(o);
  EXPECT_EQ(o.Value("rightSuspended"), 1.0);
  EXPECT_EQ(o.Value("left"), 0.0);
  EXPECT_EQ(o.Value("right"), 1.0);
  const Recording& r = o.recording;
  const Span s = Inner(ActiveSpan(r), Ms(r, 10));
  // A silent stretch of most of the 300 ms inside the heard span: the sound
  // held still and then came back.
  EXPECT_GE(QuietWindows(r, s, Ms(r, 10), 0.01), 20);
  // Only the right sound came back.
  const Span tail{s.end - Ms(r, 100), s.end};
  EXPECT_GT(Rms(r.right, tail), 8 * Rms(r.left, tail));
}

TEST_F(MixerTest, BusyVoicesGiveWayOnlyFromOneShots) {
  Tone t;
  t.seconds = 2.0;
  const std::string tone = MakeTone("tone.wav", t);
  const Outcome o = RunMixer(dir, "null", [&](SoundHandles& audio, Report& report) {
    const HEFFECT e = audio.LoadEffect(tone);
    const HCHANNEL oneShot = audio.PlayEffect(e, 100, 0, 1.0f, false);
    std::vector<HCHANNEL> loops;
    HCHANNEL last = oneShot;
    bool increasing = true;
    for (int i = 0; i < 200; ++i) {
      const HCHANNEL c = audio.PlayEffect(e, 10, 0, 1.0f, true);
      if (c == 0) break;
      increasing = increasing && c > last;
      last = c;
      loops.push_back(c);
    }
    int playing = 0;
    for (const HCHANNEL c : loops) playing += audio.IsPlaying(c);
    report.Put("loops", double(loops.size()));
    report.Put("loopsPlaying", playing);
    report.Put("increasing", increasing);
    report.Put("oneShotPlaying", audio.IsPlaying(oneShot));
    // One loop stopped frees a voice for the next sound, on a new channel.
    audio.Stop(loops.front());
    const HCHANNEL next = audio.PlayEffect(e, 10, 0, 1.0f, false);
    report.Put("nextIsNew", next > last);
    report.Put("stoppedStaysStopped", !audio.IsPlaying(loops.front()));
  });
  ExpectRan(o, false);
  std::printf("voices: %g\n", o.Value("loops"));
  EXPECT_GE(o.Value("loops"), 32.0);
  EXPECT_EQ(o.Value("loopsPlaying"), o.Value("loops"));
  EXPECT_EQ(o.Value("increasing"), 1.0);
  EXPECT_EQ(o.Value("oneShotPlaying"), 0.0);  // the one-shot gave way to a loop
  EXPECT_EQ(o.Value("nextIsNew"), 1.0);
  EXPECT_EQ(o.Value("stoppedStaysStopped"), 1.0);
}

TEST_F(MixerTest, WithoutADeviceOpenFailsAndEveryCallGivesZero) {
  const std::string tone = MakeTone("tone.wav", Tone{});
  const Outcome o = RunMixer(dir, "nonexistent", [&](SoundHandles& audio, Report& report) {
    const HEFFECT e = audio.LoadEffect(tone);
    const HSTREAM s = audio.LoadStream(tone);
    const HCHANNEL a = audio.PlayEffect(e == 0 ? 1 : e, 100, 0, 1.0f, true);
    const HCHANNEL b = audio.PlayStream(s == 0 ? 1 : s, true, 100);
    audio.SetVolume(1, 50);
    audio.PauseAll();
    audio.ResumeAll();
    audio.Update(0.016f);
    report.Put("handles", double(e) + s + a + b);
    report.Put("playing", audio.IsPlaying(1));
  });
  ASSERT_TRUE(o.exitedCleanly);
  EXPECT_FALSE(o.opened);
  ASSERT_FALSE(o.log.empty());
  EXPECT_NE(o.log.front().find("no sound device"), std::string::npos) << o.log.front();
  EXPECT_EQ(o.Value("handles"), 0.0);
  EXPECT_EQ(o.Value("playing"), 0.0);
}

// A generated sound of the build's Info/ as mono samples (stereo mixed
// down); empty when it cannot be read.
std::vector<float> GameSoundMono(const std::string& file) {
  SF_INFO info{};
  SNDFILE* f = sf_open((std::string(ZORVA_BUILD_DIR) + "/Info/" + file).c_str(), SFM_READ, &info);
  if (f == nullptr) return {};
  std::vector<float> all(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels));
  sf_readf_float(f, all.data(), info.frames);
  sf_close(f);
  std::vector<float> mono(static_cast<std::size_t>(info.frames));
  for (std::size_t i = 0; i < mono.size(); ++i)
    for (int c = 0; c < info.channels; ++c) mono[i] += all[i * std::size_t(info.channels) + std::size_t(c)] / info.channels;
  return mono;
}

// Per band, the louder side of a recording over frames [from, from + n).
std::vector<double> HeardBands(const Recording& r, std::size_t from, std::size_t n) {
  return zorva_testing::LouderSide(zorva_testing::BandPowers(r.left, from, from + n, 1.0),
                                   zorva_testing::BandPowers(r.right, from, from + n, 1.0));
}

// The match's sounds as the mixer plays them at the game's volumes, each
// recorded alone (mixing adds them): the music at 75, the serve and point
// cues at 12 from the centre, a hum at 100 halfway to the right. A cue that
// starts with the music (the first serve) stands well above it in some
// band, the hum stays under it in every band, and together they do not
// clip. What the mixer adds to the files' own levels is the pan law: a
// centred mono effect reaches each side about 4.5 dB down.
TEST_F(MixerTest, MatchCuesCarryOverTheMusicAndTheHumStaysUnder) {
  const std::string info = std::string(ZORVA_BUILD_DIR) + "/Info/";
  struct Part {
    const char* file;
    int volume, pan;
    bool stream, loop;
    int ms;
    Recording heard;
  };
  Part parts[] = {{"music/pong.ogg", 75, 0, true, true, 4000, {}},
                  {"sfx/begin.ogg", 12, 0, false, false, 1100, {}},
                  {"sfx/score.ogg", 12, 0, false, false, 1400, {}},
                  {"sfx/artifact_ambient.ogg", 100, 50, false, true, 2600, {}}};
  for (Part& p : parts) {
    SCOPED_TRACE(p.file);
    TempDir run;
    const Outcome o = RunMixer(run, "wave", [&](SoundHandles& audio, Report&) {
      if (p.stream)
        audio.PlayStream(audio.LoadStream(info + p.file), p.loop, p.volume);
      else
        audio.PlayEffect(audio.LoadEffect(info + p.file), p.volume, p.pan, 1.0f, p.loop);
      Sleep(p.ms);
    });
    ExpectRan(o);
    p.heard = o.recording;
    // From the sound's first sample on, as the game hears it from the start.
    const Span s = ActiveSpan(p.heard);
    ASSERT_GT(s.size(), std::size_t(p.heard.rate) / 2);
    p.heard.left.erase(p.heard.left.begin(), p.heard.left.begin() + std::ptrdiff_t(s.begin));
    p.heard.right.erase(p.heard.right.begin(), p.heard.right.begin() + std::ptrdiff_t(s.begin));
  }
  const Recording& music = parts[0].heard;
  for (const Part* cue : {&parts[1], &parts[2]}) {
    const std::vector<float> file = GameSoundMono(cue->file);
    ASSERT_FALSE(file.empty()) << cue->file;
    const std::size_t loud = zorva_testing::LoudFrames(file);
    ASSERT_GE(cue->heard.left.size(), loud);
    const double margin = zorva_testing::MostAboveDb(HeardBands(cue->heard, 0, loud), HeardBands(music, 0, loud));
    std::printf("%s over the music's opening, best band: %+.1f dB\n", cue->file, margin);
    EXPECT_GE(margin, 6.0) << cue->file;
  }
  const std::size_t loop = std::size_t(2 * music.rate), start = std::size_t(music.rate) / 4;
  ASSERT_GE(music.left.size(), start + loop + std::size_t(music.rate));
  ASSERT_GE(parts[3].heard.left.size(), start + loop);
  const std::vector<double> hum = HeardBands(parts[3].heard, start, loop);
  for (std::size_t at = start; at + loop <= music.left.size(); at += std::size_t(music.rate) / 2) {
    const std::vector<double> m = HeardBands(music, at, loop);
    std::printf("hum at %.2f s of the music: whole %+.1f dB, worst band %+.1f dB\n", double(at) / music.rate,
                zorva_testing::WholeAboveDb(hum, m), zorva_testing::MostAboveDb(hum, m));
    EXPECT_LE(zorva_testing::WholeAboveDb(hum, m), -8.0);
    EXPECT_LE(zorva_testing::MostAboveDb(hum, m), -3.0);
  }
  // Music, a cue and a hum played at once: the mixer sums them.
  float peak = 0.0f;
  for (const Part* cue : {&parts[1], &parts[2]})
    for (std::size_t i = 0; i < cue->heard.left.size() && i < music.left.size() && i < parts[3].heard.left.size(); ++i)
      peak = std::max({peak, std::fabs(music.left[i] + cue->heard.left[i] + parts[3].heard.left[i]),
                       std::fabs(music.right[i] + cue->heard.right[i] + parts[3].heard.right[i])});
  std::printf("peak of music, cue and hum together: %.3f\n", peak);
  EXPECT_LT(peak, 1.0f);
}

// Reads the resident set size of this process in kB.
long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") {
      long kb = 0;
      status >> kb;
      return kb;
    }
    status.ignore(1 << 12, '\n');
  }
  return -1;
}

TEST_F(MixerTest, AThreeMinuteStreamIsNotDecodedWhole) {
  Tone t;
  t.seconds = 180.0;
  t.channels = 2;
  const std::string music = MakeTone("long.wav", t);  // 31 MB of 16-bit PCM
  const Outcome o = RunMixer(dir, "null", [&](SoundHandles& audio, Report& report) {
    const long before = ResidentKb();
    const HCHANNEL ch = audio.PlayStream(audio.LoadStream(music), true, 100);
    Sleep(600);
    report.Put("growthKb", double(ResidentKb() - before));
    report.Put("playing", audio.IsPlaying(ch));
  });
  ExpectRan(o, false);
  EXPECT_EQ(o.Value("playing"), 1.0);
  std::printf("resident growth while streaming: %g kB\n", o.Value("growthKb"));
  EXPECT_GE(o.Value("growthKb"), 0.0);
  EXPECT_LT(o.Value("growthKb"), 4096.0);
}

}  // namespace
}  // namespace zorva::audio
