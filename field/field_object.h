// The puck and the paddles (sprite-drawn objects that move on the field) and
// one side's tally.
#pragma once

#include <cstdint>
#include <utility>

#include "hgerect.h"
#include "hgesprite.h"

// One side's tally: points and goals of the current match.
class Player {
 public:
  explicit Player(std::int32_t number);
  virtual ~Player() = default;

  std::int32_t GetScore() const { return score; }
  void SetScore(std::int32_t value) { score = value; }
  std::int32_t GetGoals() const { return goals; }
  void SetGoals(std::int32_t value) { goals = value; }
  std::int32_t GetNumber() const { return number; }

  std::int32_t score = 0;
  std::int32_t goals = 0;
  std::int32_t number = 0;  // 1: the human on the left, 2: the computer on the right
};

// A sprite with a position, a velocity and a driven flag. The sprite is
// borrowed from a resource manager and never freed here.
class FieldObject {
 public:
  FieldObject(float x, float y, hgeSprite* sprite);
  virtual ~FieldObject() = default;

  // True when the two bounding boxes overlap (touching edges do not).
  virtual bool Collide(const FieldObject& other);

  void Move(float dt);
  void MoveBy(float dx, float dy);
  std::pair<float, float> GetPosition() const { return {x, y}; }
  void SetPosition(float newX, float newY) { x = newX; y = newY; }
  std::pair<float, float> GetVelocity() const { return {vx, vy}; }
  void SetVelocity(float newVx, float newVy) { vx = newVx; vy = newVy; }
  float GetWidth() const;
  float GetHeight() const;
  hgeRect GetBoundingBox() const;
  // Draws at the position rounded down to whole pixels.
  void Render();
  void SetDriven(bool value) { driven = value; }
  bool IsDriven() const { return driven; }

  hgeSprite* sprite;
  float x, y;
  float vx = 0.0f, vy = 0.0f;
  bool driven = false;
};

// A paddle: a field object whose hits credit points to its owner.
class Paddle : public FieldObject {
 public:
  Paddle(float x, float y, hgeSprite* sprite);
  ~Paddle() override = default;

  void SetOwner(Player* player) { owner = player; }
  Player* GetOwner() const { return owner; }

  // On overlap adds |trunc(puck vx) * 10| to the owner's score.
  bool Collide(const FieldObject& puck) override;

  // As Collide, and also a hit (credited the same way) when the puck's box
  // met the paddle's at any moment of this frame's motion: the puck going
  // straight from puckFrom to where it is now while the paddle went
  // straight from paddleFrom to where it is now. So a fast puck in a long
  // frame cannot pass through the paddle, and a puck that clips a corner
  // in mid-step is struck as it would be in many short frames. Only a puck
  // heading for the paddle can be struck this way, not one leaving it.
  bool CollideAlong(const FieldObject& puck, std::pair<float, float> puckFrom,
                    std::pair<float, float> paddleFrom);

  Player* owner = nullptr;

 private:
  bool Crossed(const FieldObject& puck, std::pair<float, float> puckFrom, std::pair<float, float> paddleFrom) const;
  void Credit(const FieldObject& puck);
};

// True when a box that moved straight by (dx, dy) to `moving`, as seen
// from `still`, overlapped `still` (strictly) at some moment of the step.
bool SweptOverlap(const hgeRect& moving, float dx, float dy, const hgeRect& still);

// The points a hit at this horizontal speed is worth: |trunc(vx) * 10|.
std::int32_t HitPoints(float vx);
