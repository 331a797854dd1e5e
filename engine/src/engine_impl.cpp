/*
 * Runs a game against whichever video and sound drivers it was given, holding the state between
 * the API and those drivers. Idle drivers are in place from construction, so calls outside a
 * session still reach an object; System_Initiate swaps in the real ones and System_Shutdown puts
 * idle ones back. In between, System_Start loops: the video driver paces the frame and pumps
 * window events into the input sink methods, then RunFrame calls the game's functions, which read
 * that input and draw or play through handles. Handles are looked up here, so the drivers see only
 * their own device objects.
 */
#include "engine_impl.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <utility>

#include "paths.h"
#include "platform.h"
#include "splash.h"
#include "texture_loader.h"

namespace zorva {

namespace {
// Set by Create and cleared by the destructor. It carries no ownership: the object's life is
// governed by refs_ alone.
EngineImpl* g_engine = nullptr;

// Events not taken stay queued, but a game that never takes them must not
// grow the queue without bound: the oldest are dropped past this size.
constexpr std::size_t kMaxQueuedEvents = 1024;

// Local time, such as "2024-01-31 09:05:00": 19 characters and the terminator, well inside the
// 64-byte buffer.
std::string DateTime() {
  std::time_t t = std::time(nullptr);
  char buf[64];
  std::tm tm = platform::LocalTime(t);
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

// API strings may be null, but constructing a std::string from null is undefined, so they pass
// through here and null reads as empty.
std::string Str(const char* s) { return s ? s : ""; }
}  // namespace

// ---------------------------------------------------------------- life

EngineImpl::EngineImpl(std::unique_ptr<Drivers> drivers)
    : drivers_(std::move(drivers)),
      video_(drivers_->IdleVideo(LogTo())),
      audio_(drivers_->IdleAudio()),
      sound_(audio_.get()),
      soundRecord_(drivers_->SoundRecord()) {
  // The initializers above rely on member declaration order: drivers_ comes first, log_ before
  // video_, and audio_ before sound_, which takes its raw pointer. A directory named by the driver
  // set wins; the engine's own rules fill in only what it left empty.
  const std::string exeDir = paths::ExecutableDir();
  const std::string ownData = paths::DataDirFor(exeDir);
  dataDir_ = drivers_->DataDir();
  if (dataDir_.empty()) dataDir_ = ownData;
  writeDir_ = drivers_->WriteDir();
  if (writeDir_.empty()) {
    paths::WriteDirs dirs = paths::WriteDirsFor(exeDir, ownData, paths::UserDataDir());
    writeDir_ = dirs.preferred;
    // Set only on this branch, so a write directory given by the driver set has no fallback.
    fallbackWriteDir_ = dirs.fallback;
  }
  ini_.SetLog([this](const std::string& line) { log_.Write(line); });
  Random_Seed(0);
}

// Shutdown must run here in the body, while drivers_ is still alive to hand out the idle drivers
// it installs.
EngineImpl::~EngineImpl() {
  if (initiated_) System_Shutdown();
  if (g_engine == this) g_engine = nullptr;
}

EngineImpl* EngineImpl::Current() { return g_engine; }

// A wrong version gives null and takes no reference. While an engine lives, a further call returns
// the same object with one more reference: two successful calls need two calls of Release before
// it is destroyed.
HGE* EngineImpl::Create(int version) {
  if (version != HGE_VERSION) return nullptr;
  if (g_engine) {
    ++g_engine->refs_;
    return g_engine;
  }
  g_engine = new EngineImpl(ChooseDrivers());
  return g_engine;
}

// The last reference deletes the object, so the caller's pointer is dead once its own reference is
// given back.
void EngineImpl::Release() {
  if (--refs_ > 0) return;
  delete this;
}

std::string EngineImpl::WritePath(const std::string& gamePath) {
  return paths::WritePath(gamePath, writeDir_, fallbackWriteDir_);
}

VideoSettings EngineImpl::Settings(const VideoDriver& video) const {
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
  // The splash needs both the game's wish and a driver that shows one; System_Start makes the same
  // test before running it.
  s.showSplash = showSplash_ && video.ShowsSplash();
  return s;
}

// Does nothing but return true when already initiated. On failure the idle video driver is still
// in place, because the new one is moved into video_ only after it has opened, so the call can be
// tried again.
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
  // Seeds afresh from the driver set's clock, replacing a seed the game set before this call.
  Random_Seed(0);

  auto logFn = LogTo();
  std::unique_ptr<VideoDriver> video = drivers_->Video(logFn);
  std::string err;
  if (!video->Open(Settings(*video), &err)) {
    // The driver may fail without giving a reason; the game still gets a message that is not
    // empty.
    error_ = err.empty() ? "the window could not be created" : err;
    log_.Write("System_Initiate failed: " + error_);
    return false;
  }
  video_ = std::move(video);
  log_.Write(video_->Describe());
  log_.Write("Window: " + std::to_string(width_) + "x" + std::to_string(height_) + "x" +
             std::to_string(bpp_) + (windowed_ ? " windowed" : " full screen"));

  // The assignment destroys the idle sound driver, so sound_ must be pointed at the new one before
  // it is used again. OpenAudio may also turn useSound_ off.
  audio_ = drivers_->OpenAudio(&useSound_, logFn);
  sound_.SetDriver(audio_.get());
  // Times are read from the newly opened driver's clock, since values taken from the idle driver's
  // clock need not compare with it. Timer_GetTime counts from this moment.
  initTime_ = video_->Now();
  lastFrameTime_ = initTime_;
  fpsWindowStart_ = initTime_;
  initiated_ = true;
  return true;
}

// The order matters: the clock is read before the video driver is replaced, textures are freed
// while the driver that made them is still open, and the log closes last so that messages written
// during closing still reach it.
void EngineImpl::System_Shutdown() {
  if (!initiated_) return;
  // loopStart_ is negative until System_Start first runs the loop; elapsed is then 0 and the
  // average prints as 0.0 instead of dividing by zero. With 600 frames in 10 seconds it prints
  // 60.0.
  double elapsed = loopStart_ >= 0 ? video_->Now() - loopStart_ : 0;
  char line[128];
  std::snprintf(line, sizeof line, "Shutdown: %d frames drawn, average %.1f fps", frameCount_,
                elapsed > 0 ? frameCount_ / elapsed : 0.0);
  log_.Write(line);
  // The drivers let their device objects go as they close; every handle
  // given out is stale from here on.
  audio_->Close();
  sound_.Forget();
  audio_ = drivers_->IdleAudio();
  // sound_ held a pointer to the driver just destroyed by the assignment above.
  sound_.SetDriver(audio_.get());
  FreeTextures();
  video_->Close();
  video_ = drivers_->IdleVideo(LogTo());
  initiated_ = false;
  log_.Close();
}

// ---------------------------------------------------------------- states

void EngineImpl::System_SetState(hgeBoolState state, bool value) {
  switch (state) {
    case HGE_WINDOWED:
      // The driver is told only of a real change. Before System_Initiate this reaches the idle
      // driver, and the stored value is passed on through Settings when the window opens.
      if (windowed_ != value) video_->SetWindowed(value);
      windowed_ = value;
      break;
    case HGE_ZBUFFER: zbuffer_ = value; break;
    // Read when System_Initiate opens the sound driver; a change during a session does not open or
    // close a device.
    case HGE_USESOUND: useSound_ = value; break;
    case HGE_DONTSUSPEND:
      dontSuspend_ = value;
      // Once set, the flag makes OnFocus ignore later focus changes, so a game already suspended
      // is resumed now. OnFocus lets this call through because suspended_ is still true.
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
    // Size and depth are fixed while the engine is initiated: a change is dropped silently and
    // System_GetState keeps giving the old value.
    case HGE_SCREENWIDTH: if (!initiated_) width_ = value; break;
    case HGE_SCREENHEIGHT: if (!initiated_) height_ = value; break;
    case HGE_SCREENBPP: if (!initiated_) bpp_ = value; break;
    // Handed to PaceFrame on each pass of the loop, so a new cap applies from the next pass.
    case HGE_FPS: fpsCap_ = value; break;
  }
}

void EngineImpl::System_SetState(hgeStringState state, const char* value) {
  switch (state) {
    case HGE_ICON: icon_ = Str(value); break;
    case HGE_TITLE:
      title_ = Str(value);
      video_->SetTitle(title_);
      break;
    case HGE_INIFILE:
      iniFile_ = Str(value);
      // The paths are worked out again at the next INI call, not here.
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

bool EngineImpl::RunFrame() {
  double now = video_->Now();
  double dt = now - lastFrameTime_;
  lastFrameTime_ = now;
  // A clock that steps back gives a delta of 0, never a negative one.
  delta_ = static_cast<float>(std::max(0.0, dt));
  // An event taken in an earlier frame must not show up in Input_GetFrameEvent during this one.
  hasFrameEvent_ = false;
  // The count is published as it stands, not scaled to the window's length. With the window
  // starting at 0.0 and frames at 0.0, 0.25, 0.5, 0.75 and 1.0, the last one publishes 4 and then
  // counts itself into the new window.
  if (now - fpsWindowStart_ >= 1.0) {
    fps_ = fpsFrames_;
    fpsFrames_ = 0;
    fpsWindowStart_ = now;
  }
  ++fpsFrames_;
  sound_.Update(delta_);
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
  // A frame function that ends the loop also skips the render of that frame.
  if (!done && renderFunc_) renderFunc_();
  // Cleared only after both game functions have run, so both see a short tap.
  std::fill(std::begin(pressedSinceFrame_), std::end(pressedSinceFrame_), false);
  return done;
}

// False means only that the loop could not begin; whichever way a started loop ends, the result is
// true.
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
  // Reset before the splash, so a quit from an earlier run does not end this one, while a quit
  // during the splash keeps the loop from starting.
  quit_ = false;
  running_ = true;
  if (showSplash_ && video_->ShowsSplash()) RunSplash();
  // Taken after the splash, so its time is not part of the first frame's delta.
  lastFrameTime_ = video_->Now();
  // Set by the first run only; the average logged at shutdown spans from there, as frameCount_
  // does across runs.
  if (loopStart_ < 0) loopStart_ = lastFrameTime_;
  int framesThisRun = 0;
  int suspendedPasses = 0;
  while (!quit_) {
    if (!video_->PaceFrame({framesThisRun, frameCount_, fpsCap_})) break;
    video_->PumpEvents(*this);
    // Pumping can deliver a quit; no further frame is run after it.
    if (quit_) break;
    if (suspended_) {
      // The driver is given the number of suspended passes in a row, counting from 1, and ends the
      // loop by answering false.
      if (!video_->WaitWhileSuspended(++suspendedPasses)) {
        log_.Write("System_Start: suspended with nothing to resume it; loop ended");
        break;
      }
      // Skips the frame but goes back through PumpEvents, which is where the regained focus
      // arrives.
      continue;
    }
    suspendedPasses = 0;
    ++framesThisRun;
    if (RunFrame()) break;
  }
  running_ = false;
  return true;
}

// ---------------------------------------------------------------- splash

void EngineImpl::RunSplash() {
  // While this flag is set OnEvent queues nothing and only watches for a key or mouse button
  // press.
  splashing_ = true;
  splashSkipped_ = false;
  PlaySplash(*video_, *this, width_, height_, [this] { return quit_ || splashSkipped_; });
  splashing_ = false;
  // What was pressed to skip the splash is not part of the first frame.
  events_.clear();
  // keys_ is left alone, so a key still held down after the splash reads as held.
  std::fill(std::begin(pressedSinceFrame_), std::end(pressedSinceFrame_), false);
}

// ---------------------------------------------------------------- input

void EngineImpl::OnEvent(const hgeInputEvent& event) {
  if (splashing_) {
    if (event.type == INPUT_KEYDOWN || event.type == INPUT_MBUTTONDOWN) splashSkipped_ = true;
    return;
  }
  // Consecutive mouse moves collapse into the latest position.
  if (event.type == INPUT_MOUSEMOVE && !events_.empty() && events_.back().type == INPUT_MOUSEMOVE) {
    // Only neighbours merge, which keeps the order around other events: move, move, click, move is
    // stored as move, click, move.
    events_.back() = event;
    return;
  }
  if (events_.size() >= kMaxQueuedEvents) events_.pop_front();
  events_.push_back(event);
}

void EngineImpl::OnKeyState(int key, bool held) {
  if (key < 0 || key >= 256) return;
  // Only the change from up to down counts, so repeated reports of a held key do not mark it
  // again. Down then up between two frames leaves keys_ false and this mark true.
  if (held && !keys_[key]) pressedSinceFrame_[key] = true;
  keys_[key] = held;
}

void EngineImpl::OnMouseMove(float x, float y) {
  mouseX_ = x;
  mouseY_ = y;
}

void EngineImpl::OnFocus(bool gained) {
  // With suspension switched off, focus changes are ignored, except that an engine already
  // suspended can still be resumed.
  if (dontSuspend_ && !suspended_) return;
  if (!gained && !suspended_) {
    suspended_ = true;
    sound_.PauseAll();
  } else if (gained && suspended_) {
    suspended_ = false;
    sound_.ResumeAll();
    // Without this, 30 seconds away would arrive as a 30-second delta in the next frame.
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
  // The event is remembered even when the caller passes null, and each further call replaces it:
  // Input_GetFrameEvent repeats the last event taken in this frame without removing anything from
  // the queue.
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
  // Runs at the first INI call after the name changes, so the calls in between cost only this
  // test.
  if (iniResolved_) return;
  iniResolved_ = true;
  if (iniFile_.empty()) {
    ini_.SetPath({});
    return;
  }
  std::string path = WritePath(iniFile_);
  std::string shipped = Resource_MakePath(iniFile_.c_str());
  // Writing goes to the write directory; the copy in the data directory is passed as a second
  // source, or as empty when both paths are the same file.
  ini_.SetPath(path, shipped != path ? shipped : std::string());
}

void EngineImpl::Ini_SetInt(const char* section, const char* name, int value) {
  ResolveIni();
  // With no INI file named, sets are dropped and the getters return the caller's default.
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
  // 0 asks for a clock seed, so it cannot itself serve as a repeatable seed. A negative seed wraps
  // to unsigned: -1 becomes 4294967295.
  rng_.Seed(seed == 0 ? drivers_->ClockSeed() : static_cast<std::uint32_t>(seed));
}

// Both ends are included and may come in either order. For 1 and 6 the range is 6, r % 6 gives 0
// to 5, and the result is 1 to 6.
int EngineImpl::Random_Int(int min, int max) {
  if (min > max) std::swap(min, max);
  // Widened before subtracting, because the full int span has 4294967296 values and would overflow
  // 32 bits.
  std::uint64_t range = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min) + 1;
  // Two draws make a 64-bit number, so the bias of the modulo is negligible even for the widest
  // range.
  std::uint64_t r = (static_cast<std::uint64_t>(rng_.Next()) << 32) | rng_.Next();
  return static_cast<int>(static_cast<std::int64_t>(min) + static_cast<std::int64_t>(r % range));
}

float EngineImpl::Random_Float(float min, float max) {
  // Dropping 8 bits leaves 24, which a float holds exactly; the largest value is
  // 16777215/16777216, so nothing rounds up to 1.
  float u = static_cast<float>(rng_.Next() >> 8) * (1.0f / 16777216.0f);  // [0, 1)
  float v = min + u * (max - min);
  // Rounding may land a hair outside for wide ranges.
  float lo = std::min(min, max), hi = std::max(min, max);
  // std::clamp requires its low bound not to exceed the high one, hence the sorted pair when min
  // is above max.
  return std::clamp(v, lo, hi);
}

float EngineImpl::Timer_GetTime() {
  // Subtracted as doubles and narrowed afterwards, which keeps precision when the clock's own
  // value is large.
  return static_cast<float>(video_->Now() - initTime_);
}

// ---------------------------------------------------------------- sound

// Loads through the sound driver, which logs why a file fails; the game's
// name goes to the sound record.
std::uint32_t EngineImpl::LoadSound(const char* filename, bool stream) {
  const std::string name = Str(filename);
  // An empty name stays an empty path; joined, it would name the data directory itself.
  const std::string path = name.empty() ? std::string() : Resource_MakePath(filename);
  const std::uint32_t handle = stream ? sound_.LoadStream(path) : sound_.LoadEffect(path);
  // The record points at the local name, so an observer that wants to keep it must copy it during
  // the call.
  Tell({stream ? "Stream_Load" : "Effect_Load", handle, 0, 0, 0.0f, false, 0, &name});
  return handle;
}

HEFFECT EngineImpl::Effect_Load(const char* filename) { return LoadSound(filename, false); }

void EngineImpl::Effect_Free(HEFFECT eff) {
  Tell({"Effect_Free", eff});
  sound_.FreeEffect(eff);
}

HCHANNEL EngineImpl::Effect_Play(HEFFECT eff) {
  // Plays go to the driver first, since the record includes the channel they return; calls without
  // a result are recorded before they act.
  const HCHANNEL c = sound_.PlayEffect(eff, 100, 0, 1.0f, false);
  Tell({"Effect_Play", eff, 100, 0, 1.0f, false, c});
  return c;
}

HCHANNEL EngineImpl::Effect_PlayEx(HEFFECT eff, int volume, int pan, float pitch, bool loop) {
  const HCHANNEL c = sound_.PlayEffect(eff, volume, pan, pitch, loop);
  Tell({"Effect_PlayEx", eff, volume, pan, pitch, loop, c});
  return c;
}

HSTREAM EngineImpl::Stream_Load(const char* filename) { return LoadSound(filename, true); }

void EngineImpl::Stream_Free(HSTREAM stream) {
  Tell({"Stream_Free", stream});
  sound_.FreeStream(stream);
}

HCHANNEL EngineImpl::Stream_Play(HSTREAM stream, bool loop, int volume) {
  const HCHANNEL c = sound_.PlayStream(stream, loop, volume);
  // Streams take no pan or pitch here, so the record carries 0 and 1.0 for them.
  Tell({"Stream_Play", stream, volume, 0, 1.0f, loop, c});
  return c;
}

void EngineImpl::Channel_SetPanning(HCHANNEL chn, int pan) {
  Tell({"Channel_SetPanning", chn, 0, pan});
  sound_.SetPanning(chn, pan);
}

void EngineImpl::Channel_SetVolume(HCHANNEL chn, int volume) {
  Tell({"Channel_SetVolume", chn, volume});
  sound_.SetVolume(chn, volume);
}

void EngineImpl::Channel_SetPitch(HCHANNEL chn, float pitch) {
  Tell({"Channel_SetPitch", chn, 0, 0, pitch});
  sound_.SetPitch(chn, pitch);
}

void EngineImpl::Channel_Pause(HCHANNEL chn) {
  Tell({"Channel_Pause", chn});
  sound_.Pause(chn);
}

void EngineImpl::Channel_Resume(HCHANNEL chn) {
  Tell({"Channel_Resume", chn});
  sound_.Resume(chn);
}

void EngineImpl::Channel_Stop(HCHANNEL chn) {
  Tell({"Channel_Stop", chn});
  sound_.Stop(chn);
}

bool EngineImpl::Channel_IsPlaying(HCHANNEL chn) {
  const bool playing = sound_.IsPlaying(chn);
  // The result field holds the channel itself when it plays and 0 when it does not.
  Tell({"Channel_IsPlaying", chn, 0, 0, 0.0f, false, playing ? chn : 0});
  return playing;
}

// ---------------------------------------------------------------- graphics

bool EngineImpl::Gfx_BeginScene(HTARGET target) {
  // Target 0 is the only one accepted; for others the driver is not called and the scene does not
  // begin.
  if (target != 0) return false;
  return video_->BeginScene();
}

void EngineImpl::Gfx_EndScene() {
  video_->EndScene();
}

void EngineImpl::Gfx_Clear(DWORD color) {
  video_->Clear(color);
}

// A quad of a freed (or never made) texture draws nothing.
void EngineImpl::Gfx_RenderQuad(const hgeQuad* quad) {
  if (!quad) return;
  if (quad->tex == 0) {
    video_->RenderQuad(*quad, TextureRef{});
    return;
  }
  // A run of 200 quads with one texture costs a single map lookup. This holds only because
  // Texture_Free and FreeTextures reset lastTexture_ when its entry goes; new code that removes
  // entries must do the same.
  if (quad->tex != lastTexture_) {
    const auto it = textures_.find(quad->tex);
    if (it == textures_.end()) return;
    lastTexture_ = quad->tex;
    lastTextureRef_ = it->second;
  }
  video_->RenderQuad(*quad, lastTextureRef_);
}

TextureRef EngineImpl::TextureOf(HTEXTURE tex) const {
  const auto it = textures_.find(tex);
  return it == textures_.end() ? TextureRef{} : it->second;
}

HTEXTURE EngineImpl::AddTexture(int width, int height, const DWORD* pixels) {
  const DeviceTexture device = video_->CreateTexture(width, height, pixels);
  // A failed creation uses up no handle number.
  if (device == 0) return 0;
  const HTEXTURE handle = nextTexture_++;
  textures_.emplace(handle, TextureRef{device, width, height});
  return handle;
}

// Before the video driver closes: every texture goes, and its handle with it.
void EngineImpl::FreeTextures() {
  for (const auto& [handle, ref] : textures_) video_->FreeTexture(ref.device);
  // nextTexture_ is not reset, so a handle kept from before a shutdown cannot match a texture made
  // later.
  textures_.clear();
  lastTexture_ = 0;
}

HTEXTURE EngineImpl::Texture_Create(int width, int height, const DWORD* pixels) {
  if (width <= 0 || height <= 0) return 0;
  if (pixels) return AddTexture(width, height, pixels);
  // Each side is widened before multiplying: 70000 by 70000 is 4.9 billion pixels, too many for an
  // int. Without pixels from the caller, the texture starts with every value 0.
  std::vector<DWORD> blank(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  return AddTexture(width, height, blank.data());
}

HTEXTURE EngineImpl::Texture_Load(const char* filename) {
  std::string path = Resource_MakePath(filename);
  DecodedImage image;
  std::string why;
  if (!LoadImageFile(path, &image, &why)) {
    // The reason goes to the log only; error_ is not changed, and the game sees handle 0.
    log_.Write("Texture not loaded: " + path + " (" + why + ")");
    return 0;
  }
  return AddTexture(image.width, image.height, image.pixels.data());
}

void EngineImpl::Texture_Free(HTEXTURE tex) {
  const auto it = textures_.find(tex);
  // Freeing an unknown handle, or the same one twice, does nothing.
  if (it == textures_.end()) return;
  video_->FreeTexture(it->second.device);
  textures_.erase(it);
  if (tex == lastTexture_) lastTexture_ = 0;
}

int EngineImpl::Texture_GetWidth(HTEXTURE tex) { return TextureOf(tex).width; }
int EngineImpl::Texture_GetHeight(HTEXTURE tex) { return TextureOf(tex).height; }

// Textures, sounds and the shipped INI file all resolve through here, against the data directory.
// Null is treated as an empty name.
std::string EngineImpl::Resource_MakePath(const char* filename) {
  return paths::Join(dataDir_, paths::FromGamePath(Str(filename)));
}

}  // namespace zorva

// Each successful call takes a reference that the caller gives back with Release.
HGE* hgeCreate(int version) { return zorva::EngineImpl::Create(version); }
