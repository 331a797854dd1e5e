#include "field/field_object.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

Player::Player(std::int32_t number_) : number(number_) {}

FieldObject::FieldObject(float x_, float y_, hgeSprite* sprite_) : sprite(sprite_), x(x_), y(y_) {}

bool FieldObject::Collide(const FieldObject& other) {
  hgeRect mine = GetBoundingBox();
  hgeRect theirs = other.GetBoundingBox();
  return mine.Intersect(&theirs);
}

void FieldObject::Move(float dt) {
  x += vx * dt;
  y += vy * dt;
}

void FieldObject::MoveBy(float dx, float dy) {
  x += dx;
  y += dy;
}

float FieldObject::GetWidth() const { return sprite->GetWidth(); }

float FieldObject::GetHeight() const { return sprite->GetHeight(); }

hgeRect FieldObject::GetBoundingBox() const {
  hgeRect box;
  sprite->GetBoundingBox(x, y, &box);
  return box;
}

void FieldObject::Render() { sprite->Render(std::floor(x), std::floor(y)); }

Paddle::Paddle(float x_, float y_, hgeSprite* sprite_) : FieldObject(x_, y_, sprite_) {}

namespace {

// Narrows [enter, leave) to the part where u * d lies strictly between lo
// and hi; false once nothing is left.
bool Narrow(float d, float lo, float hi, float& enter, float& leave) {
  if (d == 0.0f) return lo < 0.0f && 0.0f < hi;
  float a = lo / d, b = hi / d;
  if (a > b) std::swap(a, b);
  enter = std::max(enter, a);
  leave = std::min(leave, b);
  return enter < leave;
}

}  // namespace

bool Paddle::Collide(const FieldObject& puck) {
  if (!FieldObject::Collide(puck)) return false;
  Credit(puck);
  return true;
}

bool Paddle::CollideAlong(const FieldObject& puck, std::pair<float, float> puckFrom,
                          std::pair<float, float> paddleFrom) {
  if (FieldObject::Collide(puck) || Crossed(puck, puckFrom, paddleFrom)) {
    Credit(puck);
    return true;
  }
  return false;
}

bool Paddle::Crossed(const FieldObject& puck, std::pair<float, float> puckFrom,
                     std::pair<float, float> paddleFrom) const {
  // The puck's step as seen from the paddle.
  const float dx = (puck.GetPosition().first - puckFrom.first) - (GetPosition().first - paddleFrom.first);
  const float dy = (puck.GetPosition().second - puckFrom.second) - (GetPosition().second - paddleFrom.second);
  // Only a puck heading for the paddle can strike it; one leaving it (just
  // struck, the paddle lunging after it) cannot.
  if ((paddleFrom.first - puckFrom.first) * dx <= 0.0f) return false;
  return SweptOverlap(puck.GetBoundingBox(), dx, dy, GetBoundingBox());
}

bool SweptOverlap(const hgeRect& moving, float dx, float dy, const hgeRect& still) {
  // u of the way back along the step (u in [0, 1]) the boxes overlap while
  // u * d lies strictly inside these bounds on each axis.
  float enter = 0.0f, leave = 1.0f;
  return Narrow(dx, moving.x1 - still.x2, moving.x2 - still.x1, enter, leave) &&
         Narrow(dy, moving.y1 - still.y2, moving.y2 - still.y1, enter, leave);
}

void Paddle::Credit(const FieldObject& puck) {
  // The incoming speed counts: the caller answers the hit only afterwards.
  owner->SetScore(owner->GetScore() + HitPoints(puck.GetVelocity().first));
}

std::int32_t HitPoints(float vx) { return std::abs(static_cast<std::int32_t>(vx) * 10); }
