// The playing screen: the human's paddle on the left against the computer's
// on the right, first to four goals, with its end-of-match dialog and the
// handle entry for a new best score.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "field/artifact.h"
#include "field/field_object.h"
#include "hge.h"
#include "hgecolor.h"
#include "hgefont.h"
#include "hgegui.h"
#include "hgeparticle.h"
#include "hgeresource.h"
#include "hgesprite.h"
#include "shell/game_state.h"

enum class MatchPhase : int {
  Serve = 1,
  Play = 2,
  PointScored = 3,
  MatchLost = 4,
  MatchWon = 5,
  HandleEntry = 6,
};

class MatchState : public GameState {
 public:
  // The goals that win a match.
  static constexpr int kGoalsToWin = 4;

  MatchState();
  ~MatchState() override;
  MatchState(const MatchState&) = delete;
  MatchState& operator=(const MatchState&) = delete;

  // Checks that the resource script holds every sprite, font and particle
  // system a match needs. Returns "" when it does, else the message to
  // show, e.g.
  // Missing resource: sprite "puck1"
  // A texture, sound or stream that neither the script nor a file of that
  // name gives is only logged: the match goes on without it.
  static std::string FindMissingResource();

  // A drawn serve component: below 200 in magnitude (but not 0) it becomes
  // 200 with its sign.
  static float ServeComponent(float drawn);

  void Enter() override;
  void Exit() override;
  bool Update(float dt) override;
  void Render() override;
  void HandleEvent(const hgeInputEvent* event) override;

  // Stores the phase and runs its entry actions.
  void SetPhase(MatchPhase p);

  // The rally (field/play_update.cpp).
  void UpdatePlay(float dt);
  void SteerComputerPaddle();
  void FadeHitPopups(float dt);

  // Drawing (match/match_render.cpp).
  void RenderBackground();
  void RenderField();
  void RenderWalls();

  // End of match (match/match_dialog.cpp).
  void UpdateDialog(float dt);
  void RenderDialog();
  void RenderHandleEntry();
  void EditHandle(const hgeInputEvent* event);
  void RenderPanel();

  // Owned: created by the constructor, deleted by Exit.
  hgeResourceManager* resources = nullptr;
  hgeParticleManager* particles = nullptr;
  hgeSprite* blockSprite = nullptr;
  hgeSprite* backgroundTile = nullptr;
  hgeGUI* dialogGui = nullptr;
  Player* leftPlayer = nullptr;
  Player* rightPlayer = nullptr;
  FieldObject* puck = nullptr;
  Paddle* leftPaddle = nullptr;
  Paddle* rightPaddle = nullptr;
  std::vector<Artifact*> artifacts;  // oldest first

  // Borrowed from resources.
  hgeSprite* scoreBanner = nullptr;
  hgeSprite* startBanner = nullptr;
  hgeSprite* leftGoalMarker = nullptr;
  hgeSprite* rightGoalMarker = nullptr;
  hgeFont* popupFont = nullptr;
  hgeFont* textFont = nullptr;
  hgeParticleSystem* explodeRed = nullptr;
  hgeParticleSystem* explodeGreen = nullptr;
  hgeParticleSystem* explodeBlue = nullptr;
  HSTREAM music = 0;

  HGE* engine = nullptr;
  HCHANNEL musicChannel = 0;
  MatchPhase phase = MatchPhase::Serve;
  float phaseTime = 0.0f;
  float musicPitch = 1.0f;
  float paddleDamping = 0.97f;
  float aiGap = 0.0f, aiTime = 0.0f, aiTargetY = 0.0f;
  bool paused = false;
  int upKey = 0, downKey = 0;
  bool controlsSwapped = false;
  int leftPopupValue = 0, rightPopupValue = 0;
  float leftPopupX = 0.0f, leftPopupY = 0.0f, rightPopupX = 0.0f, rightPopupY = 0.0f;
  hgeColorRGB leftPopupColor, rightPopupColor;
  int dialogChoice = 0;
  int highScoreSlot = -1;
  std::string handle;
  std::int32_t bestPoints[3] = {0, 0, 0};
  std::string bestNames[3];

 private:
  void DeleteArtifacts();
  void SpawnExplosion(const hgeParticleSystem* coloured, float x, float y);
};
