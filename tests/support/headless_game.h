// The game's shell on the headless engine, as the tests and the match
// benchmark run it: started the way the entry starts it, stepped frame by
// frame by the caller, and read back through the engine's records. Uses the
// public headless interface only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "field/lunge.h"
#include "hge.h"
#include "hge_headless.h"
#include "shell/app.h"
#include "shell/state_manager.h"
#include "support/state_manager_access.h"

namespace zorva_testing {

// The game's globals as a fresh program has them: an empty screen stack
// without paddle keys, and no lunge under way.
inline void ResetGame() {
  StateManagerAccess::Reset();
  lungeOutTime = -1.0f;
  lungeBackTime = -1.0f;
  lungeArmed = false;
}

// Starts the headless engine with these options the way the entry does (the
// entry's engine pointer, its configuration and callbacks, the paddle keys
// it hands to the screens), without running the loop. False when the engine
// did not start.
inline bool StartHeadlessGame(const hgeHeadless::Options& options) {
  hge = hgeHeadless::Create(options);
  ConfigureEngine();
  if (!hge->System_Initiate()) return false;
  StateManager::Instance().SetUpKey(HGEK_UP);
  StateManager::Instance().SetDownKey(HGEK_DOWN);
  return true;
}

// Ends a run: the screens left on the stack are popped and deleted, as their
// owners would; then the caller's own engine reference `keep` (if any) is
// given back, the entry's engine is shut down if it still runs, and the next
// hgeCreate makes a real engine again.
inline void StopHeadlessGame(HGE* keep = nullptr) {
  while (GameState* state = StateManager::Instance().Pop()) delete state;
  ResetGame();
  if (keep != nullptr) keep->Release();
  if (hge != nullptr) ShutdownEngine();
  hgeHeadless::Disable();
}

// Runs n frames; returns what the last frame function returned.
inline bool Frames(int n) {
  bool ended = false;
  for (int i = 0; i < n; ++i) ended = hgeHeadless::StepFrame();
  return ended;
}

// Text records of the last drawn frame, optionally only those of one text.
inline std::vector<hgeHeadless::DrawCall> Texts(const std::string& text = {}) {
  std::vector<hgeHeadless::DrawCall> found;
  for (const auto& draw : hgeHeadless::LastFrameDraws())
    if (draw.kind == hgeHeadless::DrawCall::Text && (text.empty() || draw.text == text)) found.push_back(draw);
  return found;
}

// Sound calls of one operation, optionally only those naming a file whose
// name contains fileName.
inline std::vector<hgeHeadless::SoundCall> SoundsOf(const std::string& op, const std::string& fileName = {}) {
  std::vector<hgeHeadless::SoundCall> found;
  for (const auto& call : hgeHeadless::Sounds())
    if (call.op == op && (fileName.empty() || call.name.find(fileName) != std::string::npos)) found.push_back(call);
  return found;
}

// Sound calls of one operation on one effect, stream or channel.
inline std::vector<hgeHeadless::SoundCall> SoundsOf(const std::string& op, std::uint32_t handle) {
  std::vector<hgeHeadless::SoundCall> found;
  for (const auto& call : hgeHeadless::Sounds())
    if (call.op == op && call.handle == handle) found.push_back(call);
  return found;
}

}  // namespace zorva_testing
