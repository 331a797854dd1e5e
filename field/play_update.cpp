// The rally: one frame of the play phase.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "field/lunge.h"
#include "match/match_state.h"
#include "scores/best_table.h"

float lungeOutTime = -1.0f;
float lungeBackTime = -1.0f;
bool lungeArmed = false;

namespace {

constexpr float kPuckTop = 66.0f, kPuckBottom = 534.0f;
constexpr float kRailTop = 50.0f, kRailBottom = 550.0f;
constexpr float kLeftGoalBase = 45.0f, kRightGoalBase = 755.0f;
constexpr std::int32_t kWinBonus = 20000;
constexpr float kSpeedUpPeriod = 3.0f;
constexpr float kSpeedUp = 50.0f;
constexpr float kPitchStep = 0.015f;
constexpr float kLungeBonus = 100.0f;
constexpr float kRedFactor = 0.75f, kGreenFactor = 1.25f;
constexpr float kLungeHalf = 0.11f;
constexpr float kLungeSpeed = 200.0f;
constexpr float kLeftHomeX = 33.0f, kLungeReachX = 49.0f;
constexpr float kDampingFloor = 0.1f;
constexpr float kComputerReactsFromX = 400.0f;
constexpr float kSteerSpeed = 350.0f;
constexpr DWORD kPopupHitColor = 0xFF00FF0A;
constexpr DWORD kPopupFadePerSecond = 0x3F000000;

void ClampToRails(Paddle* paddle) {
  float h = paddle->GetHeight();
  auto [x, y] = paddle->GetPosition();
  if (y <= kRailTop + h / 2)
    paddle->SetPosition(x, kRailTop + h / 2);
  else if (y >= kRailBottom - h / 2)
    paddle->SetPosition(x, kRailBottom - h / 2);
}

void Damp(Paddle* paddle, float damping) {
  auto [vx, vy] = paddle->GetVelocity();
  if (!paddle->IsDriven() && std::fabs(vy) > kDampingFloor) paddle->SetVelocity(vx, vy * damping);
}

}  // namespace

void MatchState::UpdatePlay(float dt) {
  phaseTime += dt;

  SteerComputerPaddle();

  const std::pair<float, float> puckFrom = puck->GetPosition();
  puck->Move(dt);
  leftPaddle->Move(dt);
  rightPaddle->Move(dt);

  FadeHitPopups(dt);

  // Artifacts: a hit ends the scan for this frame; one that left the field
  // goes and the scan goes on with the next.
  for (std::size_t i = 0; i < artifacts.size();) {
    Artifact* artifact = artifacts[i];
    artifact->Update(dt);
    auto [ax, ay] = artifact->GetPosition();
    if (artifact->Collide(*puck)) {
      particles->SpawnPS(&resources->GetParticleSystem("Explode")->info, ax, ay);
      auto [pvx, pvy] = puck->GetVelocity();
      switch (artifact->GetKind()) {
        case ArtifactKind::Red:
          particles->SpawnPS(&explodeRed->info, ax, ay);
          puck->SetVelocity(pvx * kRedFactor, pvy * kRedFactor);
          break;
        case ArtifactKind::Green:
          particles->SpawnPS(&explodeGreen->info, ax, ay);
          puck->SetVelocity(pvx * kGreenFactor, pvy * kGreenFactor);
          break;
        case ArtifactKind::Blue:
          particles->SpawnPS(&explodeBlue->info, ax, ay);
          controlsSwapped = !controlsSwapped;
          std::swap(upKey, downKey);
          break;
      }
      delete artifact;
      artifacts.erase(artifacts.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
    if (ay > 600.0f || ay < 0.0f) {
      delete artifact;
      artifacts.erase(artifacts.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    ++i;
  }

  particles->Update(dt);

  // Rails.
  {
    auto [px, py] = puck->GetPosition();
    auto [pvx, pvy] = puck->GetVelocity();
    if (py <= kPuckTop) {
      puck->SetPosition(px, kPuckTop);
      puck->SetVelocity(pvx, -pvy);
      engine->Effect_Play(resources->GetEffect("Impact_Boundary"));
    } else if (py >= kPuckBottom) {
      puck->SetPosition(px, kPuckBottom);
      puck->SetVelocity(pvx, -pvy);
      engine->Effect_Play(resources->GetEffect("Impact_Boundary"));
    }
  }

  ClampToRails(leftPaddle);
  ClampToRails(rightPaddle);

  // Left paddle hit, also when the puck's step this frame passed through the
  // paddle (CollideAlong credits the left player).
  {
    auto [pvx, pvy] = puck->GetVelocity();
    if (leftPaddle->CollideAlong(*puck, puckFrom)) {
      leftPopupValue = HitPoints(pvx);
      float px = leftPaddle->GetPosition().first + leftPaddle->GetWidth() / 2 + puck->GetWidth() / 2;
      puck->SetPosition(px, puck->GetPosition().second);
      float nvx = -pvx;
      engine->Effect_Play(resources->GetEffect("Impact_Paddle"));
      if (lungeOutTime != -1.0f) nvx = nvx > 0 ? nvx + kLungeBonus : nvx - kLungeBonus;
      puck->SetVelocity(nvx, pvy);
      leftPopupX = px - puck->GetWidth() / 2;
      leftPopupY = puck->GetPosition().second;
      leftPopupColor = hgeColorRGB(kPopupHitColor);
    }
  }

  // Right paddle hit, the same way (crediting the right player); no lunge bonus.
  {
    auto [pvx, pvy] = puck->GetVelocity();
    if (rightPaddle->CollideAlong(*puck, puckFrom)) {
      rightPopupValue = HitPoints(pvx);
      float px = rightPaddle->GetPosition().first - rightPaddle->GetWidth() / 2 - puck->GetWidth() / 2;
      puck->SetPosition(px, puck->GetPosition().second);
      puck->SetVelocity(-pvx, pvy);
      engine->Effect_Play(resources->GetEffect("Impact_Paddle"));
      rightPaddle->SetDriven(false);
      rightPopupX = px + puck->GetWidth() / 2;
      rightPopupY = puck->GetPosition().second;
      rightPopupColor = hgeColorRGB(kPopupHitColor);
    }
  }

  // Goals: exactly on the left line counts; the right line must be passed.
  {
    float lw = leftPaddle->GetWidth(), rw = rightPaddle->GetWidth(), pw = puck->GetWidth();
    float px = puck->GetPosition().first;
    if (px <= kLeftGoalBase + lw / 2 - pw) {
      rightPlayer->SetGoals(rightPlayer->GetGoals() + 1);
      if (rightPlayer->GetGoals() < kGoalsToWin)
        SetPhase(MatchPhase::PointScored);
      else if (RankPoints(leftPlayer->GetScore(), bestPoints, highScoreSlot))
        SetPhase(MatchPhase::HandleEntry);
      else
        SetPhase(MatchPhase::MatchLost);
    } else if (px > kRightGoalBase - rw / 2 + pw) {
      leftPlayer->SetGoals(leftPlayer->GetGoals() + 1);
      if (leftPlayer->GetGoals() < kGoalsToWin) {
        SetPhase(MatchPhase::PointScored);
      } else {
        leftPlayer->SetScore(leftPlayer->GetScore() + kWinBonus);
        if (RankPoints(leftPlayer->GetScore(), bestPoints, highScoreSlot))
          SetPhase(MatchPhase::HandleEntry);
        else
          SetPhase(MatchPhase::MatchWon);
      }
    }
  }

  // Speed-up, and now and then a new artifact; not once a goal has ended the
  // rally, so that nothing is released into a dialog or the next serve.
  if (phase == MatchPhase::Play && phaseTime >= kSpeedUpPeriod) {
    auto [pvx, pvy] = puck->GetVelocity();
    puck->SetVelocity(pvx >= 0 ? pvx + kSpeedUp : pvx - kSpeedUp, pvy);
    phaseTime = 0.0f;
    musicPitch -= kPitchStep;
    engine->Channel_SetPitch(musicChannel, musicPitch);
    if (engine->Random_Int(1, 100) >= 50) {
      int t = engine->Random_Int(1, 100);
      ArtifactKind kind = t <= 45 ? ArtifactKind::Green : (t <= 90 ? ArtifactKind::Red : ArtifactKind::Blue);
      float ax = 0.0f, ay = 0.0f, avy = 0.0f;
      if (engine->Random_Int(1, 2) == 1) {
        avy = engine->Random_Float(30, 60);
        ax = engine->Random_Float(200, 600);
        ay = 10.0f;
      } else {
        avy = engine->Random_Float(-60, -30);
        ax = engine->Random_Float(200, 600);
        ay = 600.0f;
      }
      artifacts.push_back(new Artifact(kind, ax, ay, 0.0f, avy, resources->GetParticleSystem("Artifact1")));
    }
  }

  // Lunge: out for 0.11 s (pushing while short of x 49), then back for 0.11 s.
  if (lungeOutTime != -1.0f) {
    lungeOutTime += dt;
    if (lungeOutTime >= kLungeHalf) {
      lungeOutTime = -1.0f;
      lungeBackTime = 0.0f;
    } else if (leftPaddle->GetPosition().first < kLungeReachX) {
      leftPaddle->MoveBy(kLungeSpeed * dt, 0);
    }
  }
  if (lungeBackTime != -1.0f) {
    lungeBackTime += dt;
    if (lungeBackTime >= kLungeHalf) {
      lungeBackTime = -1.0f;
      leftPaddle->SetPosition(kLeftHomeX, leftPaddle->GetPosition().second);
      lungeArmed = false;
    } else if (leftPaddle->GetPosition().first > kLeftHomeX) {
      leftPaddle->MoveBy(-kLungeSpeed * dt, 0);
    }
  }

  // Damping, once per frame whatever the frame's length.
  Damp(leftPaddle, paddleDamping);
  Damp(rightPaddle, paddleDamping);
}

void MatchState::SteerComputerPaddle() {
  auto [px, py] = puck->GetPosition();
  auto [pvx, pvy] = puck->GetVelocity();
  if (px < kComputerReactsFromX || pvx <= 0) return;

  aiGap = (rightPaddle->GetPosition().first - rightPaddle->GetWidth() / 2) - px;
  aiTime = aiGap / pvx;
  aiTargetY = py + pvy * aiTime;

  // One fold of the prediction into the field.
  if (aiTargetY <= kRailTop) {
    if (aiTargetY < 0)
      aiTargetY = kRailTop - aiTargetY;
    else
      aiTargetY = aiTargetY + kRailTop;
  } else if (aiTargetY >= kRailBottom) {
    aiTargetY = kRailBottom - (aiTargetY - kRailBottom);
  }

  float h = rightPaddle->GetHeight();
  float y = rightPaddle->GetPosition().second;
  if (aiTargetY > y + h / 2) {
    rightPaddle->SetVelocity(0, kSteerSpeed);
    rightPaddle->SetDriven(true);
  } else if (aiTargetY < y - h / 2) {
    rightPaddle->SetVelocity(0, -kSteerSpeed);
    rightPaddle->SetDriven(true);
  } else {
    rightPaddle->SetDriven(false);
  }
}

void MatchState::FadeHitPopups(float dt) {
  const hgeColorRGB fade(kPopupFadePerSecond);
  leftPopupColor -= fade * dt;
  leftPopupColor.Clamp();
  if (leftPopupColor.GetHWColor() <= 0x00FFFFFF) {
    leftPopupValue = 0;
    leftPopupColor = hgeColorRGB(0xFFF33FFF);
  }
  rightPopupColor -= fade * dt;
  rightPopupColor.Clamp();
  if (rightPopupColor.GetHWColor() <= 0x00FFFFFF) {
    rightPopupValue = 0;
    rightPopupColor = hgeColorRGB(0xFF00FF0A);
  }
}
