// Drops every screen of the stack without calling it, and the paddle keys:
// each test starts from the stack a fresh program has.
#pragma once

#include "shell/state_manager.h"

struct StateManagerAccess {
  static void Reset() {
    StateManager& manager = StateManager::Instance();
    manager.states.clear();
    manager.upKey = 0;
    manager.downKey = 0;
  }
};
