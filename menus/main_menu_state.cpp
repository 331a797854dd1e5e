#include "menus/main_menu_state.h"

#include <string>

#include "hgewinapi.h"
#include "match/match_state.h"
#include "menus/menu_button.h"
#include "scores/high_scores_state.h"
#include "shell/game_files.h"
#include "shell/state_manager.h"

namespace {

constexpr int kNavUpDownCycled = HGEGUI_UPDOWN | HGEGUI_CYCLED;
constexpr DWORD kOpaqueRed = 0xFFFF0000;
constexpr int kMusicVolume = 100;
constexpr int kClickVolume = 100;

enum ButtonId : int { kPlay = 1, kHighScores = 2, kQuit = 3 };

}  // namespace

MainMenuState::MainMenuState() {
  engine = hgeCreate(HGE_VERSION);
  gui = new hgeGUI();
  gui->SetNavMode(kNavUpDownCycled);
  resources = new hgeResourceManager(kResourceScript);
  font = resources->GetFont("Planet_Kosmos");
  // A font whose file cannot be read draws nothing: it counts as missing.
  if (font != nullptr && !font->IsValid()) font = nullptr;
  if (font == nullptr) {
    MessageBoxA(nullptr, "Planet_Kosmos font not located", "ERROR", MB_SYSTEMMODAL | MB_ICONERROR);
  }
  buttonCount = 0;
}

MainMenuState::~MainMenuState() {
  delete gui;
  delete resources;  // null after Exit; only a menu never popped still holds it
  engine->Release();
}

void MainMenuState::Enter() {
  chosenId = 0;
  musicChannel = engine->Stream_Play(resources->GetStream("MainMenu_Music"), true, kMusicVolume);
  // Without its font the menu has nothing to show; it removes itself on its
  // first Update, which ends the program.
  if (font == nullptr) {
    return;
  }
  // The new buttons take this as their normal colour; it also overwrites
  // whatever colour another screen left on the shared font.
  font->SetColor(kOpaqueRed);
  while (buttonCount > 0) {
    gui->DelCtrl(buttonCount);
    --buttonCount;
  }
  gui->Reset();
  const float h = font->GetHeight();
  gui->AddCtrl(new MenuButton(kPlay, font, 400.0f, 300.0f - h, "Play"));
  ++buttonCount;
  gui->AddCtrl(new MenuButton(kHighScores, font, 400.0f, 300.0f, "High Scores"));
  ++buttonCount;
  gui->AddCtrl(new MenuButton(kQuit, font, 400.0f, 300.0f + h, "Quit"));
  ++buttonCount;
  gui->SetFocus(kPlay);
  gui->Enter();
}

void MainMenuState::Exit() {
  engine->Channel_Stop(musicChannel);
  delete resources;
  resources = nullptr;
  font = nullptr;
}

bool MainMenuState::Update(float dt) {
  if (font == nullptr) {
    if (GameState* self = StateManager::Instance().Pop()) {
      delete self;
    }
    return false;
  }
  const int r = gui->Update(dt);
  if (r == -1) {
    switch (chosenId) {
      case kPlay: {
        engine->Channel_Stop(musicChannel);
        // A match needs every resource it names; without one it is not
        // started and the player stays on a fresh title menu.
        const std::string missing = MatchState::FindMissingResource();
        if (missing.empty()) {
          StateManager::Instance().Push(new MatchState());
        } else {
          MessageBoxA(nullptr, missing.c_str(), "ERROR", MB_SYSTEMMODAL | MB_ICONERROR);
          Enter();
        }
        break;
      }
      case kHighScores:
        engine->Channel_Stop(musicChannel);
        StateManager::Instance().Push(new HighScoresState(font));
        break;
      case kQuit:
        // The popped screen is this menu: nothing of it is touched after.
        if (GameState* self = StateManager::Instance().Pop()) {
          delete self;
        }
        return false;
      default:
        break;
    }
  } else if (r != 0) {
    chosenId = r;
    gui->Leave();
  }
  return false;
}

void MainMenuState::Render() { gui->Render(); }

void MainMenuState::HandleEvent(const hgeInputEvent* event) {
  if (event->type != INPUT_KEYDOWN || (event->flags & HGEINP_REPEAT) != 0) {
    return;
  }
  if (event->key == HGEK_UP || event->key == HGEK_DOWN) {
    engine->Effect_PlayEx(resources->GetEffect("Menu_Horizontal"), kClickVolume, 0, 1.0f, false);
  }
}
