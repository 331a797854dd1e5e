// The title screen and the bottom of the state stack: title music and three
// buttons ("Play", "High Scores", "Quit") that fade in, blink while focused
// and fade out before the chosen action.
#pragma once

#include "hge.h"
#include "hgefont.h"
#include "hgegui.h"
#include "hgeresource.h"
#include "shell/game_state.h"

class MainMenuState : public GameState {
 public:
  MainMenuState();
  ~MainMenuState() override;
  MainMenuState(const MainMenuState&) = delete;
  MainMenuState& operator=(const MainMenuState&) = delete;

  void Enter() override;
  void Exit() override;
  bool Update(float dt) override;
  void Render() override;
  void HandleEvent(const hgeInputEvent* event) override;

  // Read access for tests.
  hgeGUI* Gui() const { return gui; }
  hgeFont* Font() const { return font; }
  HCHANNEL MusicChannel() const { return musicChannel; }
  int ChosenId() const { return chosenId; }
  int ButtonCount() const { return buttonCount; }

 private:
  HGE* engine;
  hgeGUI* gui;
  hgeFont* font;
  hgeResourceManager* resources;
  HCHANNEL musicChannel = 0;
  int chosenId = 0;
  int buttonCount;
};
