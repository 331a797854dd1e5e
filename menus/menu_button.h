// The game's text button: a line of text in a shared font that blinks while
// focused, fades in red when its GUI enters and fades out when it leaves.
#pragma once

#include <string>

#include "hgecolor.h"
#include "hgefont.h"
#include "hgegui.h"

class MenuButton : public hgeGUIObject {
 public:
  MenuButton(int id, hgeFont* font, float x, float y, std::string title);
  ~MenuButton() override;

  void Render() override;
  void Update(float dt) override;
  void Enter() override;
  void Leave() override;
  void Reset() override;
  bool IsDone() override;
  void Focus(bool focused) override;
  void MouseOver(bool over) override;
  bool MouseMove(float x, float y) override;
  bool MouseLButton(bool down) override;
  bool MouseRButton(bool down) override;
  bool MouseWheel(int notches) override;
  bool KeyClick(int key, int chr) override;
  void SetColor(DWORD col) override;

  // Read access for tests and the dialog.
  const hgeColorRGB& CurrentColor() const { return currentColor; }
  const std::string& Title() const { return title; }

 private:
  hgeFont* font;
  std::string title;
  hgeColorRGB currentColor;
  hgeColorRGB normalColor;
  hgeColorRGB disabledColor;
  hgeColorRGB highlightColor;
  float normalPhaseTimer;
  float highlightPhaseTimer;
  float enterTimer;
  float leaveTimer;
};
