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
  virtual ~StateManager() = default;

 private:
  // The tests' support (tests/support/state_manager_access.h) starts each
  // test from an empty stack without paddle keys.
  friend struct StateManagerAccess;
  StateManager() = default;

  std::vector<GameState*> states;
  int upKey = 0;
  int downKey = 0;
};
