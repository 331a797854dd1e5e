// The engine object behind hgeCreate: its states, the one frame loop, the
// input queue, the INI store, the game's texture and sound handles (the
// drivers keep only the device objects behind them), and the dispatch of
// the API to the video and sound drivers (chosen in drivers.cpp). One
// instance at a time, reference counted.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "audio_driver.h"
#include "drivers.h"
#include "hge.h"
#include "ini_store.h"
#include "log.h"
#include "pcg32.h"
#include "sound_handles.h"
#include "video_driver.h"

namespace zorva {

class EngineImpl final : public HGE, public InputSink {
 public:
  explicit EngineImpl(std::unique_ptr<Drivers> drivers);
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

  // InputSink: what the window system reports.
  void OnEvent(const hgeInputEvent& event) override;
  void OnKeyState(int key, bool held) override;
  void OnMouseMove(float x, float y) override;
  void OnFocus(bool gained) override;
  void OnQuit() override { quit_ = true; }

  // For the tests and the headless twin (which steps frames itself).
  Drivers& DriverSet() { return *drivers_; }
  bool Initiated() const { return initiated_; }
  // One frame: the frame function, then the render function; true when the
  // frame function ended the loop.
  bool RunFrame();
  int FrameCount() const { return frameCount_; }
  bool Suspended() const { return suspended_; }
  std::vector<std::string> LogLines() const { return log_.Lines(); }
  // The next frame's time step starts now: time spent away (a suspended
  // window, a message box) is not part of any frame.
  void RestartFrameClock() { lastFrameTime_ = video_->Now(); }
  // The video driver in use: the null driver before System_Initiate and
  // after System_Shutdown (benchmarks reach the SDL renderer through it).
  VideoDriver& Video() { return *video_; }
  // What a live texture handle names (device 0: none, or freed).
  TextureRef TextureOf(HTEXTURE tex) const;

  // The directory game paths resolve against, and the write directories.
  const std::string& DataDir() const { return dataDir_; }
  std::string WritePath(const std::string& gamePath);

 private:
  Drivers::LogFn LogTo() {
    return [this](const std::string& line) { log_.Write(line); };
  }
  void RunSplash();
  void ResolveIni();
  std::uint32_t LoadSound(const char* filename, bool stream);
  HTEXTURE AddTexture(int width, int height, const DWORD* pixels);
  void FreeTextures();
  void Tell(const SoundCallInfo& call) {
    if (soundRecord_) soundRecord_->OnSound(call);
  }
  VideoSettings Settings(const VideoDriver& video) const;

  std::unique_ptr<Drivers> drivers_;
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

  std::unique_ptr<VideoDriver> video_;   // never null
  std::unique_ptr<audio::AudioDriver> audio_;  // never null
  bool initiated_ = false;

  // The game's handles. Textures: numbered from 1, never reused; the last
  // one looked up is kept, since a frame draws runs of quads of one texture.
  std::unordered_map<HTEXTURE, TextureRef> textures_;
  HTEXTURE nextTexture_ = 1;
  HTEXTURE lastTexture_ = 0;
  TextureRef lastTextureRef_;
  audio::SoundHandles sound_;
  SoundObserver* soundRecord_ = nullptr;

  // Frame loop and timer.
  bool quit_ = false;
  bool running_ = false;
  bool suspended_ = false;
  bool splashing_ = false, splashSkipped_ = false;
  double initTime_ = 0, lastFrameTime_ = 0, fpsWindowStart_ = 0, loopStart_ = -1;
  float delta_ = 0;
  int fps_ = 0, fpsFrames_ = 0;
  int frameCount_ = 0;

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
};

}  // namespace zorva
