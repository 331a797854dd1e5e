// hgeGUI: owns controls, moves the keyboard focus between them and routes
// this frame's input event to them.
//
// Transitions: after Enter or Leave, Update returns 0 (and routes no input)
// until every control reports IsDone. The Update in which the last control
// becomes done ends the transition: after Leave it returns -1 (once); after
// Enter it goes on at once and already routes that frame's event, because
// the controls are done by then.
#include "hgegui.h"

#include <algorithm>

hgeGUIObject::hgeGUIObject() : hge(hgeCreate(HGE_VERSION)) {}

hgeGUIObject::~hgeGUIObject() {
  if (hge != nullptr) hge->Release();
}

hgeGUI::hgeGUI() : hge(hgeCreate(HGE_VERSION)) {}

hgeGUI::~hgeGUI() {
  for (hgeGUIObject* c : ctrls) delete c;
  ctrls.clear();
  if (hge != nullptr) hge->Release();
}

void hgeGUI::AddCtrl(hgeGUIObject* ctrl) {
  if (ctrl == nullptr) return;
  ctrl->gui = this;
  ctrls.push_back(ctrl);
}

void hgeGUI::DelCtrl(int id) {
  auto it = std::find_if(ctrls.begin(), ctrls.end(), [id](hgeGUIObject* c) { return c->id == id; });
  if (it == ctrls.end()) return;
  hgeGUIObject* c = *it;
  if (focus == c) focus = nullptr;
  if (hover == c) hover = nullptr;
  if (captured == c) captured = nullptr;
  ctrls.erase(it);
  delete c;
}

hgeGUIObject* hgeGUI::GetCtrl(int id) const {
  for (hgeGUIObject* c : ctrls) {
    if (c->id == id) return c;
  }
  return nullptr;
}

void hgeGUI::ShowCtrl(int id, bool bVisible) {
  if (hgeGUIObject* c = GetCtrl(id)) c->bVisible = bVisible;
}

void hgeGUI::EnableCtrl(int id, bool bEnabled) {
  if (hgeGUIObject* c = GetCtrl(id)) c->bEnabled = bEnabled;
}

void hgeGUI::SetFocus(int id) {
  hgeGUIObject* next = id != 0 ? GetCtrl(id) : nullptr;
  if (next == focus) return;
  if (focus != nullptr) focus->Focus(false);
  focus = next;
  if (focus != nullptr) focus->Focus(true);
}

int hgeGUI::GetFocus() const { return focus != nullptr ? focus->id : 0; }

void hgeGUI::Enter() {
  for (hgeGUIObject* c : ctrls) c->Enter();
  transition = Transition::Entering;
}

void hgeGUI::Leave() {
  for (hgeGUIObject* c : ctrls) c->Leave();
  if (focus != nullptr) focus->Focus(false);
  focus = nullptr;
  transition = Transition::Leaving;
}

void hgeGUI::Reset() {
  for (hgeGUIObject* c : ctrls) c->Reset();
}

void hgeGUI::Move(float dx, float dy) {
  for (hgeGUIObject* c : ctrls) {
    c->rect.x1 += dx;
    c->rect.x2 += dx;
    c->rect.y1 += dy;
    c->rect.y2 += dy;
  }
}

void hgeGUI::Render() {
  for (hgeGUIObject* c : ctrls) {
    if (c->bVisible) c->Render();
  }
}

// The next control from index `from` in direction `step` that can take the
// focus, wrapping when cycled; null when there is none.
hgeGUIObject* hgeGUI::FindFocusable(int from, int step) const {
  const int n = int(ctrls.size());
  if (n == 0) return nullptr;
  const bool cycled = (navMode & HGEGUI_CYCLED) != 0;
  int i = from;
  for (int tries = 0; tries < n; ++tries) {
    i += step;
    if (i < 0 || i >= n) {
      if (!cycled) return nullptr;
      i = (i + n) % n;
    }
    hgeGUIObject* c = ctrls[size_t(i)];
    if (c == focus) return nullptr;  // went all the way round
    if (!c->bStatic && c->bVisible && c->bEnabled) return c;
  }
  return nullptr;
}

int hgeGUI::MoveFocus(int step) {
  int from;
  if (focus != nullptr) {
    from = int(std::find(ctrls.begin(), ctrls.end(), focus) - ctrls.begin());
  } else {
    from = step > 0 ? -1 : int(ctrls.size());  // no focus: the first or last control
  }
  if (hgeGUIObject* next = FindFocusable(from, step)) SetFocus(next->id);
  return GetFocus();
}

int hgeGUI::Update(float dt) {
  for (hgeGUIObject* c : ctrls) c->Update(dt);

  if (transition != Transition::None) {
    for (hgeGUIObject* c : ctrls) {
      if (!c->IsDone()) return 0;
    }
    const bool left = transition == Transition::Leaving;
    transition = Transition::None;
    if (left) return -1;
  }

  lPressed = lReleased = false;
  hgeInputEvent ev;
  if (!hge->Input_GetFrameEvent(&ev)) return 0;

  if (ev.type == INPUT_KEYDOWN) {
    int step = 0;
    if ((navMode & HGEGUI_LEFTRIGHT) && ev.key == HGEK_LEFT) step = -1;
    if ((navMode & HGEGUI_LEFTRIGHT) && ev.key == HGEK_RIGHT) step = 1;
    if ((navMode & HGEGUI_UPDOWN) && ev.key == HGEK_UP) step = -1;
    if ((navMode & HGEGUI_UPDOWN) && ev.key == HGEK_DOWN) step = 1;
    if (step != 0) {
      MoveFocus(step);
      return 0;
    }
    if (focus != nullptr && focus->bEnabled && focus->KeyClick(ev.key, ev.chr)) return focus->id;
    return 0;
  }

  if (ev.type == INPUT_MOUSEMOVE || ev.type == INPUT_MBUTTONDOWN || ev.type == INPUT_MBUTTONUP ||
      ev.type == INPUT_MOUSEWHEEL) {
    hge->Input_GetMousePos(&mx, &my);
    hgeGUIObject* under = nullptr;
    for (auto it = ctrls.rbegin(); it != ctrls.rend(); ++it) {  // the last drawn lies on top
      hgeGUIObject* c = *it;
      if (!c->bStatic && c->bVisible && c->bEnabled && c->rect.TestPoint(mx, my)) {
        under = c;
        break;
      }
    }
    if (under != hover) {
      if (hover != nullptr) hover->MouseOver(false);
      hover = under;
      if (hover != nullptr) hover->MouseOver(true);
    }
    switch (ev.type) {
      case INPUT_MOUSEMOVE:
        if (hover != nullptr && hover->MouseMove(mx - hover->rect.x1, my - hover->rect.y1)) return hover->id;
        break;
      case INPUT_MBUTTONDOWN:
        if (hover == nullptr) break;
        if (ev.key == HGEK_LBUTTON) {
          lPressed = true;
          captured = hover;
          if (hover->MouseLButton(true)) return hover->id;
        } else if (ev.key == HGEK_RBUTTON && hover->MouseRButton(true)) {
          return hover->id;
        }
        break;
      case INPUT_MBUTTONUP:
        if (ev.key == HGEK_LBUTTON) {
          lReleased = true;
          // The release goes to the control that took the press.
          hgeGUIObject* target = captured != nullptr ? captured : hover;
          captured = nullptr;
          if (target != nullptr && target->MouseLButton(false)) return target->id;
        } else if (ev.key == HGEK_RBUTTON && hover != nullptr && hover->MouseRButton(false)) {
          return hover->id;
        }
        break;
      case INPUT_MOUSEWHEEL:
        if (hover != nullptr && hover->MouseWheel(ev.wheel)) return hover->id;
        break;
      default:
        break;
    }
  }
  return 0;
}
