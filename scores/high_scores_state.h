// The list of the three best scores under the title "High Scores", shown
// until a key is pressed. Draws with the title menu's font, which it borrows.
#pragma once

#include <cstdint>
#include <string>

#include "hge.h"
#include "hgefont.h"
#include "shell/game_state.h"

class HighScoresState : public GameState {
 public:
  explicit HighScoresState(hgeFont* font);
  ~HighScoresState() override;
  HighScoresState(const HighScoresState&) = delete;
  HighScoresState& operator=(const HighScoresState&) = delete;

  void Enter() override;
  void Exit() override;
  bool Update(float dt) override;
  void Render() override;
  void HandleEvent(const hgeInputEvent* event) override;

  // Read access for tests.
  const std::string& BestName(int row) const { return bestNames[row]; }
  std::int32_t BestPoints(int row) const { return bestPoints[row]; }

 private:
  HGE* engine;
  hgeFont* font;
  std::int32_t bestPoints[3];
  std::string bestNames[3];
};
