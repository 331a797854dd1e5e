// The engine object behind hgeCreate: states, frame loop, timer, input
// queue, INI store, random numbers, and the hand-over to the video and audio
// backends. One instance at a time, reference counted.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_backend.h"
#include "hge.h"
#include "hge_headless.h"
#include "ini_store.h"
#include "log.h"
#include "video_backend.h"

namespace zorva {

class HeadlessVideo;

// A small PCG32 generator (64-bit state, 32-bit output).
class Pcg32 {
 public:
  void Seed(std::uint64_t seed);
  std::uint32_t Next();

 private:
  std::uint64_t state_ = 0x853c49e6748fea9bULL;
  static constexpr std::uint64_t kInc = 0xda3e39cb94b95bdbULL;
};

class EngineImpl final : public HGE, public InputSink {
 public:
  EngineImpl(bool headless, const hgeHeadless::Options& options);
  ~EngineImpl() override;

  // The live engine, or null.
  static EngineImpl* Current();
  static HGE* Create(int version);

  void Release() override;

  bool System_Initiate() override;
  void System_Shutdown() override;
  bool System_Start() override;
  std::string System_GetErrorMessage() override { return error_; }
  void System_Log(const std::string& line) override { log_.Write(line); }

  void System_SetState(hgeBoolState state, bool value) override;
  void System_SetState(hgeFuncState state, hgeCallback value) override;
  void System_SetState(hgeIntState state, int value) override;
  void System_SetState(hgeStringState state, const char* value) override;
  bool System_GetState(hgeBoolState state) override;
  hgeCallback System_GetState(hgeFuncState state) override;
  int System_GetState(hgeIntState state) override;
  std::string System_GetState(hgeStringState state) override;

  void Ini_SetInt(const char* section, const char* name, int value) override;
  int Ini_GetInt(const char* section, const char* name, int def) override;
  void Ini_SetString(const char* section, const char* name, const char* value) override;
  std::string Ini_GetString(const char* section, const char* name, const char* def) override;

  void Random_Seed(int seed) override;
  int Random_Int(int min, int max) override;
  float Random_Float(float min, float max) override;

  float Timer_GetTime() override;
  float Timer_GetDelta() override { return delta_; }
  int Timer_GetFPS() override { return fps_; }

  HEFFECT Effect_Load(const char* filename) override;
  void Effect_Free(HEFFECT eff) override;
  HCHANNEL Effect_Play(HEFFECT eff) override;
  HCHANNEL Effect_PlayEx(HEFFECT eff, int volume, int pan, float pitch, bool loop) override;
  HSTREAM Stream_Load(const char* filename) override;
  void Stream_Free(HSTREAM stream) override;
  HCHANNEL Stream_Play(HSTREAM stream, bool loop, int volume) override;
  void Channel_SetPanning(HCHANNEL chn, int pan) override;
  void Channel_SetVolume(HCHANNEL chn, int volume) override;
  void Channel_SetPitch(HCHANNEL chn, float pitch) override;
  void Channel_Pause(HCHANNEL chn) override;
  void Channel_Resume(HCHANNEL chn) override;
  void Channel_Stop(HCHANNEL chn) override;
  bool Channel_IsPlaying(HCHANNEL chn) override;

  void Input_GetMousePos(float* x, float* y) override;
  bool Input_GetKeyState(int key) override;
  bool Input_GetEvent(hgeInputEvent* event) override;
  bool Input_GetFrameEvent(hgeInputEvent* event) override;

  bool Gfx_BeginScene(HTARGET target) override;
  void Gfx_EndScene() override;
  void Gfx_Clear(DWORD color) override;
  void Gfx_RenderQuad(const hgeQuad* quad) override;

  HTEXTURE Texture_Create(int width, int height, const DWORD* pixels) override;
  HTEXTURE Texture_Load(const char* filename) override;
  void Texture_Free(HTEXTURE tex) override;
  int Texture_GetWidth(HTEXTURE tex) override;
  int Texture_GetHeight(HTEXTURE tex) override;

  std::string Resource_MakePath(const char* filename) override;

  void Trace_Text(float x, float y, int align, const std::string& text, DWORD color, float scale) override;

  // InputSink: what the window system reports.
  void OnEvent(const hgeInputEvent& event) override;
  void OnKeyState(int key, bool held) override;
  void OnMouseMove(float x, float y) override;
  void OnFocus(bool gained) override;
  void OnQuit() override { quit_ = true; }

  // Headless controls (hgeHeadless::).
  bool IsHeadless() const { return headless_; }
  hgeHeadless::Options& HeadlessOptions() { return options_; }
  HeadlessVideo* Headless() { return headlessVideo_; }
  void SetFrameHook(std::function<void(int)> hook) { frameHook_ = std::move(hook); }
  // HGEINP_SHIFT, _CTRL and _ALT for the modifier keys held now.
  int ModifierFlags() const;
  bool StepFrame();
  int FrameCount() const { return frameCount_; }
  std::vector<hgeHeadless::SoundCall>& SoundCalls() { return sounds_; }
  bool Suspended() const { return suspended_; }
  std::vector<std::string> LogLines() const { return log_.Lines(); }
  bool VideoOpen() const { return video_ != nullptr; }
  // The next frame's time step starts now: time spent away (a suspended
  // window, a message box) is not part of any frame.
  void RestartFrameClock() {
    if (video_) lastFrameTime_ = video_->Now();
  }
  // The window system in use, null before System_Initiate (benchmarks reach
  // the SDL renderer through it).
  VideoBackend* Video() { return video_.get(); }

  // The directory game paths resolve against, and the write directories.
  const std::string& DataDir() const { return dataDir_; }
  std::string WritePath(const std::string& gamePath);

 private:
  friend class SplashScreen;
  void Tick();              // headless: advance the scripted clock one frame
  bool RunFrame();          // one frame; true when the frame function ended the loop
  void RunSplash();
  void CapFrameRate(double frameStart);
  void ResolveIni();
  void Record(hgeHeadless::SoundCall call);
  std::uint32_t LoadSound(const char* op, const char* filename, bool stream);
  HCHANNEL PlayEffect(const char* op, HEFFECT eff, int volume, int pan, float pitch, bool loop);
  std::string NameOf(const std::map<std::uint32_t, std::string>& names, std::uint32_t handle) const;
  VideoSettings Settings() const;

  bool headless_;
  hgeHeadless::Options options_;
  std::uint32_t clockSeeds_ = 0;  // Random_Seed(0) calls answered from options_.clockSeed
  int refs_ = 1;

  // States.
  std::string title_ = "HGE", icon_, iniFile_, logFile_;
  int width_ = 800, height_ = 600, bpp_ = 32, fpsCap_ = HGEFPS_UNLIMITED;
  bool windowed_ = true, zbuffer_ = false, useSound_ = true, dontSuspend_ = false, hideMouse_ = true,
       showSplash_ = false, textureFilter_ = true;
  hgeCallback frameFunc_ = nullptr, renderFunc_ = nullptr;

  std::string dataDir_, writeDir_, fallbackWriteDir_;
  Log log_;
  std::string error_;
  IniStore ini_;
  bool iniResolved_ = false;
  Pcg32 rng_;

  std::unique_ptr<VideoBackend> video_;
  HeadlessVideo* headlessVideo_ = nullptr;
  std::unique_ptr<VideoBackend> retiredVideo_;  // headless: keeps the last record after shutdown
  std::unique_ptr<audio::AudioBackend> audio_;
  bool initiated_ = false;

  // Frame loop and timer.
  bool quit_ = false;
  bool running_ = false;
  bool suspended_ = false;
  bool splashing_ = false, splashSkipped_ = false;
  double initTime_ = 0, lastFrameTime_ = 0, fpsWindowStart_ = 0, loopStart_ = -1;
  float delta_ = 0;
  int fps_ = 0, fpsFrames_ = 0;
  int frameCount_ = 0;
  std::function<void(int)> frameHook_;

  // Input.
  std::deque<hgeInputEvent> events_;
  hgeInputEvent frameEvent_{};
  bool hasFrameEvent_ = false;
  bool keys_[256] = {};
  // Keys pressed since the last frame ran: they read as held in the next
  // frame even when released before it, so a tap shorter than a frame is
  // still seen once.
  bool pressedSinceFrame_[256] = {};
  float mouseX_ = 0, mouseY_ = 0;

  // Headless sound record.
  std::vector<hgeHeadless::SoundCall> sounds_;
  std::map<std::uint32_t, std::string> effectNames_, streamNames_, channelNames_;
};

}  // namespace zorva
