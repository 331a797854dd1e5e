#include "field/field_object.h"

#include <cmath>
#include <cstdlib>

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

bool Paddle::Collide(const FieldObject& puck) {
  if (!FieldObject::Collide(puck)) return false;
  // The incoming speed counts: the caller answers the hit only afterwards.
  owner->SetScore(owner->GetScore() + HitPoints(puck.GetVelocity().first));
  return true;
}

std::int32_t HitPoints(float vx) { return std::abs(static_cast<std::int32_t>(vx) * 10); }
