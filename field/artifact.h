// A drifting particle cloud with a looping ambient sound that follows its
// position. The puck bursting it changes the rally (the play update decides
// how).
#pragma once

#include <utility>

#include "hge.h"
#include "hgeparticle.h"
#include "hgerect.h"
#include "hgeresource.h"

class FieldObject;

enum class ArtifactKind : int { Red = 0, Green = 1, Blue = 2 };

class Artifact {
 public:
  // settings: the particle system whose settings the artifact's own emitter
  // copies; it is not used afterwards.
  Artifact(ArtifactKind kind, float x, float y, float vx, float vy, const hgeParticleSystem* settings);
  virtual ~Artifact();
  Artifact(const Artifact&) = delete;
  Artifact& operator=(const Artifact&) = delete;

  // Runs the cloud, moves its emitter by the velocity and lets the sound follow.
  void Update(float dt);
  void Render();
  std::pair<float, float> GetPosition() const;
  ArtifactKind GetKind() const { return kind; }
  // The box round the particles alive after the last Update.
  hgeRect GetBoundingBox() const;
  bool Collide(const FieldObject& object) const;

  // pan = trunc(x) / 8 from the emitter's location.
  void UpdatePan();
  // volume = trunc(y) / 3, folded above 100 (200 - v).
  void UpdateVolume();

  // The two rules, for a position.
  static int PanFor(float x);
  static int VolumeFor(float y);

  HGE* engine;
  hgeResourceManager* resources;
  hgeParticleSystem* emitter;
  float vx, vy;
  HCHANNEL ambientChannel = 0;
  int pan = 0;
  int volume = 0;
  ArtifactKind kind;
};
