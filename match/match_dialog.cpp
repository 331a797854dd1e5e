// The end-of-match "Play Again" dialog and the handle entry for a new best
// score.
#include <cstddef>

#include "match/match_state.h"
#include "scores/best_table.h"
#include "shell/state_manager.h"

namespace {
constexpr std::size_t kHandleLimit = 10;
}

void MatchState::RenderPanel() {
  // An opaque black rectangle from (200, 150) to (600, 450).
  for (int i = 0; i < 30; ++i)
    for (int j = 0; j < 20; ++j) blockSprite->Render(200.0f + 20.0f * j, 150.0f + 10.0f * i);
}

void MatchState::RenderDialog() {
  RenderPanel();
  dialogGui->Render();
  if (dialogGui->GetFocus() > 1) textFont->SetColor(0xFFFF0000);
  // The handle is drawn literally, never read as a format.
  textFont->Render(378, 250, HGETEXT_RIGHT, handle.c_str());
  textFont->SetTracking(1.2f);
  textFont->printf(420, 250, HGETEXT_LEFT, "%.1i", leftPlayer->GetScore());
  textFont->SetTracking(1.0f);
  if (dialogGui->GetFocus() >= 1) textFont->SetColor(0xFFFFFFFF);
  textFont->printf(400, 295, HGETEXT_CENTER, "Play Again");
}

void MatchState::UpdateDialog(float dt) {
  int r = dialogGui->Update(dt);
  if (r == -1) {
    if (dialogChoice == 1) {
      Enter();
    } else if (dialogChoice == 2) {
      GameState* s = StateManager::Instance().Pop();
      // s is this match: nothing of it may be touched after the delete.
      if (s != nullptr) delete s;
      return;
    }
  } else if (r != 0) {
    dialogChoice = r;
    dialogGui->Leave();
  }
}

void MatchState::RenderHandleEntry() {
  RenderPanel();
  textFont->SetScale(1.0f);
  textFont->SetColor(0xFFF8F806);
  textFont->Render(400, 170, HGETEXT_CENTER, "High Score");
  textFont->SetColor(0xFFFFFFFF);
  textFont->Render(400, 310, HGETEXT_CENTER, "Enter Your Handle");
  textFont->SetScale(1.35f);
  textFont->SetColor(0xFFFF0000);
  textFont->printf(400, 210, HGETEXT_CENTER, "%.1i", leftPlayer->GetScore());
  textFont->Render(400, 350, HGETEXT_CENTER, handle.c_str());
}

void MatchState::EditHandle(const hgeInputEvent* event) {
  const bool fresh = event->type == INPUT_KEYDOWN && (event->flags & HGEINP_REPEAT) == 0;
  if (event->key == HGEK_BACKSPACE && fresh) {
    if (!handle.empty()) handle.pop_back();
    return;
  }
  if (event->key == HGEK_ENTER && fresh) {
    SaveBestTable(engine, handle, bestNames, bestPoints, highScoreSlot);
    SetPhase(rightPlayer->GetGoals() >= kGoalsToWin ? MatchPhase::MatchLost : MatchPhase::MatchWon);
    return;
  }
  // Handles are single-byte text: a character beyond one byte is not typed.
  if (handle.size() < kHandleLimit && fresh && event->chr != 0 && event->chr >= -128 &&
      event->chr <= 0xFF)
    handle.push_back(static_cast<char>(event->chr));
}
