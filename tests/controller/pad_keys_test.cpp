// Controller input turned into key events, on a clock the test sets: the
// button table, keys shared by several sources, the stick's thresholds,
// auto-repeat and a controller that goes away.
#include <gtest/gtest.h>

#include <vector>

#include "sdl/pad_keys.h"
#include "hge.h"

namespace {

using zorva::PadKeys;

// One event as the pad code hands it to emit. Equality covers all three fields, so a repeat does
// not pass for a first press of the same key, and comparing whole vectors also checks how many
// events came and in which order.
struct Key {
  int key;
  bool down;
  bool repeat;
  bool operator==(const Key& o) const { return key == o.key && down == o.down && repeat == o.repeat; }
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of Key. A
// failed comparison then prints {5, true, true} as "5 down (repeat)" instead of raw bytes.
void PrintTo(const Key& k, std::ostream* os) {
  *os << k.key << (k.down ? " down" : " up") << (k.repeat ? " (repeat)" : "");
}

// gtest builds a new fixture for each test, so no held key or recorded event carries over and each
// test may start its clock where it likes.
class Pad : public ::testing::Test {
 protected:
  PadKeys pad;
  std::vector<Key> keys;
  PadKeys::EmitFn emit = [this](int key, bool down, bool repeat) { keys.push_back({key, down, repeat}); };
  // Takes what was emitted so far.
  std::vector<Key> Take() {
    // The swap leaves keys empty, so each check sees just the events since the one before.
    std::vector<Key> out;
    out.swap(keys);
    return out;
  }
};

// A key of 0 in the table is the test's own mark for "emits nothing", not an event to expect. Each
// row lets its button go again, so the next row starts with nothing held.
TEST_F(Pad, ButtonsGiveTheirKeysAndOthersNothing) {
  const struct {
    int button;
    int key;
  } table[] = {
      {SDL_CONTROLLER_BUTTON_DPAD_UP, HGEK_UP},     {SDL_CONTROLLER_BUTTON_DPAD_DOWN, HGEK_DOWN},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, HGEK_LEFT}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, HGEK_RIGHT},
      {SDL_CONTROLLER_BUTTON_A, HGEK_ENTER},        {SDL_CONTROLLER_BUTTON_B, HGEK_BACKSPACE},
      {SDL_CONTROLLER_BUTTON_START, HGEK_PAUSE},    {SDL_CONTROLLER_BUTTON_X, 0},
      {SDL_CONTROLLER_BUTTON_Y, 0},                 {SDL_CONTROLLER_BUTTON_BACK, 0},
      {SDL_CONTROLLER_BUTTON_GUIDE, 0},             {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 0},
  };
  for (const auto& row : table) {
    pad.Button(0, row.button, true, 1.0, emit);
    pad.Button(0, row.button, false, 1.1, emit);
    if (row.key == 0) {
      EXPECT_TRUE(Take().empty()) << "button " << row.button;
    } else {
      EXPECT_EQ(Take(), (std::vector<Key>{{row.key, true, false}, {row.key, false, false}})) << "button " << row.button;
    }
  }
}

// Up has three holders here: button and stick of controller 0, and the button of controller 7. The
// press reported twice matters: a plain counter would reach 4, drop to 1 after the three releases
// and never send the final up.
TEST_F(Pad, AKeyHeldBySeveralSourcesGoesUpWithTheLast) {
  pad.Button(0, SDL_CONTROLLER_BUTTON_DPAD_UP, true, 0.0, emit);
  pad.Axis(0, SDL_CONTROLLER_AXIS_LEFTY, -30000, 0.1, emit);        // stick up too
  pad.Button(7, SDL_CONTROLLER_BUTTON_DPAD_UP, true, 0.2, emit);    // a second controller
  pad.Button(0, SDL_CONTROLLER_BUTTON_DPAD_UP, true, 0.25, emit);   // a repeated report changes nothing
  EXPECT_EQ(Take(), (std::vector<Key>{{HGEK_UP, true, false}}));
  pad.Button(0, SDL_CONTROLLER_BUTTON_DPAD_UP, false, 0.3, emit);
  pad.Axis(0, SDL_CONTROLLER_AXIS_LEFTY, 0, 0.3, emit);
  EXPECT_TRUE(Take().empty());
  pad.Button(7, SDL_CONTROLLER_BUTTON_DPAD_UP, false, 0.4, emit);
  EXPECT_EQ(Take(), (std::vector<Key>{{HGEK_UP, false, false}}));
}

// The steps share one pad, so a row's result depends on where the rows before it left the stick;
// keep their order. Pressing needs a value past kPressAt, while a held direction lasts until the
// value is nearer the centre than kReleaseAt. A flick across in one report releases the old
// direction before it presses the new one.
TEST_F(Pad, StickPressesPastOneThresholdAndReleasesBelowAnother) {
  const struct {
    int axis;
    int value;
    std::vector<Key> want;
  } steps[] = {
      {SDL_CONTROLLER_AXIS_LEFTX, 9000, {}},                      // dead zone
      {SDL_CONTROLLER_AXIS_LEFTX, PadKeys::kPressAt, {}},         // not past it
      {SDL_CONTROLLER_AXIS_LEFTX, PadKeys::kPressAt + 1, {{HGEK_RIGHT, true, false}}},
      {SDL_CONTROLLER_AXIS_LEFTX, PadKeys::kReleaseAt + 1, {}},   // held between the two
      {SDL_CONTROLLER_AXIS_LEFTX, 32767, {}},
      {SDL_CONTROLLER_AXIS_LEFTX, -32768, {{HGEK_RIGHT, false, false}, {HGEK_LEFT, true, false}}},  // flicked over
      {SDL_CONTROLLER_AXIS_LEFTX, -PadKeys::kReleaseAt, {}},
      {SDL_CONTROLLER_AXIS_LEFTX, -PadKeys::kReleaseAt + 1, {{HGEK_LEFT, false, false}}},
      {SDL_CONTROLLER_AXIS_LEFTY, 20000, {{HGEK_DOWN, true, false}}},
      {SDL_CONTROLLER_AXIS_LEFTY, -20000, {{HGEK_DOWN, false, false}, {HGEK_UP, true, false}}},
      {SDL_CONTROLLER_AXIS_RIGHTY, 30000, {}},                    // the right stick and triggers give nothing
      {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 30000, {}},
      {SDL_CONTROLLER_AXIS_LEFTY, 0, {{HGEK_UP, false, false}}},
  };
  int n = 0;
  for (const auto& step : steps) {
    // Repeat is not called in this test, so the times just move the clock on by 10 ms a step.
    pad.Axis(0, step.axis, step.value, 0.01 * n, emit);
    EXPECT_EQ(Take(), step.want) << "step " << n;
    ++n;
  }
}

TEST_F(Pad, TheKeyPressedLastRepeatsWhileHeld) {
  pad.Button(0, SDL_CONTROLLER_BUTTON_DPAD_DOWN, true, 10.0, emit);
  // Drops the first press, so that the checks below see repeats alone.
  Take();
  pad.Repeat(10.0 + PadKeys::kRepeatDelay - 0.01, emit);
  EXPECT_TRUE(Take().empty()) << "no repeat before the delay";
  const Key repeat{HGEK_DOWN, true, true};
  double t = 10.0 + PadKeys::kRepeatDelay;
  // Exactly at the delay, so the limit itself already counts as due.
  pad.Repeat(t, emit);
  EXPECT_EQ(Take(), std::vector<Key>{repeat});
  pad.Repeat(t + PadKeys::kRepeatInterval / 2, emit);
  EXPECT_TRUE(Take().empty());
  // One interval after the first repeat: the call halfway between must not have restarted the
  // wait.
  pad.Repeat(t + PadKeys::kRepeatInterval, emit);
  EXPECT_EQ(Take(), std::vector<Key>{repeat});
  // A long stall gives one repeat, not a burst.
  t += 5.0;
  pad.Repeat(t, emit);
  // The same moment again: the intervals missed in the stall are dropped, not made up for.
  pad.Repeat(t, emit);
  EXPECT_EQ(Take(), std::vector<Key>{repeat});

  // A second key takes the repeat over, after its own delay.
  pad.Button(0, SDL_CONTROLLER_BUTTON_A, true, t, emit);
  EXPECT_EQ(Take(), (std::vector<Key>{{HGEK_ENTER, true, false}}));
  // Down is still held and long overdue, yet Enter alone repeats.
  pad.Repeat(t + PadKeys::kRepeatDelay, emit);
  EXPECT_EQ(Take(), (std::vector<Key>{{HGEK_ENTER, true, true}}));
  // Released, nothing repeats, though Down is still held.
  pad.Button(0, SDL_CONTROLLER_BUTTON_A, false, t + 1, emit);
  Take();
  pad.Repeat(t + 3, emit);
  EXPECT_TRUE(Take().empty());
}

TEST_F(Pad, AControllerThatGoesAwayReleasesWhatItHeld) {
  pad.Button(3, SDL_CONTROLLER_BUTTON_START, true, 0.0, emit);
  pad.Axis(3, SDL_CONTROLLER_AXIS_LEFTX, -32768, 0.0, emit);
  pad.Button(4, SDL_CONTROLLER_BUTTON_DPAD_LEFT, true, 0.0, emit);
  Take();
  pad.Removed(3, 1.0, emit);
  // Left stays down: the other controller holds it.
  EXPECT_EQ(Take(), (std::vector<Key>{{HGEK_PAUSE, false, false}}));
  // Left went down after Pause, so the repeat is Left's; losing controller 3 neither ends it nor
  // hands it on.
  pad.Repeat(5.0, emit);
  EXPECT_EQ(Take(), (std::vector<Key>{{HGEK_LEFT, true, true}})) << "still held, so still repeating";
  pad.Removed(4, 6.0, emit);
  EXPECT_EQ(Take(), (std::vector<Key>{{HGEK_LEFT, false, false}}));
  // Removing a controller that holds nothing any more must emit nothing.
  pad.Removed(4, 6.0, emit);
  pad.Repeat(9.0, emit);
  EXPECT_TRUE(Take().empty()) << "a key of a removed controller went on";
}

}  // namespace
