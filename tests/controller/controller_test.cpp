// A game controller on the real SDL engine (offscreen driver, software
// renderer), played through SDL's virtual joystick: it gives the very key
// events the keyboard's keys give, holds the key state, and comes and goes
// while the engine runs.
#include <gtest/gtest.h>
#include <SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine_impl.h"
#include "hge.h"
#include "hge_headless.h"

namespace {

// Runs the engine with a virtual pad attached and checks which key events and key states come out.
// A test attaches the pad, changes its state with Button or Axis, and compares what that one
// engine frame yielded; Keyboard sends a key through the same route as a reference. Each of these
// helpers ends in Frame, which empties the event queue, so a returned list holds only what
// happened since the previous call. SetUp must have started the engine before any helper runs.
class Controller : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both variables have to be set before System_Initiate, because SDL picks its video and render
    // drivers when they start up.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    // The offscreen window never has the input focus.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    hgeHeadless::Disable();
    hge = hgeCreate(HGE_VERSION);
    hge->System_SetState(HGE_USESOUND, false);
    hge->System_SetState(HGE_TITLE, "ZORVA controller test");
    // A skip leaves the test body out, but TearDown still runs, so it has to cope with an engine
    // that never started and a pad that was never attached.
    if (!hge->System_Initiate()) GTEST_SKIP() << "SDL offscreen driver not available: " << hge->System_GetErrorMessage();
    engine = zorva::EngineImpl::Current();
    ASSERT_NE(engine, nullptr);
    // Drops whatever start-up queued, so the first list a test looks at holds its own events only.
    Frame();
  }
  void TearDown() override {
    Detach();
    hge->System_Shutdown();
    hge->Release();
  }

  // Plugs in the pad and runs one frame so that the engine notices it; attaching alone must not
  // produce any input event.
  void Attach() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    // With the full set of axes and buttons, the SDL_CONTROLLER_ values serve directly as the raw
    // indices that Button and Axis pass on.
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "ZORVA test pad";
    device = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(device, 0) << SDL_GetError();
    ASSERT_TRUE(SDL_IsGameController(device)) << "the virtual joystick has no controller mapping";
    joystick = SDL_JoystickOpen(device);
    ASSERT_NE(joystick, nullptr) << SDL_GetError();
    EXPECT_TRUE(Frame().empty());
  }
  // Does nothing without an open pad, so a test may unplug it and TearDown can call this again. No
  // frame runs here: the engine's reaction shows up in the next Frame.
  void Detach() {
    if (!joystick) return;
    SDL_JoystickClose(joystick);
    joystick = nullptr;
    SDL_JoystickDetachVirtual(device);
  }

  // Runs one engine frame and takes every queued event.
  std::vector<hgeInputEvent> Frame() {
    engine->Video().PumpEvents(*engine);
    engine->RunFrame();
    std::vector<hgeInputEvent> events;
    hgeInputEvent e;
    while (hge->Input_GetEvent(&e)) events.push_back(e);
    return events;
  }
  // SDL turns the new virtual state into an event only when the joysticks are updated during event
  // pumping, so the frame that follows is what delivers it.
  std::vector<hgeInputEvent> Button(SDL_GameControllerButton b, bool down) {
    SDL_JoystickSetVirtualButton(joystick, b, down ? 1 : 0);
    return Frame();
  }
  std::vector<hgeInputEvent> Axis(SDL_GameControllerAxis a, Sint16 value) {
    SDL_JoystickSetVirtualAxis(joystick, a, value);
    return Frame();
  }
  // What the keyboard's key gives, through the same driver.
  std::vector<hgeInputEvent> Keyboard(SDL_Keycode key, SDL_Scancode scancode, bool down) {
    // Zeroed, so the key carries no modifiers and is not marked as a repeat.
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = scancode;
    SDL_PushEvent(&e);
    return Frame();
  }

  HGE* hge = nullptr;
  zorva::EngineImpl* engine = nullptr;
  int device = -1;
  SDL_Joystick* joystick = nullptr;
};

// Compares field by field with non-fatal checks, so one run shows every field that differs.
void ExpectSameEvent(const hgeInputEvent& pad, const hgeInputEvent& keyboard, const std::string& what) {
  EXPECT_EQ(pad.type, keyboard.type) << what;
  EXPECT_EQ(pad.key, keyboard.key) << what;
  EXPECT_EQ(pad.flags, keyboard.flags) << what;
  EXPECT_EQ(pad.chr, keyboard.chr) << what;
  EXPECT_EQ(pad.wheel, keyboard.wheel) << what;
  EXPECT_EQ(pad.x, keyboard.x) << what;
  EXPECT_EQ(pad.y, keyboard.y) << what;
}

TEST_F(Controller, ButtonsGiveTheKeyboardsEventsAndKeyState) {
  Attach();
  const struct {
    SDL_GameControllerButton button;
    SDL_Keycode key;
    SDL_Scancode scancode;
    int vk;
  } table[] = {
      {SDL_CONTROLLER_BUTTON_A, SDLK_RETURN, SDL_SCANCODE_RETURN, HGEK_ENTER},
      {SDL_CONTROLLER_BUTTON_B, SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, HGEK_BACKSPACE},
      {SDL_CONTROLLER_BUTTON_START, SDLK_PAUSE, SDL_SCANCODE_PAUSE, HGEK_PAUSE},
      {SDL_CONTROLLER_BUTTON_DPAD_UP, SDLK_UP, SDL_SCANCODE_UP, HGEK_UP},
      {SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDLK_DOWN, SDL_SCANCODE_DOWN, HGEK_DOWN},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDLK_LEFT, SDL_SCANCODE_LEFT, HGEK_LEFT},
      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDLK_RIGHT, SDL_SCANCODE_RIGHT, HGEK_RIGHT},
  };
  for (const auto& row : table) {
    const std::string what = "key " + std::to_string(row.vk);
    // The reference key goes down and up again first, so it is released by the time the pad
    // presses it.
    std::vector<hgeInputEvent> kbDown = Keyboard(row.key, row.scancode, true);
    std::vector<hgeInputEvent> kbUp = Keyboard(row.key, row.scancode, false);
    ASSERT_EQ(kbDown.size(), 1u) << what;
    ASSERT_EQ(kbUp.size(), 1u) << what;
    EXPECT_EQ(kbDown[0].key, row.vk) << what;

    std::vector<hgeInputEvent> down = Button(row.button, true);
    ASSERT_EQ(down.size(), 1u) << what;
    ExpectSameEvent(down[0], kbDown[0], what + " down");
    EXPECT_TRUE(hge->Input_GetKeyState(row.vk)) << what;
    EXPECT_TRUE(Frame().empty()) << what << ": held, but repeated at once";
    EXPECT_TRUE(hge->Input_GetKeyState(row.vk)) << what;
    std::vector<hgeInputEvent> up = Button(row.button, false);
    ASSERT_EQ(up.size(), 1u) << what;
    ExpectSameEvent(up[0], kbUp[0], what + " up");
    EXPECT_FALSE(hge->Input_GetKeyState(row.vk)) << what;
  }
  // Buttons without a key give nothing.
  EXPECT_TRUE(Button(SDL_CONTROLLER_BUTTON_X, true).empty());
  EXPECT_TRUE(Button(SDL_CONTROLLER_BUTTON_X, false).empty());
}

TEST_F(Controller, StickAndPadShareADirection) {
  Attach();
  // 8000 of 32767 is about a quarter of the stick's travel.
  EXPECT_TRUE(Axis(SDL_CONTROLLER_AXIS_LEFTY, 8000).empty()) << "inside the dead zone";
  std::vector<hgeInputEvent> e = Axis(SDL_CONTROLLER_AXIS_LEFTY, 32767);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].type, INPUT_KEYDOWN);
  EXPECT_EQ(e[0].key, HGEK_DOWN);
  // The stick already holds Down, so a second source adds no event. Centring the stick then gives
  // none either; the key goes up only when the D-pad, its last holder, lets go.
  EXPECT_TRUE(Button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true).empty());
  EXPECT_TRUE(Axis(SDL_CONTROLLER_AXIS_LEFTY, 0).empty());
  EXPECT_TRUE(hge->Input_GetKeyState(HGEK_DOWN)) << "the D-pad still holds Down";
  e = Button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].type, INPUT_KEYUP);
  EXPECT_EQ(e[0].key, HGEK_DOWN);
  EXPECT_FALSE(hge->Input_GetKeyState(HGEK_DOWN));
  e = Axis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].key, HGEK_LEFT);
  EXPECT_TRUE(hge->Input_GetKeyState(HGEK_LEFT));
}

TEST_F(Controller, UnpluggedWhileHeldReleasesAndALaterOneWorks) {
  Attach();
  ASSERT_EQ(Button(SDL_CONTROLLER_BUTTON_DPAD_UP, true).size(), 1u);
  ASSERT_TRUE(hge->Input_GetKeyState(HGEK_UP));
  Detach();
  // The button was never released on the pad, so this key-up comes from the unplugging alone;
  // without it Up would stay held.
  std::vector<hgeInputEvent> e = Frame();
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].type, INPUT_KEYUP);
  EXPECT_EQ(e[0].key, HGEK_UP);
  EXPECT_FALSE(hge->Input_GetKeyState(HGEK_UP));

  Attach();  // plugged in again while the engine runs
  e = Button(SDL_CONTROLLER_BUTTON_START, true);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].key, HGEK_PAUSE);
  std::vector<std::string> log = engine->LogLines();
  int attached = 0;
  // rfind with position 0 matches only at the start of a line, and each match adds 1: one for the
  // first Attach and one for the second.
  for (const std::string& line : log) attached += line.rfind("Game controller attached: ZORVA test pad", 0) == 0;
  EXPECT_EQ(attached, 2);
}

}  // namespace
