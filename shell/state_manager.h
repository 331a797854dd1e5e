// The single stack of screens, with the player's paddle keys.
#pragma once

#include <vector>

#include "shell/game_state.h"

class StateManager {
 public:
  // Created on first use, never destroyed.
  static StateManager& Instance();

  // Calls the screen's Enter, then puts it on top.
  void Push(GameState* state);
  // Takes the top off, calls its Exit, then the new top's Enter; returns the
  // removed screen (for its caller to delete), or null on an empty stack.
  GameState* Pop();

  bool Update(float dt);  // true on an empty stack
  void Render();
  void HandleEvent(const hgeInputEvent* event);

  void SetUpKey(int key) { upKey = key; }
  void SetDownKey(int key) { downKey = key; }
  int GetUpKey() const { return upKey; }
  int GetDownKey() const { return downKey; }

  bool IsEmpty() const { return states.empty(); }
  GameState* Top() const { return states.empty() ? nullptr : states.back(); }
  // Drops every screen without calling it (tests start from a clean stack).
  void ResetForTests() { states.clear(); upKey = 0; downKey = 0; }

  virtual ~StateManager() = default;

 private:
  StateManager() = default;

  std::vector<GameState*> states;
  int upKey = 0;
  int downKey = 0;
};
