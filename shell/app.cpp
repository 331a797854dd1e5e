/*
 * Runs the program from engine creation to shutdown. WinMain configures the engine, and StartGame
 * then initiates it, pushes the menu and stays in System_Start, which calls the two callbacks each
 * frame until the frame callback returns true. All input, updates and drawing reach the screens
 * through the single StateManager.
 */
#include "shell/app.h"

#include "menus/main_menu_state.h"
#include "shell/state_manager.h"

HGE* hge = nullptr;

// Must run before System_Initiate, which creates the window from these settings.
void ConfigureEngine() {
  hge->System_SetState(HGE_TITLE, "ZORVA");
  hge->System_SetState(HGE_WINDOWED, true);
  hge->System_SetState(HGE_SCREENWIDTH, 800);
  hge->System_SetState(HGE_SCREENHEIGHT, 600);
  hge->System_SetState(HGE_SCREENBPP, 32);
  hge->System_SetState(HGE_FPS, HGEFPS_UNLIMITED);
  hge->System_SetState(HGE_ICON, static_cast<const char*>(nullptr));
  hge->System_SetState(HGE_HIDEMOUSE, true);
  hge->System_SetState(HGE_DONTSUSPEND, false);
  hge->System_SetState(HGE_ZBUFFER, true);
  hge->System_SetState(HGE_TEXTUREFILTER, true);
  hge->System_SetState(HGE_SHOWSPLASH, true);
  hge->System_SetState(HGE_USESOUND, true);
  hge->System_SetState(HGE_FRAMEFUNC, &FrameCallback);
  hge->System_SetState(HGE_RENDERFUNC, &RenderCallback);
  hge->System_SetState(HGE_INIFILE, "Info\\Data.txt");
  hge->System_SetState(HGE_LOGFILE, "bootlog.log");
}

void StartGame() {
  if (!hge->System_Initiate()) {
    MessageBoxA(nullptr, " * HGE Failed to Initiate *", "ERROR", MB_SYSTEMMODAL | MB_ICONERROR);
    return;
  }
  StateManager& states = StateManager::Instance();
  states.SetUpKey(HGEK_UP);
  states.SetDownKey(HGEK_DOWN);
  // Needs an initiated engine: the menu loads its resources when constructed, and Push calls its
  // Enter, which starts the music.
  states.Push(new MainMenuState());
  hge->System_Start();
}

// Also runs after a failed start, since StartGame simply returns to WinMain.
void ShutdownEngine() {
  hge->System_Shutdown();
  hge->Release();
  hge = nullptr;
}

bool FrameCallback() {
  const float dt = hge->Timer_GetDelta();
  if (hge->Input_GetKeyState(HGEK_ESCAPE)) {
    // Ends the loop before the screens see this frame's event or update.
    return true;
  }
  PumpInputEvent();
  // An empty stack returns true, so choosing Quit, which pops the last screen, ends the loop on
  // the next frame.
  return StateManager::Instance().Update(dt);
}

bool RenderCallback() {
  hge->Gfx_BeginScene(0);
  hge->Gfx_Clear(0);
  StateManager::Instance().Render();
  hge->Gfx_EndScene();
  return false;
}

void PumpInputEvent() {
  hgeInputEvent event;
  if (!hge->Input_GetEvent(&event)) {
    return;
  }
  // The top screen sees every event taken, F1 included.
  StateManager::Instance().HandleEvent(&event);
  if (event.type == INPUT_KEYDOWN && (event.flags & HGEINP_REPEAT) == 0 && event.key == HGEK_F1) {
    const bool windowed = hge->System_GetState(HGE_WINDOWED);
    hge->System_SetState(HGE_WINDOWED, !windowed);
  }
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  hge = hgeCreate(HGE_VERSION);
  ConfigureEngine();
  StartGame();
  ShutdownEngine();
  return 0;
}
