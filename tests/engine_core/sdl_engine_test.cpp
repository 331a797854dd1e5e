// The real engine (not headless) on SDL's offscreen driver chosen on
// purpose.
#include <gtest/gtest.h>
#include <SDL.h>

#include <csignal>
#include <cstdlib>
#include <vector>

#include "engine_impl.h"
#include "hgewinapi.h"
#include "sdl_engine_fixture.h"

namespace {

using namespace sdltest;

TEST_F(SdlEngine, OffscreenChosenOnPurposeRunsTheLoop) {
  EnvVar driver("SDL_VIDEODRIVER", "offscreen"), renderer("SDL_RENDER_DRIVER", "software");
  ASSERT_TRUE(hge->System_Initiate()) << hge->System_GetErrorMessage();
  g_endAt = 3;
  EXPECT_TRUE(hge->System_Start());
  EXPECT_EQ(g_frames, 3);
  hge->System_SetState(HGE_WINDOWED, false);
  hge->System_SetState(HGE_WINDOWED, true);
  hge->System_Shutdown();
  const std::string log = ReadFile(dir / "bootlog.log");
  for (const char* want : {"Video driver: offscreen", "renderer: software", "Audio: none (sound switched off)",
                           "3 frames drawn"}) {
    EXPECT_NE(log.find(want), std::string::npos) << want << "\n" << log;
  }
}

// HGE_FPS spaces the frames: every frame after the first comes at least a
// frame's share of a second after the one before (a lower bound only: a
// loaded machine makes frames later, never earlier).
TEST_F(SdlEngine, TheFrameRateCapSpacesTheFrames) {
  EnvVar driver("SDL_VIDEODRIVER", "offscreen"), renderer("SDL_RENDER_DRIVER", "software");
  hge->System_SetState(HGE_FPS, 25);
  ASSERT_TRUE(hge->System_Initiate()) << hge->System_GetErrorMessage();
  static HGE* engine = nullptr;
  static std::vector<float> deltas;
  engine = hge;
  deltas.clear();
  g_endAt = 6;
  g_onFrame = [](int) { deltas.push_back(engine->Timer_GetDelta()); };
  EXPECT_TRUE(hge->System_Start());
  ASSERT_EQ(deltas.size(), 6u);
  for (std::size_t i = 1; i < deltas.size(); ++i) EXPECT_GE(deltas[i], 0.75f / 25) << "frame " << i;
}

TEST_F(SdlEngine, CloseButtonAndTerminationSignalsEndTheLoop) {
  EnvVar driver("SDL_VIDEODRIVER", "offscreen"), renderer("SDL_RENDER_DRIVER", "software");
  ASSERT_TRUE(hge->System_Initiate()) << hge->System_GetErrorMessage();
  struct Case {
    const char* what;
    void (*act)(int);
  } cases[] = {
      {"quit event", [](int f) {
         if (f == 2) {
           SDL_Event e{};
           e.type = SDL_QUIT;
           SDL_PushEvent(&e);
         }
       }},
      {"SIGTERM", [](int f) { if (f == 2) std::raise(SIGTERM); }},
      {"SIGINT", [](int f) { if (f == 2) std::raise(SIGINT); }},
  };
  for (const Case& c : cases) {
    g_frames = 0;
    g_endAt = 1000000;
    g_onFrame = c.act;
    EXPECT_TRUE(hge->System_Start()) << c.what;
    EXPECT_EQ(g_frames, 2) << c.what;
  }
}

// Typed text reaches the game as the character of a key-down: with the key
// that typed it, or on its own when the text came without a key (an input
// method, an on-screen keyboard, xdotool typing a letter the keymap lacks).
TEST_F(SdlEngine, TypedTextGivesAKeyDownItsLatinOneCharacter) {
  EnvVar driver("SDL_VIDEODRIVER", "offscreen"), renderer("SDL_RENDER_DRIVER", "software");
  ASSERT_TRUE(hge->System_Initiate()) << hge->System_GetErrorMessage();
  auto key = [](SDL_Keycode sym, SDL_Scancode scancode) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = scancode;
    SDL_PushEvent(&e);
  };
  auto text = [](const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
    SDL_PushEvent(&e);
  };
  struct Case {
    const char* what;
    void (*push)(decltype(key)&, decltype(text)&);
    std::vector<std::pair<int, int>> events;  // key, chr of each key-down
  } cases[] = {
      {"a with its text", [](auto& k, auto& t) { k(SDLK_a, SDL_SCANCODE_A); t("a"); }, {{'A', 'a'}}},
      {"e acute on a French keyboard", [](auto& k, auto& t) { k(0xE9, SDL_SCANCODE_2); t("\xc3\xa9"); }, {{'2', 0xE9}}},
      {"Return types nothing", [](auto& k, auto&) { k(SDLK_RETURN, SDL_SCANCODE_RETURN); }, {{13, 0}}},
      {"n tilde without a key", [](auto&, auto& t) { t("\xc3\xb1"); }, {{0, 0xF1}}},
      {"euro sign without a key", [](auto&, auto& t) { t("\xe2\x82\xac"); }, {}},
      {"euro sign after its key", [](auto& k, auto& t) { k(SDLK_e, SDL_SCANCODE_E); t("\xe2\x82\xac"); }, {{'E', 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.push(key, text);
    zorva::EngineImpl* engine = zorva::EngineImpl::Current();
    engine->Video().PumpEvents(*engine);
    engine->RunFrame();
    std::vector<std::pair<int, int>> got;
    hgeInputEvent ev;
    while (hge->Input_GetEvent(&ev))
      if (ev.type == INPUT_KEYDOWN) got.emplace_back(ev.key, ev.chr);
    EXPECT_EQ(got, c.events);
  }
}

}  // namespace
