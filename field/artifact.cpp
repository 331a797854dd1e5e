/*
 * Ties a particle emitter and a looping sound to one moving point. The emitter holds the position
 * and there is no second copy, so Update moves it first and then works out pan and volume from
 * where it now stands.
 */
#include "field/artifact.h"

#include "field/field_object.h"
#include "shell/game_files.h"

Artifact::Artifact(ArtifactKind kind_, float x, float y, float vx_, float vy_,
                   const hgeParticleSystem* settings)
    : engine(hgeCreate(HGE_VERSION)),
      resources(new hgeResourceManager(kResourceScript)),
      emitter(new hgeParticleSystem(&settings->info)),
      vx(vx_),
      vy(vy_),
      kind(kind_) {
  emitter->MoveTo(x, y, false);
  // GetBoundingBox, and with it Collide, depends on this tracking.
  emitter->TrackBoundingBox(true);
  emitter->Fire();
  ambientChannel = engine->Effect_PlayEx(resources->GetEffect("Artifact_Ambient"), VolumeFor(y), PanFor(x),
                                         1.0f, true);
  UpdatePan();
  UpdateVolume();
}

Artifact::~Artifact() {
  // The sound loops and would not end by itself, so it is stopped here, while the engine is still
  // held.
  engine->Channel_Stop(ambientChannel);
  delete emitter;
  delete resources;
  engine->Release();
}

void Artifact::Update(float dt) {
  emitter->Update(dt);
  float px = 0.0f, py = 0.0f;
  emitter->GetPosition(&px, &py);
  // False leaves the particles already out where they are, so the cloud trails behind its emitter.
  emitter->MoveTo(px + vx * dt, py + vy * dt, false);
  UpdatePan();
  UpdateVolume();
}

void Artifact::Render() { emitter->Render(); }

std::pair<float, float> Artifact::GetPosition() const {
  float px = 0.0f, py = 0.0f;
  emitter->GetPosition(&px, &py);
  return {px, py};
}

hgeRect Artifact::GetBoundingBox() const {
  hgeRect box;
  emitter->GetBoundingBox(&box);
  return box;
}

bool Artifact::Collide(const FieldObject& object) const {
  hgeRect mine = GetBoundingBox();
  hgeRect theirs = object.GetBoundingBox();
  return mine.Intersect(&theirs);
}

int Artifact::PanFor(float x) { return static_cast<int>(x) / 8; }

// Loudest in the middle: y = 300 gives 100, y = 450 gives 150 and folds to 50, y = 600 gives 0.
int Artifact::VolumeFor(float y) {
  int v = static_cast<int>(y) / 3;
  if (v > 100) v = 200 - v;
  return v;
}

void Artifact::UpdatePan() {
  pan = PanFor(GetPosition().first);
  engine->Channel_SetPanning(ambientChannel, pan);
}

void Artifact::UpdateVolume() {
  volume = VolumeFor(GetPosition().second);
  engine->Channel_SetVolume(ambientChannel, volume);
}
