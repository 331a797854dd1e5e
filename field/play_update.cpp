// The rally: one frame of the play phase.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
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

// The damping rule's feel: `paddleDamping` a frame at this many frames a
// second, applied as the same curve in time at every frame rate. At 400 a
// released paddle glides 350 / (400 ln(1 / 0.97)) = 28.7 px: about what the
// Linux build gives at its own rate under Xvfb and llvmpipe (measured here:
// 392 frames a second on a quiet machine, a median frame of 2.9 ms at a load
// of 8), and well under half a paddle (48 px), so the computer's paddle, let
// go once the puck's crossing lies within its span, comes to rest with the
// crossing still inside the span.
constexpr double kDampingRate = 400.0;

// An undriven paddle's vertical speed over a frame: it falls continuously as
// damping^(kDampingRate * t) until it reaches the floor, and keeps the floor's
// speed from then on. distance: how far it goes in dt; speed: its speed after.
struct Glide {
  float distance;
  float speed;
};

// decay: the speed's decay rate per second, kDampingRate * ln(1 / damping).
Glide GlideOf(float vy, float dt, double decay) {
  if (std::fabs(vy) <= kDampingFloor || !(decay > 0.0)) return {vy * dt, vy};
  const double v = vy, fall = std::exp(-decay * dt), end = v * fall;
  if (std::fabs(end) >= kDampingFloor) return {static_cast<float>(v * (1.0 - fall) / decay), static_cast<float>(end)};
  // Down to the floor within this frame: the floor's speed for the rest of it.
  const double floor = vy > 0 ? kDampingFloor : -kDampingFloor;
  const double toFloor = std::log(v / floor) / decay;
  return {static_cast<float>((v - floor) / decay + floor * (dt - toFloor)), static_cast<float>(floor)};
}

// Moves a paddle over dt: a driven one at its velocity, an undriven one along
// its glide, whose end speed it returns for the damping step (none for a
// driven paddle: one that a hit lets go after this move starts to slow from
// the next frame on).
std::optional<float> MovePaddle(Paddle* paddle, float dt, double decay) {
  if (paddle->IsDriven()) {
    paddle->Move(dt);
    return std::nullopt;
  }
  auto [vx, vy] = paddle->GetVelocity();
  const Glide glide = GlideOf(vy, dt, decay);
  paddle->MoveBy(vx * dt, glide.distance);
  return glide.speed;
}

void Damp(Paddle* paddle, std::optional<float> speed) {
  if (speed) paddle->SetVelocity(paddle->GetVelocity().first, *speed);
}

// True when the puck's step from `from` took its box through the cloud's box:
// a fast puck in a long frame cannot jump a cloud.
bool PassedThrough(const Artifact& artifact, const FieldObject& puck, std::pair<float, float> from) {
  const hgeRect cloud = artifact.GetBoundingBox();
  if (cloud.IsClean()) return false;  // no particle alive
  auto [x, y] = puck.GetPosition();
  return SweptOverlap(puck.GetBoundingBox(), x - from.first, y - from.second, cloud);
}

// One side's paddle and hit popup, and how the sides differ at a hit.
struct Side {
  Paddle* paddle;
  float away;  // +1: the struck puck leaves to the right (the left paddle); -1: to the left
  int& popupValue;
  float& popupX;
  float& popupY;
  hgeColorRGB& popupColor;
  bool lungeBonus;      // the left paddle's lunge adds speed to its hits
  bool coastsAfterHit;  // the computer's paddle is let go when it strikes
};

Side LeftSide(MatchState& m) {
  return {m.leftPaddle, 1.0f, m.leftPopupValue, m.leftPopupX, m.leftPopupY, m.leftPopupColor, true, false};
}

Side RightSide(MatchState& m) {
  return {m.rightPaddle, -1.0f, m.rightPopupValue, m.rightPopupX, m.rightPopupY, m.rightPopupColor, false, true};
}

// A paddle hit, also when the puck met the paddle in mid-step (CollideAlong
// credits the paddle's owner): the puck goes back from the paddle's face at
// its incoming speed, with the popup where it struck.
void StrikeBack(MatchState& m, const Side& side, std::pair<float, float> puckFrom,
                std::pair<float, float> paddleFrom) {
  FieldObject* puck = m.puck;
  auto [pvx, pvy] = puck->GetVelocity();
  if (!side.paddle->CollideAlong(*puck, puckFrom, paddleFrom)) return;
  side.popupValue = HitPoints(pvx);
  const float px = side.paddle->GetPosition().first + side.away * (side.paddle->GetWidth() / 2 + puck->GetWidth() / 2);
  puck->SetPosition(px, puck->GetPosition().second);
  float nvx = -pvx;
  m.engine->Effect_Play(m.resources->GetEffect("Impact_Paddle"));
  if (side.lungeBonus && lungeOutTime != -1.0f) nvx = nvx > 0 ? nvx + kLungeBonus : nvx - kLungeBonus;
  puck->SetVelocity(nvx, pvy);
  if (side.coastsAfterHit) side.paddle->SetDriven(false);
  side.popupX = px - side.away * puck->GetWidth() / 2;
  side.popupY = puck->GetPosition().second;
  side.popupColor = hgeColorRGB(kPopupHitColor);
}

// A goal for scorer: the next serve, or the end of the match once it has
// four; the human's win adds its bonus before the score meets the table.
void ScoreGoal(MatchState& m, Player* scorer) {
  const bool human = scorer == m.leftPlayer;
  scorer->SetGoals(scorer->GetGoals() + 1);
  if (scorer->GetGoals() < MatchState::kGoalsToWin) {
    m.SetPhase(MatchPhase::PointScored);
    return;
  }
  if (human) m.leftPlayer->SetScore(m.leftPlayer->GetScore() + kWinBonus);
  if (RankPoints(m.leftPlayer->GetScore(), m.bestPoints, m.highScoreSlot))
    m.SetPhase(MatchPhase::HandleEntry);
  else
    m.SetPhase(human ? MatchPhase::MatchWon : MatchPhase::MatchLost);
}

}  // namespace

void MatchState::UpdatePlay(float dt) {
  phaseTime += dt;

  SteerComputerPaddle();

  const std::pair<float, float> puckFrom = puck->GetPosition();
  const std::pair<float, float> leftFrom = leftPaddle->GetPosition();
  const std::pair<float, float> rightFrom = rightPaddle->GetPosition();
  puck->Move(dt);
  const double decay = -kDampingRate * std::log(static_cast<double>(paddleDamping));
  const std::optional<float> leftGlide = MovePaddle(leftPaddle, dt, decay);
  const std::optional<float> rightGlide = MovePaddle(rightPaddle, dt, decay);

  FadeHitPopups(dt);

  // Artifacts: a hit (the puck's box meeting the cloud's after its update, or
  // at any moment of the puck's step) ends the scan for this frame; one that
  // left the field goes and the scan goes on with the next.
  for (std::size_t i = 0; i < artifacts.size();) {
    Artifact* artifact = artifacts[i];
    artifact->Update(dt);
    auto [ax, ay] = artifact->GetPosition();
    if (artifact->Collide(*puck) || PassedThrough(*artifact, *puck, puckFrom)) {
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

  // Paddle hits, left then right; then the goals.
  StrikeBack(*this, LeftSide(*this), puckFrom, leftFrom);
  StrikeBack(*this, RightSide(*this), puckFrom, rightFrom);

  // Goals: exactly on the left line counts; the right line must be passed.
  {
    float lw = leftPaddle->GetWidth(), rw = rightPaddle->GetWidth(), pw = puck->GetWidth();
    float px = puck->GetPosition().first;
    if (px <= kLeftGoalBase + lw / 2 - pw)
      ScoreGoal(*this, rightPlayer);
    else if (px > kRightGoalBase - rw / 2 + pw)
      ScoreGoal(*this, leftPlayer);
  }

  // Speed-up, and now and then a new artifact; not once a goal has ended the
  // rally, so that nothing is released into a dialog or the next serve.
  if (phase == MatchPhase::Play && phaseTime >= kSpeedUpPeriod) {
    auto [pvx, pvy] = puck->GetVelocity();
    puck->SetVelocity(pvx >= 0 ? pvx + kSpeedUp : pvx - kSpeedUp, pvy);
    // The period's clock keeps what this frame ran past 3 s, so that the
    // speed-ups keep time at every frame rate.
    phaseTime -= kSpeedUpPeriod;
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

  // Lunge: out for 0.11 s (pushing up to x 49), then back for 0.11 s (down to
  // x 33): the paddle stops at each end whatever the frame's step.
  if (lungeOutTime != -1.0f) {
    lungeOutTime += dt;
    if (lungeOutTime >= kLungeHalf) {
      lungeOutTime = -1.0f;
      lungeBackTime = 0.0f;
    } else if (auto [x, y] = leftPaddle->GetPosition(); x < kLungeReachX) {
      leftPaddle->SetPosition(std::min(x + kLungeSpeed * dt, kLungeReachX), y);
    }
  }
  if (lungeBackTime != -1.0f) {
    lungeBackTime += dt;
    if (lungeBackTime >= kLungeHalf) {
      lungeBackTime = -1.0f;
      leftPaddle->SetPosition(kLeftHomeX, leftPaddle->GetPosition().second);
      lungeArmed = false;
    } else if (auto [x, y] = leftPaddle->GetPosition(); x > kLeftHomeX) {
      leftPaddle->SetPosition(std::max(x - kLungeSpeed * dt, kLeftHomeX), y);
    }
  }

  // Damping: each paddle that moved undriven takes its glide's end speed.
  Damp(leftPaddle, leftGlide);
  Damp(rightPaddle, rightGlide);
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
