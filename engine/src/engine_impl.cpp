#include "engine_impl.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <thread>

#include "backend/headless/headless_video.h"
#include "backend/sdl/sdl_video.h"
#include "paths.h"
#include "texture_loader.h"

namespace zorva {

namespace {
EngineImpl* g_engine = nullptr;

// Events not taken stay queued, but a game that never takes them must not
// grow the queue without bound: the oldest are dropped past this size.
constexpr std::size_t kMaxQueuedEvents = 1024;

std::string DateTime() {
  std::time_t t = std::time(nullptr);
  char buf[64];
  std::tm tm {};
  localtime_r(&t, &tm);
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

std::string Str(const char* s) { return s ? s : ""; }
}  // namespace

// ---------------------------------------------------------------- random

void Pcg32::Seed(std::uint64_t seed) {
  state_ = 0;
  Next();
  state_ += seed;
  Next();
}

std::uint32_t Pcg32::Next() {
  std::uint64_t old = state_;
  state_ = old * 6364136223846793005ULL + kInc;
  auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
  auto rot = static_cast<std::uint32_t>(old >> 59u);
  return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

// ---------------------------------------------------------------- life

EngineImpl::EngineImpl(bool headless, const hgeHeadless::Options& options)
    : headless_(headless), options_(options) {
  const std::string exeDir = paths::ExecutableDir();
  const std::string ownData = paths::DataDirFor(exeDir);
  dataDir_ = headless_ && !options_.dataDir.empty() ? options_.dataDir : ownData;
  if (headless_ && !options_.writeDir.empty()) {
    writeDir_ = options_.writeDir;
  } else {
    paths::WriteDirs dirs = paths::WriteDirsFor(exeDir, ownData, paths::UserDataDir());
    writeDir_ = dirs.preferred;
    fallbackWriteDir_ = dirs.fallback;
  }
  ini_.SetLog([this](const std::string& line) { log_.Write(line); });
  Random_Seed(0);
}

EngineImpl::~EngineImpl() {
  if (initiated_) System_Shutdown();
  if (g_engine == this) g_engine = nullptr;
}

EngineImpl* EngineImpl::Current() { return g_engine; }

HGE* EngineImpl::Create(int version) {
  if (version != HGE_VERSION) return nullptr;
  if (g_engine) {
    ++g_engine->refs_;
    return g_engine;
  }
  bool headless = hgeHeadless::IsEnabled();
  g_engine = new EngineImpl(headless, headless ? PendingHeadlessOptions() : hgeHeadless::Options{});
  return g_engine;
}

void EngineImpl::Release() {
  if (--refs_ > 0) return;
  delete this;
}

std::string EngineImpl::WritePath(const std::string& gamePath) {
  return paths::WritePath(gamePath, writeDir_, fallbackWriteDir_);
}

VideoSettings EngineImpl::Settings() const {
  VideoSettings s;
  s.title = title_;
  s.width = width_;
  s.height = height_;
  s.bpp = bpp_;
  s.windowed = windowed_;
  s.hideMouse = hideMouse_;
  s.textureFilter = textureFilter_;
  s.zbuffer = zbuffer_;
  s.fps = fpsCap_;
  s.showSplash = showSplash_ && !headless_;
  return s;
}

bool EngineImpl::System_Initiate() {
  if (initiated_) return true;
  error_.clear();
  if (!logFile_.empty()) {
    std::string path = WritePath(logFile_);
    if (!log_.Open(path)) log_.Write("Log file " + path + " cannot be written; logging to memory only");
  }
  log_.Write("ZORVA engine started " + DateTime());
  log_.Write("Data directory: " + dataDir_);
  if (writeDir_.empty() && fallbackWriteDir_.empty())
    log_.Write("No directory to write to (no user data directory): the log and the table are kept in memory only");
  Random_Seed(0);

  if (headless_ && options_.initiateFails) {
    error_ = "no display (headless engine told to fail)";
    log_.Write("System_Initiate failed: " + error_);
    return false;
  }
  if (headless_) {
    retiredVideo_.reset();
    auto video = std::make_unique<HeadlessVideo>();
    headlessVideo_ = video.get();
    video_ = std::move(video);
  } else {
    video_ = MakeSdlVideo([this](const std::string& line) { log_.Write(line); });
  }
  std::string err;
  if (!video_->Open(Settings(), &err)) {
    error_ = err.empty() ? "the window could not be created" : err;
    log_.Write("System_Initiate failed: " + error_);
    video_.reset();
    headlessVideo_ = nullptr;
    return false;
  }
  log_.Write(video_->Describe());
  log_.Write("Window: " + std::to_string(width_) + "x" + std::to_string(height_) + "x" +
             std::to_string(bpp_) + (windowed_ ? " windowed" : " full screen"));

  auto logFn = [this](const std::string& line) { log_.Write(line); };
  if (headless_) {
    audio_ = audio::MakeVirtualBackend();
    audio_->Open();
    log_.Write("Audio: virtual channels (headless)");
  } else if (!useSound_) {
    audio_ = audio::MakeSilentBackend();
    audio_->Open();
    log_.Write("Audio: none (sound switched off)");
  } else {
    audio_ = audio::MakeOpenALBackend(logFn);
    if (audio_->Open()) {
      log_.Write("Audio: OpenAL device open");
    } else {
      log_.Write("Audio: none (no OpenAL device could be opened), playing silently");
      audio_ = audio::MakeSilentBackend();
      audio_->Open();
      // From here on HGE_USESOUND reads false: loaders then know the sound
      // is off and do not report every file as failed.
      useSound_ = false;
    }
  }
  initTime_ = video_->Now();
  lastFrameTime_ = initTime_;
  fpsWindowStart_ = initTime_;
  initiated_ = true;
  return true;
}

void EngineImpl::System_Shutdown() {
  if (!initiated_) return;
  double elapsed = loopStart_ >= 0 ? video_->Now() - loopStart_ : 0;
  char line[128];
  std::snprintf(line, sizeof line, "Shutdown: %d frames drawn, average %.1f fps", frameCount_,
                elapsed > 0 ? frameCount_ / elapsed : 0.0);
  log_.Write(line);
  if (audio_) audio_->Close();
  audio_.reset();
  if (video_) video_->Close();
  if (headless_) {
    retiredVideo_ = std::move(video_);
  } else {
    headlessVideo_ = nullptr;
  }
  video_.reset();
  initiated_ = false;
  log_.Close();
}

// ---------------------------------------------------------------- states

void EngineImpl::System_SetState(hgeBoolState state, bool value) {
  switch (state) {
    case HGE_WINDOWED:
      if (windowed_ != value && video_) video_->SetWindowed(value);
      windowed_ = value;
      break;
    case HGE_ZBUFFER: zbuffer_ = value; break;
    case HGE_USESOUND: useSound_ = value; break;
    case HGE_DONTSUSPEND:
      dontSuspend_ = value;
      if (value && suspended_) OnFocus(true);
      break;
    case HGE_HIDEMOUSE: hideMouse_ = value; break;
    case HGE_SHOWSPLASH: showSplash_ = value; break;
    case HGE_TEXTUREFILTER: textureFilter_ = value; break;
  }
}

void EngineImpl::System_SetState(hgeFuncState state, hgeCallback value) {
  if (state == HGE_FRAMEFUNC) frameFunc_ = value;
  if (state == HGE_RENDERFUNC) renderFunc_ = value;
}

void EngineImpl::System_SetState(hgeIntState state, int value) {
  switch (state) {
    case HGE_SCREENWIDTH: if (!initiated_) width_ = value; break;
    case HGE_SCREENHEIGHT: if (!initiated_) height_ = value; break;
    case HGE_SCREENBPP: if (!initiated_) bpp_ = value; break;
    case HGE_FPS: fpsCap_ = value; break;
  }
}

void EngineImpl::System_SetState(hgeStringState state, const char* value) {
  switch (state) {
    case HGE_ICON: icon_ = Str(value); break;
    case HGE_TITLE:
      title_ = Str(value);
      if (video_) video_->SetTitle(title_);
      break;
    case HGE_INIFILE:
      iniFile_ = Str(value);
      iniResolved_ = false;
      break;
    case HGE_LOGFILE: logFile_ = Str(value); break;
  }
}

bool EngineImpl::System_GetState(hgeBoolState state) {
  switch (state) {
    case HGE_WINDOWED: return windowed_;
    case HGE_ZBUFFER: return zbuffer_;
    case HGE_USESOUND: return useSound_;
    case HGE_DONTSUSPEND: return dontSuspend_;
    case HGE_HIDEMOUSE: return hideMouse_;
    case HGE_SHOWSPLASH: return showSplash_;
    case HGE_TEXTUREFILTER: return textureFilter_;
  }
  return false;
}

hgeCallback EngineImpl::System_GetState(hgeFuncState state) {
  return state == HGE_FRAMEFUNC ? frameFunc_ : state == HGE_RENDERFUNC ? renderFunc_ : nullptr;
}

int EngineImpl::System_GetState(hgeIntState state) {
  switch (state) {
    case HGE_SCREENWIDTH: return width_;
    case HGE_SCREENHEIGHT: return height_;
    case HGE_SCREENBPP: return bpp_;
    case HGE_FPS: return fpsCap_;
  }
  return 0;
}

std::string EngineImpl::System_GetState(hgeStringState state) {
  switch (state) {
    case HGE_ICON: return icon_;
    case HGE_TITLE: return title_;
    case HGE_INIFILE: return iniFile_;
    case HGE_LOGFILE: return logFile_;
  }
  return {};
}

// ---------------------------------------------------------------- frame loop

void EngineImpl::Tick() {
  if (headlessVideo_) headlessVideo_->Advance(options_.delta);
}

bool EngineImpl::RunFrame() {
  double now = video_->Now();
  double dt = now - lastFrameTime_;
  lastFrameTime_ = now;
  delta_ = static_cast<float>(std::max(0.0, dt));
  hasFrameEvent_ = false;
  if (now - fpsWindowStart_ >= 1.0) {
    fps_ = fpsFrames_;
    fpsFrames_ = 0;
    fpsWindowStart_ = now;
  }
  ++fpsFrames_;
  if (audio_) audio_->Update(delta_);
  ++frameCount_;
  bool done = false;
  if (frameFunc_) {
    // The INI sets of one frame (a saved table: six values) reach the file
    // as one write when the frame function returns, so a crash or a kill
    // leaves the old values or the new ones, never a mix.
    ini_.BeginBatch();
    done = frameFunc_();
    ini_.EndBatch();
  }
  if (!done && renderFunc_) renderFunc_();
  std::fill(std::begin(pressedSinceFrame_), std::end(pressedSinceFrame_), false);
  return done;
}

void EngineImpl::CapFrameRate(double frameStart) {
  if (headless_ || fpsCap_ <= 0) return;
  double target = frameStart + 1.0 / fpsCap_;
  double left = target - video_->Now();
  if (left > 0) std::this_thread::sleep_for(std::chrono::duration<double>(left));
}

bool EngineImpl::System_Start() {
  if (!initiated_) {
    error_ = "System_Start called before System_Initiate";
    log_.Write(error_);
    return false;
  }
  if (!frameFunc_) {
    error_ = "System_Start: no frame function";
    log_.Write(error_);
    return false;
  }
  quit_ = false;
  running_ = true;
  if (showSplash_ && !headless_) RunSplash();
  lastFrameTime_ = video_->Now();
  if (loopStart_ < 0) loopStart_ = lastFrameTime_;
  int framesThisRun = 0;
  int idleTicks = 0;
  while (!quit_) {
    if (headless_) {
      if (options_.frameLimit > 0 && framesThisRun >= options_.frameLimit) break;
      if (frameHook_) frameHook_(frameCount_);
      Tick();
    }
    double frameStart = video_->Now();
    video_->PumpEvents(*this);
    if (quit_) break;
    if (suspended_) {
      if (headless_) {
        // Only the hook can give the focus back; without one the loop
        // would never end.
        if (!frameHook_ || ++idleTicks > 1000000) {
          log_.Write("System_Start: suspended with nothing to resume it; loop ended");
          break;
        }
      } else {
        video_->WaitForEvents(250);
      }
      continue;
    }
    idleTicks = 0;
    ++framesThisRun;
    if (RunFrame()) break;
    CapFrameRate(frameStart);
  }
  running_ = false;
  return true;
}

bool EngineImpl::StepFrame() {
  if (!initiated_) return false;
  Tick();
  video_->PumpEvents(*this);
  return RunFrame();
}

// ---------------------------------------------------------------- splash

namespace {
// 5x7 cells per letter, rows top to bottom.
const char* const kSplashLetters[5][7] = {
    {"#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"},  // Z
    {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "},  // O
    {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"},  // R
    {"#   #", "#   #", "#   #", "#   #", " # # ", " # # ", "  #  "},  // V
    {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"},  // A
};
}  // namespace

void EngineImpl::RunSplash() {
  constexpr double kLength = 1.4;
  constexpr float kCell = 14.0f;
  splashing_ = true;
  splashSkipped_ = false;
  double start = video_->Now();
  while (!quit_ && !splashSkipped_) {
    double t = video_->Now() - start;
    if (t >= kLength) break;
    video_->PumpEvents(*this);
    double fade = std::min({1.0, t / 0.35, (kLength - t) / 0.35});
    auto alpha = static_cast<unsigned>(std::clamp(fade, 0.0, 1.0) * 255.0);
    if (video_->BeginScene()) {
      video_->Clear(0xFF000000);
      float total = 5 * 5 * kCell + 4 * kCell * 2;
      float left = (static_cast<float>(width_) - total) / 2.0f;
      float top = (static_cast<float>(height_) - 7 * kCell) / 2.0f;
      for (int l = 0; l < 5; ++l) {
        for (int r = 0; r < 7; ++r) {
          for (int c = 0; c < 5; ++c) {
            if (kSplashLetters[l][r][c] != '#') continue;
            float x = left + static_cast<float>(l) * 7 * kCell + static_cast<float>(c) * kCell;
            float y = top + static_cast<float>(r) * kCell;
            // A warm-to-cool gradient across the word.
            DWORD col = ARGB(alpha, 255 - l * 30, 120 + l * 25, 60 + l * 45);
            hgeQuad q;
            q.v[0].x = x; q.v[0].y = y;
            q.v[1].x = x + kCell - 2; q.v[1].y = y;
            q.v[2].x = x + kCell - 2; q.v[2].y = y + kCell - 2;
            q.v[3].x = x; q.v[3].y = y + kCell - 2;
            for (hgeVertex& v : q.v) v.col = col;
            video_->RenderQuad(q);
          }
        }
      }
      video_->EndScene();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  splashing_ = false;
  // What was pressed to skip the splash is not part of the first frame.
  events_.clear();
  std::fill(std::begin(pressedSinceFrame_), std::end(pressedSinceFrame_), false);
}

// ---------------------------------------------------------------- input

int EngineImpl::ModifierFlags() const {
  int f = 0;
  if (keys_[HGEK_SHIFT]) f |= HGEINP_SHIFT;
  if (keys_[HGEK_CTRL]) f |= HGEINP_CTRL;
  if (keys_[HGEK_ALT]) f |= HGEINP_ALT;
  return f;
}

void EngineImpl::OnEvent(const hgeInputEvent& event) {
  if (splashing_) {
    if (event.type == INPUT_KEYDOWN || event.type == INPUT_MBUTTONDOWN) splashSkipped_ = true;
    return;
  }
  // Consecutive mouse moves collapse into the latest position.
  if (event.type == INPUT_MOUSEMOVE && !events_.empty() && events_.back().type == INPUT_MOUSEMOVE) {
    events_.back() = event;
    return;
  }
  if (events_.size() >= kMaxQueuedEvents) events_.pop_front();
  events_.push_back(event);
}

void EngineImpl::OnKeyState(int key, bool held) {
  if (key < 0 || key >= 256) return;
  if (held && !keys_[key]) pressedSinceFrame_[key] = true;
  keys_[key] = held;
}

void EngineImpl::OnMouseMove(float x, float y) {
  mouseX_ = x;
  mouseY_ = y;
}

void EngineImpl::OnFocus(bool gained) {
  if (dontSuspend_ && !suspended_) return;
  if (!gained && !suspended_) {
    suspended_ = true;
    if (audio_) audio_->PauseAll();
  } else if (gained && suspended_) {
    suspended_ = false;
    if (audio_) audio_->ResumeAll();
    RestartFrameClock();
  }
}

void EngineImpl::Input_GetMousePos(float* x, float* y) {
  if (x) *x = mouseX_;
  if (y) *y = mouseY_;
}

bool EngineImpl::Input_GetKeyState(int key) {
  return key >= 0 && key < 256 && (keys_[key] || pressedSinceFrame_[key]);
}

bool EngineImpl::Input_GetEvent(hgeInputEvent* event) {
  if (events_.empty()) return false;
  frameEvent_ = events_.front();
  hasFrameEvent_ = true;
  events_.pop_front();
  if (event) *event = frameEvent_;
  return true;
}

bool EngineImpl::Input_GetFrameEvent(hgeInputEvent* event) {
  if (!hasFrameEvent_) return false;
  if (event) *event = frameEvent_;
  return true;
}

// ---------------------------------------------------------------- INI

void EngineImpl::ResolveIni() {
  if (iniResolved_) return;
  iniResolved_ = true;
  if (iniFile_.empty()) {
    ini_.SetPath({});
    return;
  }
  std::string path = WritePath(iniFile_);
  std::string shipped = Resource_MakePath(iniFile_.c_str());
  ini_.SetPath(path, shipped != path ? shipped : std::string());
}

void EngineImpl::Ini_SetInt(const char* section, const char* name, int value) {
  ResolveIni();
  if (!iniFile_.empty()) ini_.SetInt(Str(section), Str(name), value);
}

int EngineImpl::Ini_GetInt(const char* section, const char* name, int def) {
  ResolveIni();
  return iniFile_.empty() ? def : ini_.GetInt(Str(section), Str(name), def);
}

void EngineImpl::Ini_SetString(const char* section, const char* name, const char* value) {
  ResolveIni();
  if (!iniFile_.empty()) ini_.SetString(Str(section), Str(name), Str(value));
}

std::string EngineImpl::Ini_GetString(const char* section, const char* name, const char* def) {
  ResolveIni();
  return iniFile_.empty() ? Str(def) : ini_.GetString(Str(section), Str(name), Str(def));
}

// ---------------------------------------------------------------- random, timer

void EngineImpl::Random_Seed(int seed) {
  std::uint64_t s = static_cast<std::uint32_t>(seed);
  if (seed == 0 && headless_ && options_.clockSeed != 0) {
    s = (static_cast<std::uint64_t>(options_.clockSeed) << 32) | ++clockSeeds_;
  } else if (seed == 0) {
    s = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        (static_cast<std::uint64_t>(std::time(nullptr)) << 32);
  }
  rng_.Seed(s);
}

int EngineImpl::Random_Int(int min, int max) {
  if (min > max) std::swap(min, max);
  std::uint64_t range = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min) + 1;
  std::uint64_t r = (static_cast<std::uint64_t>(rng_.Next()) << 32) | rng_.Next();
  return static_cast<int>(static_cast<std::int64_t>(min) + static_cast<std::int64_t>(r % range));
}

float EngineImpl::Random_Float(float min, float max) {
  float u = static_cast<float>(rng_.Next() >> 8) * (1.0f / 16777216.0f);  // [0, 1)
  float v = min + u * (max - min);
  // Rounding may land a hair outside for wide ranges.
  float lo = std::min(min, max), hi = std::max(min, max);
  return std::clamp(v, lo, hi);
}

float EngineImpl::Timer_GetTime() {
  if (!video_) return 0.0f;
  return static_cast<float>(video_->Now() - initTime_);
}

// ---------------------------------------------------------------- sound

void EngineImpl::Record(hgeHeadless::SoundCall call) {
  if (headless_) sounds_.push_back(std::move(call));
}

std::string EngineImpl::NameOf(const std::map<std::uint32_t, std::string>& names, std::uint32_t handle) const {
  auto it = names.find(handle);
  return it == names.end() ? std::string() : it->second;
}

// Loads through the audio side (which logs why a file fails) and keeps the
// game path of each handle for the headless record.
std::uint32_t EngineImpl::LoadSound(const char* op, const char* filename, bool stream) {
  std::string name = Str(filename);
  std::uint32_t h = 0;
  if (audio_ && !name.empty()) {
    std::string path = Resource_MakePath(filename);
    h = stream ? audio_->LoadStream(path) : audio_->LoadEffect(path);
  }
  if (headless_ && h) (stream ? streamNames_ : effectNames_)[h] = name;
  Record({op, h, 0, 0, 0.0f, false, 0, name});
  return h;
}

HEFFECT EngineImpl::Effect_Load(const char* filename) { return LoadSound("Effect_Load", filename, false); }

void EngineImpl::Effect_Free(HEFFECT eff) {
  Record({"Effect_Free", eff, 0, 0, 0.0f, false, 0, NameOf(effectNames_, eff)});
  if (audio_ && eff) audio_->FreeEffect(eff);
}

HCHANNEL EngineImpl::Effect_Play(HEFFECT eff) { return PlayEffect("Effect_Play", eff, 100, 0, 1.0f, false); }

HCHANNEL EngineImpl::Effect_PlayEx(HEFFECT eff, int volume, int pan, float pitch, bool loop) {
  return PlayEffect("Effect_PlayEx", eff, volume, pan, pitch, loop);
}

HCHANNEL EngineImpl::PlayEffect(const char* op, HEFFECT eff, int volume, int pan, float pitch, bool loop) {
  HCHANNEL c = audio_ && eff ? audio_->PlayEffect(eff, volume, pan, pitch, loop) : 0;
  std::string name = NameOf(effectNames_, eff);
  if (headless_ && c) channelNames_[c] = name;
  Record({op, eff, volume, pan, pitch, loop, c, name});
  return c;
}

HSTREAM EngineImpl::Stream_Load(const char* filename) { return LoadSound("Stream_Load", filename, true); }

void EngineImpl::Stream_Free(HSTREAM stream) {
  Record({"Stream_Free", stream, 0, 0, 0.0f, false, 0, NameOf(streamNames_, stream)});
  if (audio_ && stream) audio_->FreeStream(stream);
}

HCHANNEL EngineImpl::Stream_Play(HSTREAM stream, bool loop, int volume) {
  HCHANNEL c = audio_ && stream ? audio_->PlayStream(stream, loop, volume) : 0;
  std::string name = NameOf(streamNames_, stream);
  if (headless_ && c) channelNames_[c] = name;
  Record({"Stream_Play", stream, volume, 0, 1.0f, loop, c, name});
  return c;
}

void EngineImpl::Channel_SetPanning(HCHANNEL chn, int pan) {
  Record({"Channel_SetPanning", chn, 0, pan, 0.0f, false, 0, NameOf(channelNames_, chn)});
  if (audio_ && chn) audio_->SetPanning(chn, pan);
}

void EngineImpl::Channel_SetVolume(HCHANNEL chn, int volume) {
  Record({"Channel_SetVolume", chn, volume, 0, 0.0f, false, 0, NameOf(channelNames_, chn)});
  if (audio_ && chn) audio_->SetVolume(chn, volume);
}

void EngineImpl::Channel_SetPitch(HCHANNEL chn, float pitch) {
  Record({"Channel_SetPitch", chn, 0, 0, pitch, false, 0, NameOf(channelNames_, chn)});
  if (audio_ && chn) audio_->SetPitch(chn, pitch);
}

void EngineImpl::Channel_Pause(HCHANNEL chn) {
  Record({"Channel_Pause", chn, 0, 0, 0.0f, false, 0, NameOf(channelNames_, chn)});
  if (audio_ && chn) audio_->Pause(chn);
}

void EngineImpl::Channel_Resume(HCHANNEL chn) {
  Record({"Channel_Resume", chn, 0, 0, 0.0f, false, 0, NameOf(channelNames_, chn)});
  if (audio_ && chn) audio_->Resume(chn);
}

void EngineImpl::Channel_Stop(HCHANNEL chn) {
  Record({"Channel_Stop", chn, 0, 0, 0.0f, false, 0, NameOf(channelNames_, chn)});
  if (audio_ && chn) audio_->Stop(chn);
}

bool EngineImpl::Channel_IsPlaying(HCHANNEL chn) {
  bool playing = audio_ && chn && audio_->IsPlaying(chn);
  Record({"Channel_IsPlaying", chn, 0, 0, 0.0f, false, playing ? chn : 0, NameOf(channelNames_, chn)});
  return playing;
}

// ---------------------------------------------------------------- graphics

bool EngineImpl::Gfx_BeginScene(HTARGET target) {
  if (!video_ || target != 0) return false;
  return video_->BeginScene();
}

void EngineImpl::Gfx_EndScene() {
  if (video_) video_->EndScene();
}

void EngineImpl::Gfx_Clear(DWORD color) {
  if (video_) video_->Clear(color);
}

void EngineImpl::Gfx_RenderQuad(const hgeQuad* quad) {
  if (video_ && quad) video_->RenderQuad(*quad);
}

HTEXTURE EngineImpl::Texture_Create(int width, int height, const DWORD* pixels) {
  if (!video_ || width <= 0 || height <= 0) return 0;
  if (pixels) return video_->CreateTexture(width, height, pixels);
  std::vector<DWORD> blank(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  return video_->CreateTexture(width, height, blank.data());
}

HTEXTURE EngineImpl::Texture_Load(const char* filename) {
  std::string path = Resource_MakePath(filename);
  DecodedImage image;
  std::string why;
  if (!LoadImageFile(path, &image, &why)) {
    log_.Write("Texture not loaded: " + path + " (" + why + ")");
    return 0;
  }
  if (!video_) return 0;
  return video_->CreateTexture(image.width, image.height, image.pixels.data());
}

void EngineImpl::Texture_Free(HTEXTURE tex) {
  if (video_ && tex) video_->FreeTexture(tex);
}

int EngineImpl::Texture_GetWidth(HTEXTURE tex) { return video_ ? video_->TextureWidth(tex) : 0; }
int EngineImpl::Texture_GetHeight(HTEXTURE tex) { return video_ ? video_->TextureHeight(tex) : 0; }

std::string EngineImpl::Resource_MakePath(const char* filename) {
  return paths::Join(dataDir_, paths::FromGamePath(Str(filename)));
}

void EngineImpl::Trace_Text(float x, float y, int align, const std::string& text, DWORD color, float scale) {
  if (headlessVideo_ && video_) headlessVideo_->RecordText(x, y, align, text, color, scale);
}

}  // namespace zorva

HGE* hgeCreate(int version) { return zorva::EngineImpl::Create(version); }
