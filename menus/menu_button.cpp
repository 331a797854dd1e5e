#include "menus/menu_button.h"

#include <cmath>
#include <utility>

namespace {

constexpr float kStopped = -1.0f;
constexpr float kBlinkHalf = 0.25f;  // seconds of each half of the focus blink
constexpr float kFadeTime = 1.0f;    // seconds of the enter and leave fades
constexpr DWORD kDisabledColor = 0xFF777777;
constexpr DWORD kHighlightColor = 0xFFCF0000;
constexpr DWORD kOpaqueRed = 0xFFFF0000;
constexpr DWORD kTransparent = 0x00000000;

bool Running(float timer) { return timer != kStopped; }

// The alpha channel alone, for the fades' shift by one whole unit.
const hgeColorRGB kOneAlpha(0.0f, 0.0f, 0.0f, 1.0f);

}  // namespace

MenuButton::MenuButton(int buttonId, hgeFont* buttonFont, float x, float y, std::string buttonTitle)
    : font(buttonFont), title(std::move(buttonTitle)) {
  id = buttonId;
  normalColor = hgeColorRGB(font->GetColor());
  disabledColor = hgeColorRGB(kDisabledColor);
  highlightColor = hgeColorRGB(kHighlightColor);
  currentColor = normalColor;
  bStatic = false;
  bVisible = true;
  bEnabled = true;
  rect.Set(x, y, x, y);
  normalPhaseTimer = kStopped;
  highlightPhaseTimer = kStopped;
  enterTimer = kStopped;
  leaveTimer = kStopped;
}

MenuButton::~MenuButton() = default;

void MenuButton::Render() {
  if (font->GetScale() != 1.0f) {
    font->SetScale(1.0f);
  }
  const DWORD packed = currentColor.GetHWColor();
  if (font->GetColor() != packed) {
    font->SetColor(packed);
  }
  font->Render(rect.x1, rect.y1, HGETEXT_CENTER, title.c_str());
}

void MenuButton::Update(float dt) {
  // The colour the state asks for: the focus blink, or the resting colour.
  if (bEnabled) {
    if (Running(highlightPhaseTimer)) {
      highlightPhaseTimer += dt;
      if (highlightPhaseTimer >= kBlinkHalf) {
        currentColor = normalColor;
        highlightPhaseTimer = kStopped;
        normalPhaseTimer = 0.0f;
      }
    } else if (Running(normalPhaseTimer)) {
      normalPhaseTimer += dt;
      if (normalPhaseTimer >= kBlinkHalf) {
        currentColor = highlightColor;
        highlightPhaseTimer = 0.0f;
        normalPhaseTimer = kStopped;
      }
    } else if (currentColor != normalColor) {
      currentColor = normalColor;
    }
  } else if (currentColor != disabledColor) {
    currentColor = disabledColor;
  }

  // A running fade overrides that colour; the enter fade goes first, so a
  // leave started during it waits until it has ended.
  if (Running(enterTimer)) {
    enterTimer += dt;
    if (enterTimer <= kFadeTime) {
      currentColor = hgeColorRGB(1.0f, 0.0f, 0.0f, std::floor(255.0f * enterTimer) / 255.0f);
    } else {
      currentColor = hgeColorRGB(kOpaqueRed);
      enterTimer = kStopped;
    }
  } else if (Running(leaveTimer)) {
    leaveTimer += dt;
    if (leaveTimer <= kFadeTime) {
      currentColor = hgeColorRGB(1.0f, 0.0f, 0.0f, (256.0f - std::ceil(255.0f * leaveTimer)) / 255.0f);
    } else {
      currentColor = hgeColorRGB(kTransparent);
      leaveTimer = kStopped;
    }
  }

  currentColor.Clamp();
}

void MenuButton::Enter() {
  enterTimer = 0.0f;
  currentColor -= kOneAlpha;
}

void MenuButton::Leave() {
  currentColor = normalColor;
  leaveTimer = 0.0f;
  currentColor += kOneAlpha;
}

void MenuButton::Reset() {}

bool MenuButton::IsDone() { return !Running(enterTimer) && !Running(leaveTimer); }

void MenuButton::Focus(bool focused) {
  if (focused) {
    normalPhaseTimer = 0.0f;
  } else {
    highlightPhaseTimer = kStopped;
    normalPhaseTimer = kStopped;
  }
}

void MenuButton::MouseOver(bool) {}

bool MenuButton::MouseMove(float, float) { return false; }

bool MenuButton::MouseLButton(bool) { return false; }

bool MenuButton::MouseRButton(bool) { return false; }

bool MenuButton::MouseWheel(int) { return false; }

// Choosing is a one-shot action: the auto-repeats of a held Enter or Space
// do not choose again (they would choose whatever button appears next under
// the held key).
bool MenuButton::KeyClick(int key, int) {
  if (key != HGEK_ENTER && key != HGEK_SPACE) return false;
  hgeInputEvent event;
  return !hge->Input_GetFrameEvent(&event) || (event.flags & HGEINP_REPEAT) == 0;
}

void MenuButton::SetColor(DWORD col) { hgeGUIObject::SetColor(col); }
