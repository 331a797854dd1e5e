#include "shell/state_manager.h"

StateManager& StateManager::Instance() {
  // Never destroyed: screens still on the stack at the end live as long as
  // the process.
  static StateManager* instance = new StateManager();
  return *instance;
}

void StateManager::Push(GameState* state) {
  if (state == nullptr) {
    return;
  }
  // Enter runs while the caller is still the top.
  state->Enter();
  states.push_back(state);
}

GameState* StateManager::Pop() {
  if (states.empty()) {
    return nullptr;
  }
  GameState* removed = states.back();
  states.pop_back();
  removed->Exit();
  if (!states.empty()) {
    states.back()->Enter();
  }
  return removed;
}

bool StateManager::Update(float dt) {
  if (states.empty()) {
    return true;
  }
  return states.back()->Update(dt);
}

void StateManager::Render() {
  if (!states.empty()) {
    states.back()->Render();
  }
}

void StateManager::HandleEvent(const hgeInputEvent* event) {
  if (!states.empty()) {
    states.back()->HandleEvent(event);
  }
}
