// The frame and render callbacks over the stack, on the headless engine.
#include <gtest/gtest.h>

#include "shell/test_harness.h"

namespace zorva_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Checks what one frame does and in which order: Escape ends it first, otherwise one queued event
// goes to the top screen, and Update then goes to whichever screen is on top by that time. Screens
// are pushed once SetUp has the engine running, and the probes write their calls to the fixture's
// shared log. Push itself logs an Enter, so tests that compare the log clear it after pushing.
// StepFrame runs update and drawing together, while a direct FrameCallback leaves drawing out and
// so logs no Render.
class FrameCallbackTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    StartEngine();
  }
};

TEST_F(FrameCallbackTest, EscapeHeldEndsTheFrameBeforeAnyEventOrUpdate) {
  StateManager::Instance().Push(new Probe("A", log));
  log.clear();
  // Queued before Escape is held, so an empty log shows that the frame ended without consuming it;
  // the same event must still arrive in the second frame.
  hgeHeadless::KeyDown(HGEK_A, 'a');
  hgeHeadless::SetKeyState(HGEK_ESCAPE, true);
  EXPECT_TRUE(hgeHeadless::StepFrame());
  EXPECT_THAT(log, IsEmpty());

  // With Escape released the waiting event is taken in the next frame.
  hgeHeadless::SetKeyState(HGEK_ESCAPE, false);
  EXPECT_FALSE(hgeHeadless::StepFrame());
  EXPECT_THAT(log, ElementsAre("A.Event(1,65)", "A.Update", "A.Render"));
}

// A press and release that both fall between two frames (an on-screen
// keyboard, a remote desktop, a slow frame) still end the game.
TEST_F(FrameCallbackTest, EscapeTappedBetweenTwoFramesEndsTheNextOne) {
  StateManager::Instance().Push(new Probe("A", log));
  // A normal frame runs first, so that the tap below really falls between two frames. By the next
  // one the key is already up, and a check of the held state alone would miss it.
  EXPECT_FALSE(hgeHeadless::StepFrame());
  log.clear();
  hgeHeadless::KeyDown(HGEK_ESCAPE);
  hgeHeadless::KeyUp(HGEK_ESCAPE);
  EXPECT_TRUE(hgeHeadless::StepFrame());
  EXPECT_THAT(log, IsEmpty());
}

TEST_F(FrameCallbackTest, TakesOneEventPerFrameBeforeTheUpdate) {
  StateManager::Instance().Push(new Probe("A", log));
  log.clear();
  hgeHeadless::QueueEvent(KeyEvent(INPUT_KEYDOWN, HGEK_A));
  hgeHeadless::QueueEvent(KeyEvent(INPUT_KEYUP, HGEK_A));
  hgeHeadless::QueueEvent(KeyEvent(INPUT_KEYDOWN, HGEK_B));
  // Four frames for three events: the fourth finds the queue empty and still updates, which gives
  // the lone "A.Update" at the end.
  for (int frame = 0; frame < 4; ++frame) EXPECT_FALSE(FrameCallback());
  EXPECT_THAT(log, ElementsAre("A.Event(1,65)", "A.Update", "A.Event(2,65)", "A.Update", "A.Event(1,66)",
                               "A.Update", "A.Update"));
}

TEST_F(FrameCallbackTest, ScreenPoppedByItsEventHandlerPassesTheUpdateToTheScreenBelow) {
  StateManager& states = StateManager::Instance();
  states.Push(new Probe("M", log));
  auto* top = new Probe("X", log);
  // The probe pops and deletes itself while handling the event, so top must not be used after the
  // FrameCallback below.
  top->popOnEvent = true;
  states.Push(top);
  log.clear();

  hgeHeadless::QueueEvent(KeyEvent(INPUT_KEYDOWN, HGEK_A));
  EXPECT_FALSE(FrameCallback());
  EXPECT_THAT(log, ElementsAre("X.Event(1,65)", "X.Exit", "M.Enter(on top)", "M.Update"));
}

TEST_F(FrameCallbackTest, LastScreenPoppedByItsEventHandlerEndsTheSameFrame) {
  auto* only = new Probe("A", log);
  only->popOnEvent = true;
  StateManager::Instance().Push(only);
  hgeHeadless::QueueEvent(KeyEvent(INPUT_KEYDOWN, HGEK_A));
  // Update on an empty stack returns true, so the frame that loses its last screen already reports
  // the end.
  EXPECT_TRUE(FrameCallback());
  EXPECT_TRUE(StateManager::Instance().IsEmpty());
}

TEST_F(FrameCallbackTest, FreshF1KeyDownTogglesTheWindowAfterTheScreenSawIt) {
  struct Case {
    const char* what;
    hgeInputEvent event;
    // Whether the mode flips relative to the one before the event, not which mode results.
    bool toggles;
  };
  // The rows share one engine, so the mode carries over: starting from mode w, the first row
  // leaves !w, the next two keep it, and the Shift row brings back w.
  const Case cases[] = {
      {"fresh F1 key-down", KeyEvent(INPUT_KEYDOWN, HGEK_F1), true},
      {"F1 key-up", KeyEvent(INPUT_KEYUP, HGEK_F1), false},
      {"auto-repeated F1", KeyEvent(INPUT_KEYDOWN, HGEK_F1, HGEINP_REPEAT), false},
      {"F1 key-down with Shift", KeyEvent(INPUT_KEYDOWN, HGEK_F1, HGEINP_SHIFT), true},
      {"F2 key-down", KeyEvent(INPUT_KEYDOWN, HGEK_F2), false},
  };
  // The screen records the window mode it finds while handling the event.
  struct ModeProbe : GameState {
    // Borrowed from the test and dereferenced without a check, so it must be set before the first
    // event is handled.
    std::vector<bool>* seen = nullptr;
    void Enter() override {}
    void Exit() override {}
    bool Update(float) override { return false; }
    void Render() override {}
    void HandleEvent(const hgeInputEvent*) override { seen->push_back(hge->System_GetState(HGE_WINDOWED)); }
  };
  std::vector<bool> seen;
  auto* probe = new ModeProbe();
  probe->seen = &seen;
  StateManager::Instance().Push(probe);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    seen.clear();
    const bool before = hge->System_GetState(HGE_WINDOWED);
    hgeHeadless::QueueEvent(c.event);
    EXPECT_FALSE(FrameCallback());
    // Stops here on a wrong count, because seen[0] is read next.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], before);
    EXPECT_EQ(hge->System_GetState(HGE_WINDOWED), c.toggles ? !before : before);
  }
}

// Every frame is one scene, begun, cleared to black before anything is
// drawn, and ended: the recorder publishes a frame and its clear only then.
TEST_F(FrameCallbackTest, RenderDrawsOnlyTheTopScreenOnAClearedFrame) {
  StateManager& states = StateManager::Instance();
  states.Push(new Probe("M", log));
  states.Push(new Probe("X", log));
  for (int frame = 0; frame < 2; ++frame) {
    SCOPED_TRACE(frame);
    EXPECT_FALSE(hgeHeadless::StepFrame());
    const auto texts = Texts();
    ASSERT_EQ(texts.size(), 1u);
    // Probe::Render records its own name as a text, so a single "X" proves that the covered M drew
    // nothing.
    EXPECT_EQ(texts[0].text, "X");
    const auto& clears = hgeHeadless::LastFrameClears();
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_EQ(clears[0].color, 0x00000000u);
    // Zero draws before the clear means that it cannot have wiped anything the screen drew.
    EXPECT_EQ(clears[0].drawsBefore, 0u);
  }
  EXPECT_FALSE(RenderCallback());
}

TEST_F(FrameCallbackTest, TheFramesDeltaReachesTheTopScreensUpdateUnchanged) {
  StateManager& states = StateManager::Instance();
  states.Push(new Probe("M", log));
  auto* top = new Probe("X", log);
  states.Push(top);
  // The very small and very large steps would expose a lower or upper limit on the delta, or a
  // fixed step.
  for (float step : {0.0371f, 0.25f, 0.0001f, 1.5f}) {
    SCOPED_TRACE(step);
    hgeHeadless::SetDelta(step);
    EXPECT_FALSE(hgeHeadless::StepFrame());
    ASSERT_FALSE(top->deltas.empty());
    EXPECT_EQ(top->deltas.back(), hge->Timer_GetDelta());
    EXPECT_FLOAT_EQ(top->deltas.back(), step);
  }
  // One delta for each of the four steps: no frame updated the screen twice.
  EXPECT_EQ(top->deltas.size(), 4u);
}

}  // namespace
}  // namespace zorva_test
