// The stack of screens: who gets which call, in which order, across pushes
// and pops.
#include <gtest/gtest.h>

#include "shell/test_harness.h"

namespace zorva_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using StateStackTest = ShellTest;

TEST_F(StateStackTest, EmptyStackEndsTheProgramAndCallsNothing) {
  StateManager& states = StateManager::Instance();
  EXPECT_TRUE(states.Update(kFrame));
  states.Render();
  const hgeInputEvent event = KeyEvent(INPUT_KEYDOWN, HGEK_A);
  states.HandleEvent(&event);
  EXPECT_EQ(states.Pop(), nullptr);
  EXPECT_TRUE(states.IsEmpty());
}

TEST_F(StateStackTest, OnlyTheTopIsCalledAndPopEntersTheScreenBelow) {
  StateManager& states = StateManager::Instance();
  auto* menu = new Probe("M", log);
  auto* match = new Probe("X", log);

  states.Push(menu);
  states.Push(match);
  EXPECT_EQ(states.Top(), match);
  EXPECT_FALSE(states.Update(kFrame));
  states.Render();
  const hgeInputEvent event = KeyEvent(INPUT_KEYDOWN, HGEK_A);
  states.HandleEvent(&event);
  // Enter runs before the screen is on the stack; the covered one gets nothing.
  EXPECT_THAT(log, ElementsAre("M.Enter", "X.Enter", "X.Update", "X.Render", "X.Event(1,65)"));

  log.clear();
  EXPECT_EQ(states.Pop(), match);
  delete match;
  EXPECT_THAT(log, ElementsAre("X.Exit", "M.Enter(on top)"));
  EXPECT_EQ(states.Top(), menu);

  // The last screen's Exit runs and no Enter follows.
  log.clear();
  EXPECT_EQ(states.Pop(), menu);
  delete menu;
  EXPECT_THAT(log, ElementsAre("M.Exit"));
  EXPECT_TRUE(states.IsEmpty());
  EXPECT_TRUE(states.Update(kFrame));
  EXPECT_THAT(log, ElementsAre("M.Exit"));
}

TEST_F(StateStackTest, PushOfNothingIsIgnored) {
  StateManager& states = StateManager::Instance();
  states.Push(nullptr);
  EXPECT_TRUE(states.IsEmpty());
}

}  // namespace
}  // namespace zorva_test
