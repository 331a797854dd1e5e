/*
 * Plays queued input into the engine and records what it draws, with no window or device. The
 * queue, the options and the records live in the shared HeadlessTwin, so they outlast Close. A
 * scene gathers quads, texts and clears between BeginScene and EndScene, which then publishes them
 * as the last completed scene.
 */
#include "headless_video.h"

#include <algorithm>

namespace zorva {

bool HeadlessVideo::Open(const VideoSettings& settings, std::string* error) {
  // Each System_Initiate starts a new record.
  twin_.current.clear();
  twin_.last.clear();
  twin_.clears.clear();
  twin_.lastClears.clear();
  // Tested after the records are emptied but before the text observer is set, so a failed Open
  // leaves no old scene to read and nothing for Close to undo.
  if (twin_.options.initiateFails) {
    if (error) *error = "no display (headless engine told to fail)";
    return false;
  }
  settings_ = settings;
  SetTextObserver(this);
  open_ = true;
  return true;
}

// Scripted input reaches the engine as the window's would: held keys and
// the mouse first, then the event.
void HeadlessVideo::PumpEvents(InputSink& sink) {
  // Each input is copied and popped before the sink sees it, so input queued during delivery is
  // still handled in this call.
  while (!twin_.input.empty()) {
    HeadlessTwin::Input in = twin_.input.front();
    twin_.input.pop_front();
    switch (in.kind) {
      case HeadlessTwin::Input::Event:
        if (in.event.type == INPUT_MOUSEMOVE) {
          mouseX_ = in.event.x;
          mouseY_ = in.event.y;
          sink.OnMouseMove(in.event.x, in.event.y);
        }
        sink.OnEvent(in.event);
        break;
      case HeadlessTwin::Input::KeyDown:
      case HeadlessTwin::Input::KeyUp: {
        const bool down = in.kind == HeadlessTwin::Input::KeyDown;
        // A key outside 0 to 255 leaves no held state here, yet the sink still gets it.
        if (in.key >= 0 && in.key < 256) keys_[in.key] = down;
        sink.OnKeyState(in.key, down);
        hgeInputEvent ev;
        ev.type = down ? INPUT_KEYDOWN : INPUT_KEYUP;
        ev.key = in.key;
        ev.chr = down ? in.chr : 0;
        // The key's state is already updated, so Shift's own press carries HGEINP_SHIFT and its
        // release does not.
        ev.flags = ModifierFlags() | (down && in.flag ? HGEINP_REPEAT : 0);
        ev.x = mouseX_;
        ev.y = mouseY_;
        sink.OnEvent(ev);
        break;
      }
      case HeadlessTwin::Input::KeyState:
        if (in.key >= 0 && in.key < 256) keys_[in.key] = in.flag;
        sink.OnKeyState(in.key, in.flag);
        break;
      case HeadlessTwin::Input::Focus:
        sink.OnFocus(in.flag);
        break;
    }
  }
}

int HeadlessVideo::ModifierFlags() const {
  int f = 0;
  if (keys_[HGEK_SHIFT]) f |= HGEINP_SHIFT;
  if (keys_[HGEK_CTRL]) f |= HGEINP_CTRL;
  if (keys_[HGEK_ALT]) f |= HGEINP_ALT;
  return f;
}

bool HeadlessVideo::PaceFrame(const FramePace& pace) {
  // With a limit of 3, the call with framesRun at 3 stops before the hook and the clock step; 0 or
  // less sets no limit.
  if (twin_.options.frameLimit > 0 && pace.framesRun >= twin_.options.frameLimit) return false;
  if (twin_.frameHook) twin_.frameHook(pace.frameCount);
  StepClock();
  return true;
}

// Only the hook can give the focus back; without one the loop would never
// end.
bool HeadlessVideo::WaitWhileSuspended(int passes) { return twin_.frameHook && passes <= 1000000; }

void HeadlessVideo::Close() {
  // The destructor calls Close too; the guard keeps a driver that is not open from removing the
  // observer.
  if (open_) SetTextObserver(nullptr);
  open_ = false;
}

bool HeadlessVideo::BeginScene() {
  twin_.current.clear();
  twin_.clears.clear();
  inScene_ = true;
  return true;
}

// As on a real device, a clear outside a scene does nothing.
void HeadlessVideo::Clear(DWORD color) {
  // The stored size places the clear among the draws: 2 means after the first two.
  if (inScene_) twin_.clears.push_back({color, twin_.current.size()});
}

void HeadlessVideo::EndScene() {
  twin_.last = twin_.current;
  twin_.lastClears = twin_.clears;
  inScene_ = false;
}

void HeadlessVideo::RenderQuad(const hgeQuad& quad, const TextureRef& texture) {
  hgeHeadless::DrawCall call;
  call.kind = hgeHeadless::DrawCall::Quad;
  call.tex = quad.tex;
  // Corners may come in any order, so the record keeps their bounding box; rotation and mirroring
  // are lost.
  float x0 = quad.v[0].x, x1 = quad.v[0].x, y0 = quad.v[0].y, y1 = quad.v[0].y;
  float u0 = quad.v[0].tx, u1 = quad.v[0].tx, w0 = quad.v[0].ty, w1 = quad.v[0].ty;
  for (const hgeVertex& v : quad.v) {
    x0 = std::min(x0, v.x);
    x1 = std::max(x1, v.x);
    y0 = std::min(y0, v.y);
    y1 = std::max(y1, v.y);
    u0 = std::min(u0, v.tx);
    u1 = std::max(u1, v.tx);
    w0 = std::min(w0, v.ty);
    w1 = std::max(w1, v.ty);
  }
  call.x = x0;
  call.y = y0;
  call.w = x1 - x0;
  call.h = y1 - y0;
  const auto tw = static_cast<float>(texture.width);
  const auto th = static_cast<float>(texture.height);
  // Texture coordinates become pixels: 0.25 to 0.5 across a width of 128 gives tx 32 and tw 32.
  call.tx = u0 * tw;
  call.ty = w0 * th;
  call.tw = (u1 - u0) * tw;
  call.th = (w1 - w0) * th;
  call.color = quad.v[0].col;
  call.blend = quad.blend;
  twin_.current.push_back(call);
}

// Texts join the quads' list, which keeps the drawing order.
void HeadlessVideo::RecordText(float x, float y, int align, const std::string& text, DWORD color,
                               float scale) {
  hgeHeadless::DrawCall call;
  call.kind = hgeHeadless::DrawCall::Text;
  call.x = x;
  call.y = y;
  call.align = align;
  call.text = text;
  call.color = color;
  call.scale = scale;
  twin_.current.push_back(call);
}

}  // namespace zorva
