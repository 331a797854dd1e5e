// A screen of the game. Only the top screen of the state stack gets calls.
#pragma once

#include "hge.h"

class GameState {
 public:
  virtual ~GameState() = default;
  // The screen becomes the top: at Push, and again whenever the screen
  // above it is popped. Restarts everything the screen shows or plays.
  virtual void Enter() = 0;
  // The screen is removed by Pop; final for what the screen frees.
  virtual void Exit() = 0;
  // Once per frame while on top; true asks the program to end.
  virtual bool Update(float dt) = 0;
  virtual void Render() = 0;
  virtual void HandleEvent(const hgeInputEvent* event) = 0;
};
