/*
 * Runs a match as a state machine, from loading its resources to freeing them. SetPhase does the
 * one-time work of entering a phase, and Update, Render and HandleEvent then pick their work by
 * that phase. Rallies cycle through Serve, Play and PointScored until the winning goal leads to
 * the end dialog, with a handle entry in between when the score ranks. The phases share one clock,
 * phaseTime, which times both the banners and the speed-ups. Enter must follow construction before
 * the first update, and nothing may run the match after Exit.
 */
#include "match/match_state.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "field/lunge.h"
#include "menus/menu_button.h"
#include "scores/best_table.h"
#include "shell/game_files.h"
#include "shell/state_manager.h"

namespace {

// The first emission of an explosion set off while paused: one frame at
// 60 frames a second.
constexpr float kPausedBurstStep = 1.0f / 60.0f;

// Every resource a match (and its artifacts) looks up, by script kind.
// Sprites, fonts and particle systems are objects the match draws and fires,
// so a match cannot do without them. A texture, sound or stream that the
// script lacks comes from a file of that name, or else the match goes on
// without that picture or sound.
struct NeededResource {
  const char* kind;   // kind word of the resource script
  const char* label;  // how the message names the kind
  // Also serves as the file path to try when the script lacks a texture, sound or stream.
  const char* name;
};
// Checked from top to bottom, so the first missing object listed here is the one reported. A
// resource newly looked up by the match belongs in this table too.
constexpr NeededResource kNeeded[] = {
    {"Texture", "texture", "bg"},
    {"Sprite", "sprite", "Score"},
    {"Sprite", "sprite", "Start"},
    {"Sprite", "sprite", "Bullet_Green"},
    {"Sprite", "sprite", "Bullet_Orange"},
    {"Sprite", "sprite", "puck1"},
    {"Sprite", "sprite", "paddle"},
    {"Font", "font", "Eurostile"},
    {"Font", "font", "Planet_Kosmos"},
    {"Particle", "particle system", "Explode_Red"},
    {"Particle", "particle system", "Explode_Green"},
    {"Particle", "particle system", "Explode_Blue"},
    {"Particle", "particle system", "Explode"},
    {"Particle", "particle system", "Artifact1"},
    {"Stream", "stream", "bgMusic_Pong"},
    {"Sound", "sound", "Begin"},
    {"Sound", "sound", "Score"},
    {"Sound", "sound", "Disappointed"},
    {"Sound", "sound", "Cheer"},
    {"Sound", "sound", "Gasp"},
    {"Sound", "sound", "Impact_Boundary"},
    {"Sound", "sound", "Impact_Paddle"},
    {"Sound", "sound", "Artifact_Ambient"},
};

}  // namespace

// Keeps a serve from being too slow on either axis while keeping its direction: 120 becomes 200,
// -50 becomes -200, and 350 stays. Exactly 0 has no direction and is returned unchanged.
float MatchState::ServeComponent(float v) {
  if (v > 0.0f && v < 200.0f) return 200.0f;
  if (v < 0.0f && v > -200.0f) return -200.0f;
  return v;
}

// Tries the resources in a temporary manager and returns a message for the first object that is
// absent or fails to build, or an empty string when the match can be constructed. Missing pictures
// and sounds are only logged.
std::string MatchState::FindMissingResource() {
  HGE* hge = hgeCreate(HGE_VERSION);
  std::string missing;
  {
    // The inner block destroys this manager, and what it loaded, before the engine reference is
    // released below.
    hgeResourceManager check(kResourceScript);
    for (const NeededResource& need : kNeeded) {
      const std::string kind = need.kind;
      bool present = check.Has(need.kind, need.name);
      if (kind == "Texture" || kind == "Sound" || kind == "Stream") {
        std::error_code ignored;
        if (!present && !std::filesystem::is_regular_file(hge->Resource_MakePath(need.name), ignored)) {
          hge->System_Log(std::string("The resource script has no ") + need.label + " \"" + need.name +
                          "\" and there is no file of that name: the match goes on " +
                          (kind == "Texture" ? "without that picture" : "without that sound"));
        }
        // Textures, sounds and streams never set the message, whatever was found.
        continue;
      }
      // The objects the match dereferences must also build.
      if (present && kind == "Sprite") present = check.GetSprite(need.name) != nullptr;
      if (present && kind == "Font") {
        const hgeFont* font = check.GetFont(need.name);
        present = font != nullptr && font->IsValid();  // a font file that cannot be read draws nothing
      }
      if (present && kind == "Particle") present = check.GetParticleSystem(need.name) != nullptr;
      if (!present) {
        missing = std::string("Missing resource: ") + need.label + " \"" + need.name + "\"";
        break;
      }
    }
  }
  // Gives back the reference taken by hgeCreate at the top; the loop leaves by break, not return,
  // so that this line is reached.
  hge->Release();
  return missing;
}

// Uses the fonts and particle systems without null checks, so FindMissingResource must have found
// nothing missing. Builds only what lasts across replays; scores, keys, music and the phase are
// set in Enter.
MatchState::MatchState() {
  engine = hgeCreate(HGE_VERSION);
  // HGE takes seed 0 as a request to seed from the clock, so serves differ from run to run.
  engine->Random_Seed(0);

  resources = new hgeResourceManager(kResourceScript);
  resources->Precache(1);

  scoreBanner = resources->GetSprite("Score");
  startBanner = resources->GetSprite("Start");
  leftGoalMarker = resources->GetSprite("Bullet_Green");
  rightGoalMarker = resources->GetSprite("Bullet_Orange");

  // Without a texture the sprite draws as a plain rectangle in its colour, used for the wall bands
  // and the dialog panel.
  blockSprite = new hgeSprite(0, 0, 0, 20, 10);
  blockSprite->SetColor(0xFF000000);

  backgroundTile = new hgeSprite(resources->GetTexture("bg"), 0, 0, 20, 10);

  puck = new FieldObject(400, 300, resources->GetSprite("puck1"));
  float vx = engine->Random_Float(-400, 400);
  float vy = engine->Random_Float(-400, 400);
  // Only a starting value: entering Serve draws a new velocity before the puck moves.
  puck->SetVelocity(vx, vy);

  leftPlayer = new Player(1);
  rightPlayer = new Player(2);

  leftPaddle = new Paddle(33, 300, resources->GetSprite("paddle"));
  leftPaddle->SetOwner(leftPlayer);
  rightPaddle = new Paddle(767, 300, resources->GetSprite("paddle"));
  rightPaddle->SetOwner(rightPlayer);

  popupFont = resources->GetFont("Eurostile");
  textFont = resources->GetFont("Planet_Kosmos");

  dialogGui = new hgeGUI();
  dialogGui->SetNavMode(HGEGUI_LEFTRIGHT | HGEGUI_CYCLED);
  // The ids 1 and 2 are what UpdateDialog compares with dialogChoice: 1 replays, 2 leaves the
  // match.
  dialogGui->AddCtrl(new MenuButton(1, textFont, 390 - textFont->GetStringWidth("Yes") / 2, 325, "Yes"));
  dialogGui->AddCtrl(new MenuButton(2, textFont, 410 + textFont->GetStringWidth("No") / 2, 325, "No"));

  particles = new hgeParticleManager();

  explodeRed = resources->GetParticleSystem("Explode_Red");
  explodeGreen = resources->GetParticleSystem("Explode_Green");
  explodeBlue = resources->GetParticleSystem("Explode_Blue");
  for (hgeParticleSystem* system : {explodeRed, explodeGreen, explodeBlue}) {
    // Changes the resource's own settings, which every later SpawnPS of these systems reads, so
    // once is enough.
    system->info.fSizeStart = 1.0f;
    system->info.fSizeEnd = 0.2f;
  }

  music = resources->GetStream("bgMusic_Pong");
}

// Drops only the engine reference; the match's objects are deleted in Exit, which has to run
// before this.
MatchState::~MatchState() { engine->Release(); }

// Starts a match from zero. UpdateDialog calls it again for "Play Again" on the same object, so
// whatever must not carry over from the last match has to be reset here rather than in the
// constructor.
void MatchState::Enter() {
  phaseTime = 0.0f;
  musicPitch = 1.0f;
  paddleDamping = 0.97f;
  leftPopupValue = 0;
  rightPopupValue = 0;
  dialogChoice = 0;
  highScoreSlot = -1;
  paused = false;
  // Cleared along with the fresh reading of the keys below. Were it left true, entering Serve
  // would swap the new keys and reverse the controls.
  controlsSwapped = false;

  for (Player* player : {leftPlayer, rightPlayer}) {
    player->SetGoals(0);
    player->SetScore(0);
  }

  handle = "Tavorin";

  upKey = StateManager::Instance().GetUpKey();
  downKey = StateManager::Instance().GetDownKey();

  // On a replay the last match's stream may still be playing, and a second one would sound over
  // it.
  if (engine->Channel_IsPlaying(musicChannel)) engine->Channel_Stop(musicChannel);
  // The channel must be known before SetPhase(Serve), which sets its pitch.
  musicChannel = engine->Stream_Play(music, true, 75);

  LoadBestTable(engine, bestNames, bestPoints);

  SetPhase(MatchPhase::Serve);
}

// The list owns its artifacts, so clearing it right after the deletes leaves no stale pointers,
// and calling this on an empty list does nothing. During a rally it is reached through ScoreGoal,
// after UpdatePlay has finished walking the list.
void MatchState::DeleteArtifacts() {
  for (Artifact* artifact : artifacts) delete artifact;
  artifacts.clear();
}

// The phase is stored first, so UpdatePlay can tell after a goal that the rally is over and skip
// the speed-up. Call it once per change: each call replays the phase's sound and restarts its
// banner or dialog.
void MatchState::SetPhase(MatchPhase p) {
  phase = p;
  switch (p) {
    case MatchPhase::Serve: {
      phaseTime = 0.0f;
      musicPitch = 1.0f;
      leftPopupValue = 0;
      rightPopupValue = 0;
      leftPopupColor = hgeColorRGB(0xFFF33FFF);
      rightPopupColor = hgeColorRGB(0xFFF33FFF);
      engine->Channel_SetPitch(musicChannel, musicPitch);
      engine->Effect_PlayEx(resources->GetEffect("Begin"), 12, 0, 1.0f, false);
      // Width 0 hides the banner; wipeIn widens it from here.
      startBanner->SetTextureRect(0, 158, 0, 47, true);
      puck->SetPosition(400, 300);
      float vy = engine->Random_Float(-400, 400);
      float vx = engine->Random_Float(-200, 200);
      // With vx drawn from -200 to 200, a nonzero draw always leaves at 200 to one side, while vy
      // may be anything from 200 to 400 up or down.
      puck->SetVelocity(ServeComponent(vx), ServeComponent(vy));
      // The same x as the lunge's home position in UpdatePlay; change them together.
      leftPaddle->SetPosition(33, 300);
      leftPaddle->SetVelocity(0, 0);
      rightPaddle->SetPosition(767, 300);
      rightPaddle->SetVelocity(0, 0);
      // A Blue artifact's swap lasts until the next serve. Keys and flag change together, so the
      // flag always tells whether they are exchanged.
      if (controlsSwapped) {
        std::swap(upKey, downKey);
        controlsSwapped = false;
      }
      break;
    }
    case MatchPhase::Play:
      // Drops the half second counted while the banner held, so the first speed-up comes a full 3
      // seconds into the rally.
      phaseTime = 0.0f;
      break;
    case MatchPhase::PointScored:
      phaseTime = 0.0f;
      particles->KillAll();
      scoreBanner->SetTextureRect(0, 119, 0, 34, true);
      DeleteArtifacts();
      engine->Effect_PlayEx(resources->GetEffect("Score"), 12, 0, 1.0f, false);
      break;
    case MatchPhase::MatchLost:
    case MatchPhase::MatchWon:
      // Resets the dialog before it opens, so that a replayed match does not meet the previous
      // choice, and puts the focus on "Yes".
      dialogGui->Reset();
      dialogGui->SetFocus(1);
      dialogGui->Enter();
      // Needed here as well as in PointScored, since the winning goal skips that phase.
      DeleteArtifacts();
      if (p == MatchPhase::MatchLost)
        engine->Effect_PlayEx(resources->GetEffect("Disappointed"), 50, 0, 1.0f, false);
      else
        engine->Effect_Play(resources->GetEffect("Cheer"));
      break;
    case MatchPhase::HandleEntry:
      engine->Effect_Play(resources->GetEffect("Gasp"));
      break;
  }
}

bool MatchState::Update(float dt) {
  // Stops everything timed, including artifacts, particles and the speed-up clock, while drawing
  // and key events go on.
  if (paused) return false;
  // The banner wipes in from its left edge, then holds for half a second.
  auto wipeIn = [&](hgeSprite* banner, float limit, float speed, MatchPhase next) {
    float x = 0, y = 0, w = 0, h = 0;
    // The banner's own texture width holds the progress of the wipe, so no separate counter is
    // kept.
    banner->GetTextureRect(&x, &y, &w, &h);
    if (w < limit)
      banner->SetTextureRect(x, y, w + speed * dt, h, true);
    else
      phaseTime += dt;
    // The clock runs only once the banner is full, and the next phase restarts it.
    if (phaseTime >= 0.5f) SetPhase(next);
  };
  switch (phase) {
    case MatchPhase::Serve:
      // 148 pixels at 259 a second take about 0.57 s, so with the hold a serve lasts about 1.07 s.
      wipeIn(startBanner, 148.0f, 259.0f, MatchPhase::Play);
      break;
    case MatchPhase::Play:
      UpdatePlay(dt);
      break;
    case MatchPhase::PointScored:
      wipeIn(scoreBanner, 276.0f, 414.0f, MatchPhase::Serve);
      break;
    case MatchPhase::MatchLost:
    case MatchPhase::MatchWon:
      UpdateDialog(dt);
      break;
    // Nothing advances by time here; typed keys reach EditHandle, and Enter moves the match on.
    case MatchPhase::HandleEntry:
      break;
  }
  return false;
}

void MatchState::Render() {
  RenderBackground();
  switch (phase) {
    case MatchPhase::Serve:
      RenderField();
      startBanner->Render(400, 300);
      break;
    case MatchPhase::Play:
      RenderField();
      break;
    case MatchPhase::PointScored:
      RenderField();
      scoreBanner->Render(400, 300);
      break;
    case MatchPhase::MatchLost:
    case MatchPhase::MatchWon:
      RenderDialog();
      break;
    case MatchPhase::HandleEntry:
      RenderHandleEntry();
      break;
  }
  // Drawn last so the bands cover whatever reaches past the rails, with the goal marks on top in
  // every phase.
  RenderWalls();
}

void MatchState::SpawnExplosion(const hgeParticleSystem* coloured, float x, float y) {
  // SpawnPS gives null when the manager has no free slot, hence the check before the bursts are
  // updated.
  hgeParticleSystem* bursts[] = {particles->SpawnPS(&coloured->info, x, y),
                                 particles->SpawnPS(&resources->GetParticleSystem("Explode")->info, x, y)};
  // While paused nothing updates the explosions, and a burst that has not
  // been updated has no particles yet: emit its first ones now. They start
  // where the burst was spawned and stay there until play resumes.
  if (paused)
    for (hgeParticleSystem* burst : bursts)
      if (burst != nullptr) burst->Update(kPausedBurstStep);
}

// Handle entry takes every event for itself, and outside Play the rest are ignored. A paused rally
// is still in Play, so the pause key can resume it.
void MatchState::HandleEvent(const hgeInputEvent* event) {
  if (phase == MatchPhase::HandleEntry) {
    EditHandle(event);
    return;
  }
  if (phase != MatchPhase::Play) return;

  const bool keyDown = event->type == INPUT_KEYDOWN;
  const bool keyUp = event->type == INPUT_KEYUP;
  const bool fresh = keyDown && (event->flags & HGEINP_REPEAT) == 0;

  // Repeats are left out, or holding the key would flip the pause on and off.
  if (event->key == HGEK_PAUSE && fresh) paused = !paused;

  // Repeats count here, so a key still held when a rally begins or the controls swap takes effect
  // at its next repeat.
  if (event->key == upKey && keyDown) {
    leftPaddle->SetVelocity(0, -350);
    leftPaddle->SetDriven(true);
  } else if (event->key == downKey && keyDown) {
    leftPaddle->SetVelocity(0, 350);
    leftPaddle->SetDriven(true);
  } else if ((event->key == upKey || event->key == downKey) && keyUp) {
    // The velocity is kept: an undriven paddle glides on from 350 and slows by damping.
    leftPaddle->SetDriven(false);
  }

  // UpdatePlay clears lungeArmed when the return half ends, so a lunge cannot be restarted midway.
  // Setting the time to 0 instead of -1 starts the outward half.
  if (event->key == HGEK_RIGHT && !lungeArmed) {
    lungeOutTime = 0.0f;
    lungeArmed = true;
  }

  if (fresh) {
    if (event->key == HGEK_R) SpawnExplosion(explodeRed, 400, 300);
    if (event->key == HGEK_G) SpawnExplosion(explodeGreen, 400, 300);
    if (event->key == HGEK_B) SpawnExplosion(explodeBlue, 400, 300);
  }
}

// Frees what the constructor and the rallies allocated. Sprites, fonts, particle systems and music
// belong to the resource manager and go with it, so their pointers must not be used afterwards.
// The owned pointers become null, which makes a second call harmless.
void MatchState::Exit() {
  delete puck;
  delete leftPaddle;
  delete rightPaddle;
  delete leftPlayer;
  delete rightPlayer;
  delete dialogGui;
  delete blockSprite;
  delete backgroundTile;
  delete resources;
  delete particles;
  puck = nullptr;
  leftPaddle = rightPaddle = nullptr;
  leftPlayer = rightPlayer = nullptr;
  dialogGui = nullptr;
  blockSprite = backgroundTile = nullptr;
  resources = nullptr;
  particles = nullptr;
  DeleteArtifacts();
}
