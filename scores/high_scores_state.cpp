/*
 * Shows the stored best scores over the menu's font until a fresh key-down pops the screen. The
 * rows are read once, in Enter, and Render draws that copy each frame. The engine reference taken
 * in the constructor is given back in the destructor.
 */
#include "scores/high_scores_state.h"

#include "scores/best_table.h"
#include "shell/state_manager.h"

namespace {

constexpr DWORD kOpaqueRed = 0xFFFF0000;
constexpr DWORD kOpaqueYellow = 0xFFF8F806;
constexpr float kRowScale = 0.75f;
constexpr float kTitleScale = 1.5f;
constexpr float kFirstRowY = 260.0f;
constexpr float kNamesRightX = 375.0f;
constexpr float kPointsLeftX = 425.0f;
constexpr float kTitleX = 400.0f;
constexpr float kTitleY = 210.0f;

}  // namespace

HighScoresState::HighScoresState(hgeFont* menuFont) : font(menuFont), bestPoints{0, 0, 0} {
  engine = hgeCreate(HGE_VERSION);
}

HighScoresState::~HighScoresState() { engine->Release(); }

void HighScoresState::Enter() { LoadBestTable(engine, bestNames, bestPoints); }

void HighScoresState::Exit() {}

bool HighScoresState::Update(float) { return false; }

// Colour and scale are set on every call because the font is shared; MenuButton sets its own again
// when it draws.
void HighScoresState::Render() {
  font->SetColor(kOpaqueRed);
  font->SetScale(kRowScale);
  for (int i = 0; i < 3; ++i) {
    // The row step is the font height times the row scale: a height of 40 puts the rows at 260,
    // 290 and 320.
    const float y = kFirstRowY + float(i) * (font->GetHeight() * kRowScale);
    // Names are typed by players: drawn as literal text, never as a format.
    font->Render(kNamesRightX, y, HGETEXT_RIGHT, bestNames[i].c_str());
    font->printf(kPointsLeftX, y, HGETEXT_LEFT, "%.1i", static_cast<int>(bestPoints[i]));
  }
  font->SetScale(kTitleScale);
  font->SetColor(kOpaqueYellow);
  font->Render(kTitleX, kTitleY, HGETEXT_CENTER, "High Scores");
}

void HighScoresState::HandleEvent(const hgeInputEvent* event) {
  if (event->type != INPUT_KEYDOWN || (event->flags & HGEINP_REPEAT) != 0) {
    return;
  }
  // The popped screen is this one: nothing of it is touched after.
  if (GameState* self = StateManager::Instance().Pop()) {
    // Pop has already run Exit here and Enter on the menu below.
    delete self;
  }
}
