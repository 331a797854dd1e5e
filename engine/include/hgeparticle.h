// Particle systems: an emitter with a settings record, and a manager of
// fire-and-forget copies.
#pragma once

#include <memory>
#include <vector>

#include "hge.h"
#include "hgecolor.h"
#include "hgerect.h"

class hgeSprite;

struct hgeParticleSystemInfo {
  hgeSprite* sprite = nullptr;  // particle sprite (borrowed)
  int nEmission = 0;            // particles per second
  float fLifetime = -1.0f;      // seconds the system emits; -1 endless

  float fParticleLifeMin = 1.0f, fParticleLifeMax = 1.0f;

  float fDirection = 0.0f;  // radians, 0 = up
  float fSpread = 0.0f;     // radians
  bool bRelative = false;   // direction relative to the system's motion

  float fSpeedMin = 0.0f, fSpeedMax = 0.0f;
  float fGravityMin = 0.0f, fGravityMax = 0.0f;
  float fRadialAccelMin = 0.0f, fRadialAccelMax = 0.0f;
  float fTangentialAccelMin = 0.0f, fTangentialAccelMax = 0.0f;

  float fSizeStart = 1.0f, fSizeEnd = 1.0f, fSizeVar = 0.0f;
  float fSpinStart = 0.0f, fSpinEnd = 0.0f, fSpinVar = 0.0f;

  hgeColorRGB colColorStart{1, 1, 1, 1};
  hgeColorRGB colColorEnd{1, 1, 1, 0};
  float fColorVar = 0.0f, fAlphaVar = 0.0f;

  int blend = BLEND_COLORMUL | BLEND_ALPHAADD;  // additive unless set otherwise
};

struct hgeParticle {
  float x, y;
  float vx, vy;
  float gravity, radialAccel, tangentialAccel;
  float spin, spinDelta;
  float size, sizeDelta;
  hgeColorRGB color, colorDelta;
  float age, terminalAge;
};

class hgeParticleSystem {
 public:
  enum { kMaxParticles = 500 };

  explicit hgeParticleSystem(const hgeParticleSystemInfo* psi);
  hgeParticleSystem(const hgeParticleSystem& other);
  hgeParticleSystem& operator=(const hgeParticleSystem& other);
  ~hgeParticleSystem();

  hgeParticleSystemInfo info;

  void Render();
  void FireAt(float x, float y);
  void Fire();
  void Stop(bool bKillParticles = false);
  void Update(float dt);
  void MoveTo(float x, float y, bool bMoveParticles = false);
  void Transpose(float x, float y) { fTx = x; fTy = y; }
  void TrackBoundingBox(bool bTrack) { bUpdateBoundingBox = bTrack; }

  int GetParticlesAlive() const { return int(particles.size()); }
  float GetAge() const { return fAge; }  // seconds since Fire; -1 endless; -2 stopped (particles may live on)
  void GetPosition(float* x, float* y) const { *x = location[0]; *y = location[1]; }
  void GetTransposition(float* x, float* y) const { *x = fTx; *y = fTy; }
  // The box round the particles alive after the last Update (when tracked).
  hgeRect* GetBoundingBox(hgeRect* rect) const { *rect = boundingBox; return rect; }

 private:
  HGE* hge;
  float fAge = -2.0f;
  float fEmissionResidue = 0.0f;
  float prevLocation[2] = {0, 0};
  float location[2] = {0, 0};
  float fTx = 0, fTy = 0;
  std::vector<hgeParticle> particles;
  bool bUpdateBoundingBox = false;
  hgeRect boundingBox;
};

class hgeParticleManager {
 public:
  enum { kMaxSystems = 100 };

  hgeParticleManager();
  ~hgeParticleManager();
  hgeParticleManager(const hgeParticleManager&) = delete;
  hgeParticleManager& operator=(const hgeParticleManager&) = delete;

  void Update(float dt);
  void Render();

  // Starts a copy of the settings firing at (x, y); null while kMaxSystems exist.
  hgeParticleSystem* SpawnPS(const hgeParticleSystemInfo* psi, float x, float y);
  bool IsPSAlive(const hgeParticleSystem* ps) const;
  void Transpose(float x, float y);
  void KillPS(hgeParticleSystem* ps);
  void KillAll();
  int GetCount() const { return int(systems.size()); }

 private:
  std::vector<std::unique_ptr<hgeParticleSystem>> systems;
  float tX = 0, tY = 0;
};
