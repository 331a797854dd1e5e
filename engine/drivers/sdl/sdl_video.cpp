#include "sdl_video.h"

#include <cstdlib>
#include <cstring>

#include "key_map.h"
#include "system_box.h"
#include "window_place.h"
#include "platform.h"

namespace zorva {

namespace {

int FindRenderDriver(const char* name) {
  int n = SDL_GetNumRenderDrivers();
  for (int i = 0; i < n; ++i) {
    SDL_RendererInfo info;
    if (SDL_GetRenderDriverInfo(i, &info) == 0 && info.name && std::strcmp(info.name, name) == 0) return i;
  }
  return -1;
}

// The renderers that draw through an OpenGL context, which needs a window
// made for it.
bool DrawsWithGl(const std::string& renderer) {
  for (const char* name : {"opengl", "opengles2", "opengles"})
    if (SDL_strcasecmp(renderer.c_str(), name) == 0) return true;
  return false;
}

std::string RenderDriverName(int index) {
  SDL_RendererInfo info;
  if (index >= 0 && SDL_GetRenderDriverInfo(index, &info) == 0 && info.name) return info.name;
  return "";
}

int ModFlags(Uint16 mod) {
  int f = 0;
  if (mod & KMOD_SHIFT) f |= HGEINP_SHIFT;
  if (mod & KMOD_CTRL) f |= HGEINP_CTRL;
  if (mod & KMOD_ALT) f |= HGEINP_ALT;
  if (mod & KMOD_CAPS) f |= HGEINP_CAPSLOCK;
  if (mod & KMOD_NUM) f |= HGEINP_NUMLOCK;
  if (mod & KMOD_SCROLL) f |= HGEINP_SCROLLLOCK;
  return f;
}

int MouseKey(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return HGEK_LBUTTON;
    case SDL_BUTTON_RIGHT: return HGEK_RBUTTON;
    case SDL_BUTTON_MIDDLE: return HGEK_MBUTTON;
    default: return 0;
  }
}

}  // namespace

SdlVideo::SdlVideo(LogFn log)
    : log_(std::move(log)),
      batcher_([this](DeviceTexture tex, int blend, const std::vector<SDL_Vertex>& v, const std::vector<int>& i) {
        Submit(tex, blend, v, i);
      }) {}

SdlVideo::~SdlVideo() { Close(); }

bool SdlVideo::IsVirtualDriver(const std::string& driver) { return driver == "offscreen" || driver == "dummy"; }

bool SdlVideo::ShowMessageBox(const std::string& caption, const std::string& text, unsigned type) {
  if (window_) batcher_.Flush();
  return ShowSystemBox(window_, renderer_, caption, text, type, log_);
}

bool SdlVideo::DriverRequested(const std::string& driver) {
  const char* env = std::getenv("SDL_VIDEODRIVER");
  if (!env) return false;
  // The variable may list several drivers separated by commas.
  std::string list = env;
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    if (list.substr(start, end - start) == driver) return true;
    start = end + 1;
  }
  return false;
}

bool SdlVideo::Open(const VideoSettings& settings, std::string* error) {
  settings_ = settings;
  if (!SDL_WasInit(SDL_INIT_VIDEO)) {
    SDL_SetMainReady();  // the game's own entry runs, never SDL2main's
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      *error = std::string("no display: SDL video could not start (") + SDL_GetError() + ")";
      return false;
    }
    ownsVideo_ = true;
  }
  const char* current = SDL_GetCurrentVideoDriver();
  driver_ = current ? current : "";
  if (IsVirtualDriver(driver_) && !DriverRequested(driver_)) {
    *error = "no display: SDL found only its " + driver_ + " video driver (" + platform::NoDisplayHint() + ")";
    Close();
    return false;
  }

  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, settings.textureFilter ? "linear" : "nearest");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, settings.fps < 0 ? "1" : "0");
  int index = -1;
  Uint32 flags = settings.fps < 0 ? SDL_RENDERER_PRESENTVSYNC : 0;
  const char* wanted = std::getenv("SDL_RENDER_DRIVER");
  if (!wanted || !*wanted) {
    // OpenGL where there is a real display, else OpenGL ES 2 (a browser's
    // WebGL, where SDL has no desktop OpenGL), else the software renderer.
    if (!IsVirtualDriver(driver_)) {
      index = FindRenderDriver("opengl");
      if (index < 0) index = FindRenderDriver("opengles2");
    }
    if (index < 0) index = FindRenderDriver("software");
  }
  Uint32 windowFlags = SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE;
  if (!settings.windowed) windowFlags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  // The window is made once, for the renderer that will draw it: an OpenGL
  // renderer given a window made without OpenGL has SDL destroy the window
  // and make it again (a flicker; under Wine a wait of seconds).
  const bool gl = DrawsWithGl(wanted && *wanted ? std::string(wanted) : RenderDriverName(index));
  auto makeWindow = [&](Uint32 extra) {
    return SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, settings.width,
                            settings.height, windowFlags | extra);
  };
  window_ = makeWindow(gl ? SDL_WINDOW_OPENGL : 0);
  if (!window_ && gl) {
    // No OpenGL here (no library, no visual): a plain window drawn by the
    // software renderer.
    if (log_) log_(std::string("No OpenGL window (") + SDL_GetError() + "); using the software renderer");
    index = FindRenderDriver("software");
    window_ = makeWindow(0);
  }
  if (!window_) {
    *error = std::string("the window could not be created: ") + SDL_GetError();
    Close();
    return false;
  }
  SDL_GetWindowPosition(window_, &windowedRect_.x, &windowedRect_.y);
  SDL_GetWindowSize(window_, &windowedRect_.w, &windowedRect_.h);
  if (!settings.windowed) CoverDisplay();
  // The software renderer presents through the video driver's own window
  // framebuffer, not through a second, GL-backed renderer SDL would
  // otherwise put underneath it.
  bool software = (wanted && std::strcmp(wanted, "software") == 0) || (index >= 0 && index == FindRenderDriver("software"));
  if (software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  renderer_ = SDL_CreateRenderer(window_, index, flags);
  if (!renderer_) {
    if (log_) log_(std::string("Renderer could not start (") + SDL_GetError() + "); trying the software renderer");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    renderer_ = SDL_CreateRenderer(window_, FindRenderDriver("software"), flags);
  }
  if (!renderer_) {
    *error = std::string("no renderer could be created: ") + SDL_GetError();
    Close();
    return false;
  }
  SDL_RendererInfo info;
  rendererName_ = SDL_GetRendererInfo(renderer_, &info) == 0 && info.name ? info.name : "unknown";
  SDL_RenderSetLogicalSize(renderer_, settings.width, settings.height);
  // Controllers already plugged in arrive as added devices with the first
  // events; without the subsystem the game goes on with the keyboard.
  if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
      ownsPads_ = true;
    } else if (log_) {
      log_(std::string("Game controllers unavailable: ") + SDL_GetError());
    }
  }
  SDL_ShowCursor(settings.hideMouse ? SDL_DISABLE : SDL_ENABLE);
  SDL_StartTextInput();
  ticksPerSecond_ = static_cast<double>(SDL_GetPerformanceFrequency());
  return true;
}

void SdlVideo::Close() {
  for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad);
  pads_.clear();
  padKeys_ = PadKeys();
  if (ownsPads_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  ownsPads_ = false;
  if (renderer_) SDL_DestroyRenderer(renderer_);
  renderer_ = nullptr;
  if (window_) {
    SDL_StopTextInput();
    SDL_DestroyWindow(window_);
  }
  window_ = nullptr;
  if (ownsVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  ownsVideo_ = false;
}

std::string SdlVideo::Describe() {
  int dw = 0, dh = 0;
  if (renderer_) SDL_GetRendererOutputSize(renderer_, &dw, &dh);
  return "Video driver: " + driver_ + ", renderer: " + rendererName_ + ", drawable " + std::to_string(dw) + "x" +
         std::to_string(dh);
}

double SdlVideo::CounterSeconds() const { return static_cast<double>(SDL_GetPerformanceCounter()) / ticksPerSecond_; }

void SdlVideo::WaitForEvents(int milliseconds) { SDL_WaitEventTimeout(nullptr, milliseconds); }

void SdlVideo::SetWindowed(bool windowed) {
  settings_.windowed = windowed;
  if (!window_) return;
  bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
  if (full == !windowed) return;
  if (!windowed) {
    SDL_GetWindowPosition(window_, &windowedRect_.x, &windowedRect_.y);
    SDL_GetWindowSize(window_, &windowedRect_.w, &windowedRect_.h);
    SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    CoverDisplay();
  } else {
    SDL_SetWindowFullscreen(window_, 0);
    PlaceWindow(window_, windowedRect_.x, windowedRect_.y, windowedRect_.w, windowedRect_.h);
  }
}

void SdlVideo::CoverDisplay() {
  SDL_Rect bounds;
  int display = SDL_GetWindowDisplayIndex(window_);
  if (display >= 0 && SDL_GetDisplayBounds(display, &bounds) == 0)
    PlaceWindow(window_, bounds.x, bounds.y, bounds.w, bounds.h);
}

void SdlVideo::SetTitle(const std::string& title) {
  settings_.title = title;
  if (window_) SDL_SetWindowTitle(window_, title.c_str());
}

// ---------------------------------------------------------------- input

void SdlVideo::EmitPendingKey(InputSink& sink, int chr) {
  if (!pendingKey_) return;
  pending_.chr = chr;
  pendingKey_ = false;
  sink.OnEvent(pending_);
}

void SdlVideo::LogicalMouse(float* x, float* y) {
  int mx = 0, my = 0;
  SDL_GetMouseState(&mx, &my);
  *x = 0;
  *y = 0;
  SDL_RenderWindowToLogical(renderer_, mx, my, x, y);
}

// The same event the keyboard's key gives: no character (SDL types no text
// for Enter, Backspace, Pause or the arrows), the modifiers held, the mouse
// position.
void SdlVideo::EmitPadKey(InputSink& sink, int key, bool down, bool repeat) {
  sink.OnKeyState(key, down);
  hgeInputEvent ev;
  ev.type = down ? INPUT_KEYDOWN : INPUT_KEYUP;
  ev.key = key;
  ev.flags = ModFlags(SDL_GetModState()) | (repeat ? HGEINP_REPEAT : 0);
  LogicalMouse(&ev.x, &ev.y);
  sink.OnEvent(ev);
}

void SdlVideo::OpenPad(int deviceIndex) {
  SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
  if (id < 0 || pads_.count(id)) return;
  SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex);
  if (!pad) {
    if (log_) log_(std::string("Game controller not opened: ") + SDL_GetError());
    return;
  }
  pads_[id] = pad;
  const char* name = SDL_GameControllerName(pad);
  if (log_) log_(std::string("Game controller attached: ") + (name ? name : "unnamed"));
}

void SdlVideo::ClosePad(SDL_JoystickID id, InputSink& sink) {
  auto it = pads_.find(id);
  if (it == pads_.end()) return;
  // Keys it held go up: a pulled cable leaves no key stuck down.
  padKeys_.Removed(id, Now(), [&](int key, bool down, bool repeat) { EmitPadKey(sink, key, down, repeat); });
  SDL_GameControllerClose(it->second);
  pads_.erase(it);
  if (log_) log_("Game controller removed");
}

void SdlVideo::PumpEvents(InputSink& sink) {
  const PadKeys::EmitFn padKey = [&](int key, bool down, bool repeat) { EmitPadKey(sink, key, down, repeat); };
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    // A key-down waits for the text it types, which SDL sends right after it.
    // Text with no key-down of its own (an input method, an on-screen
    // keyboard, a key the keymap does not name) comes as a key-down of no key.
    if (e.type == SDL_TEXTINPUT) {
      const int chr = CharFromText(e.text.text);
      if (!pendingKey_ && chr != 0) {
        pending_ = hgeInputEvent{};
        pending_.type = INPUT_KEYDOWN;
        pending_.flags = ModFlags(SDL_GetModState());
        LogicalMouse(&pending_.x, &pending_.y);
        pendingKey_ = true;
      }
      EmitPendingKey(sink, chr);
      continue;
    }
    EmitPendingKey(sink, 0);
    switch (e.type) {
      case SDL_QUIT: sink.OnQuit(); break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) sink.OnFocus(false);
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) sink.OnFocus(true);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        bool down = e.type == SDL_KEYDOWN;
        int vk = VirtualKeyFromSdl(e.key.keysym.sym, e.key.keysym.scancode);
        SDL_Keymod mod = SDL_GetModState();
        sink.OnKeyState(HGEK_SHIFT, (mod & KMOD_SHIFT) != 0);
        sink.OnKeyState(HGEK_CTRL, (mod & KMOD_CTRL) != 0);
        sink.OnKeyState(HGEK_ALT, (mod & KMOD_ALT) != 0);
        if (vk == 0) break;
        if (vk != HGEK_SHIFT && vk != HGEK_CTRL && vk != HGEK_ALT) sink.OnKeyState(vk, down);
        hgeInputEvent ev;
        ev.type = down ? INPUT_KEYDOWN : INPUT_KEYUP;
        ev.key = vk;
        ev.flags = ModFlags(e.key.keysym.mod) | (down && e.key.repeat ? HGEINP_REPEAT : 0);
        int mx = 0, my = 0;
        SDL_GetMouseState(&mx, &my);
        float lx = 0, ly = 0;
        SDL_RenderWindowToLogical(renderer_, mx, my, &lx, &ly);
        ev.x = lx;
        ev.y = ly;
        if (down) {
          pending_ = ev;
          pendingKey_ = true;
        } else {
          sink.OnEvent(ev);
        }
        break;
      }
      case SDL_CONTROLLERDEVICEADDED: OpenPad(e.cdevice.which); break;
      case SDL_CONTROLLERDEVICEREMOVED: ClosePad(e.cdevice.which, sink); break;
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP:
        if (pads_.count(e.cbutton.which))
          padKeys_.Button(e.cbutton.which, e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN, Now(), padKey);
        break;
      case SDL_CONTROLLERAXISMOTION:
        if (pads_.count(e.caxis.which)) padKeys_.Axis(e.caxis.which, e.caxis.axis, e.caxis.value, Now(), padKey);
        break;
      case SDL_MOUSEMOTION: {
        hgeInputEvent ev;
        ev.type = INPUT_MOUSEMOVE;
        ev.x = static_cast<float>(e.motion.x);
        ev.y = static_cast<float>(e.motion.y);
        ev.flags = ModFlags(SDL_GetModState());
        sink.OnMouseMove(ev.x, ev.y);
        sink.OnEvent(ev);
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        bool down = e.type == SDL_MOUSEBUTTONDOWN;
        hgeInputEvent ev;
        ev.type = down ? INPUT_MBUTTONDOWN : INPUT_MBUTTONUP;
        ev.key = MouseKey(e.button.button);
        ev.x = static_cast<float>(e.button.x);
        ev.y = static_cast<float>(e.button.y);
        ev.flags = ModFlags(SDL_GetModState());
        if (ev.key) sink.OnKeyState(ev.key, down);
        sink.OnMouseMove(ev.x, ev.y);
        sink.OnEvent(ev);
        break;
      }
      case SDL_MOUSEWHEEL: {
        hgeInputEvent ev;
        ev.type = INPUT_MOUSEWHEEL;
        ev.wheel = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        ev.flags = ModFlags(SDL_GetModState());
        float mx = 0, my = 0;
        int wx = 0, wy = 0;
        SDL_GetMouseState(&wx, &wy);
        SDL_RenderWindowToLogical(renderer_, wx, wy, &mx, &my);
        ev.x = mx;
        ev.y = my;
        sink.OnEvent(ev);
        break;
      }
      default: break;
    }
  }
  EmitPendingKey(sink, 0);
  // The left stick is read as well as heard. SDL takes an axis's first
  // report as where it rests and sends no event for it, and a driver that
  // reports only changes (the browser's Gamepad API) first reports a stick
  // resting at 0 when it is pushed: that push would be lost. The key
  // mapping ignores a value it has already acted on.
  for (const auto& [id, pad] : pads_) {
    for (SDL_GameControllerAxis axis : {SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY})
      padKeys_.Axis(id, axis, SDL_GameControllerGetAxis(pad, axis), Now(), padKey);
  }
  padKeys_.Repeat(Now(), padKey);
}

// ---------------------------------------------------------------- drawing

bool SdlVideo::BeginScene() { return renderer_ != nullptr; }

void SdlVideo::Clear(DWORD color) {
  if (!renderer_) return;
  batcher_.Flush();
  SDL_SetRenderDrawColor(renderer_, static_cast<Uint8>(GETR(color)), static_cast<Uint8>(GETG(color)),
                         static_cast<Uint8>(GETB(color)), static_cast<Uint8>(GETA(color)));
  SDL_RenderClear(renderer_);
}

void SdlVideo::RenderQuad(const hgeQuad& quad, const TextureRef& texture) {
  if (renderer_) batcher_.Add(quad, texture.device);
}

void SdlVideo::EndScene() {
  if (!renderer_) return;
  batcher_.Flush();
  SDL_RenderPresent(renderer_);
  if (!presented_) {
    presented_ = true;
    long ms = platform::MillisecondsSinceExec();
    if (log_ && ms >= 0) log_("First frame presented after " + std::to_string(ms) + " ms");
  }
}

void SdlVideo::Submit(DeviceTexture texture, int blend, const std::vector<SDL_Vertex>& vertices,
                      const std::vector<int>& indices) {
  // BLEND_COLORADD (vertex colour added to the texture) has no SDL
  // equivalent: it is drawn as the usual multiply.
  SDL_BlendMode mode = (blend & BLEND_ALPHAADD) ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
  auto* sdl = reinterpret_cast<SDL_Texture*>(texture);
  if (sdl != nullptr)
    SDL_SetTextureBlendMode(sdl, mode);
  else
    SDL_SetRenderDrawBlendMode(renderer_, mode);
  SDL_RenderGeometry(renderer_, sdl, vertices.data(), static_cast<int>(vertices.size()), indices.data(),
                     static_cast<int>(indices.size()));
}

DeviceTexture SdlVideo::CreateTexture(int width, int height, const DWORD* pixels) {
  if (!renderer_ || width <= 0 || height <= 0) return 0;
  SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, width, height);
  if (!t) {
    if (log_) log_(std::string("Texture not created: ") + SDL_GetError());
    return 0;
  }
  SDL_UpdateTexture(t, nullptr, pixels, width * 4);
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(t, settings_.textureFilter ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
  return reinterpret_cast<DeviceTexture>(t);
}

void SdlVideo::FreeTexture(DeviceTexture texture) {
  if (texture == 0 || !renderer_) return;
  batcher_.Flush();  // pending quads may still use it
  SDL_DestroyTexture(reinterpret_cast<SDL_Texture*>(texture));
}

bool ShowStandaloneBox(const std::string& caption, const std::string& text, unsigned type, const LogFn& log) {
  return ShowSystemBox(nullptr, nullptr, caption, text, type, log);
}

std::unique_ptr<VideoDriver> MakeSdlVideo(LogFn log) {
  return std::make_unique<SdlVideo>(std::move(log));
}

}  // namespace zorva
