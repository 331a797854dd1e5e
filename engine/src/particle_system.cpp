// hgeParticleSystem: an emitter that spawns particles from its settings and
// moves, ages and draws them.
//
// Angles: 0 points up, growing clockwise (screen y grows downwards). With
// bRelative the direction is measured from the system's own direction of
// motion since the last Update. Spin is an angular speed: a particle is
// drawn turned by spin * age. The tracked bounding box holds every live
// particle's sprite box (the sprite's box round its hot spot, scaled by the
// particle's size; rotation ignored), or the centres when there is no sprite.
#include "hgeparticle.h"

#include <algorithm>
#include <cmath>

#include "hgesprite.h"

namespace {

float Lerp(float a, float b, float t) { return a + (b - a) * t; }

}  // namespace

hgeParticleSystem::hgeParticleSystem(const hgeParticleSystemInfo* psi) : hge(hgeCreate(HGE_VERSION)) {
  if (psi != nullptr) info = *psi;
  particles.reserve(64);
}

hgeParticleSystem::hgeParticleSystem(const hgeParticleSystem& other)
    : info(other.info),
      hge(hgeCreate(HGE_VERSION)),
      fAge(other.fAge),
      fEmissionResidue(other.fEmissionResidue),
      fTx(other.fTx),
      fTy(other.fTy),
      particles(other.particles),
      bUpdateBoundingBox(other.bUpdateBoundingBox),
      boundingBox(other.boundingBox) {
  std::copy(std::begin(other.prevLocation), std::end(other.prevLocation), prevLocation);
  std::copy(std::begin(other.location), std::end(other.location), location);
}

hgeParticleSystem& hgeParticleSystem::operator=(const hgeParticleSystem& other) {
  if (this != &other) {
    info = other.info;
    fAge = other.fAge;
    fEmissionResidue = other.fEmissionResidue;
    std::copy(std::begin(other.prevLocation), std::end(other.prevLocation), prevLocation);
    std::copy(std::begin(other.location), std::end(other.location), location);
    fTx = other.fTx;
    fTy = other.fTy;
    particles = other.particles;
    bUpdateBoundingBox = other.bUpdateBoundingBox;
    boundingBox = other.boundingBox;
  }
  return *this;
}

hgeParticleSystem::~hgeParticleSystem() {
  if (hge != nullptr) hge->Release();
}

void hgeParticleSystem::Fire() {
  fAge = info.fLifetime < 0.0f ? -1.0f : 0.0f;
  fEmissionResidue = 0.0f;
}

void hgeParticleSystem::FireAt(float x, float y) {
  Stop();
  MoveTo(x, y);
  Fire();
}

void hgeParticleSystem::Stop(bool bKillParticles) {
  fAge = -2.0f;
  if (bKillParticles) {
    particles.clear();
    boundingBox.Clear();
  }
}

void hgeParticleSystem::MoveTo(float x, float y, bool bMoveParticles) {
  if (bMoveParticles) {
    const float dx = x - location[0];
    const float dy = y - location[1];
    for (hgeParticle& p : particles) {
      p.x += dx;
      p.y += dy;
    }
    prevLocation[0] += dx;
    prevLocation[1] += dy;
  } else if (fAge == -2.0f) {
    // A stopped system starts afresh at the new place, with no trail.
    prevLocation[0] = x;
    prevLocation[1] = y;
  }
  location[0] = x;
  location[1] = y;
}

void hgeParticleSystem::Update(float dt) {
  auto rnd = [this](float a, float b) {
    if (a == b) return a;
    return hge->Random_Float(std::min(a, b), std::max(a, b));
  };

  // Time the emitter runs this frame: all of dt, or the part of it before
  // the lifetime runs out.
  float emitTime = 0.0f;
  if (fAge == -1.0f) {
    emitTime = dt;
  } else if (fAge >= 0.0f) {
    const float end = fAge + dt;
    emitTime = std::max(0.0f, std::min(dt, info.fLifetime - fAge));
    fAge = end >= info.fLifetime ? -2.0f : end;
  }

  // Existing particles.
  for (size_t i = 0; i < particles.size();) {
    hgeParticle& p = particles[i];
    p.age += dt;
    if (p.age >= p.terminalAge) {
      p = particles.back();
      particles.pop_back();
      continue;
    }
    float rx = p.x - location[0];
    float ry = p.y - location[1];
    const float len = std::sqrt(rx * rx + ry * ry);
    if (len > 0.0f) {
      rx /= len;
      ry /= len;
    } else {
      rx = ry = 0.0f;
    }
    const float ax = rx * p.radialAccel - ry * p.tangentialAccel;
    const float ay = ry * p.radialAccel + rx * p.tangentialAccel + p.gravity;
    p.vx += ax * dt;
    p.vy += ay * dt;
    p.x += p.vx * dt;
    p.y += p.vy * dt;
    p.spin += p.spinDelta * dt;
    p.size += p.sizeDelta * dt;
    p.color += p.colorDelta * dt;
    ++i;
  }

  // New particles, spread along the path the emitter moved since the last
  // Update.
  if (emitTime > 0.0f && info.nEmission > 0) {
    const float wanted = float(info.nEmission) * emitTime + fEmissionResidue;
    // No more than there is room for: that bounds the work of a frame, and
    // keeps the conversion in range whatever the rate and the time step.
    const int room = kMaxParticles - int(particles.size());
    int count = !(wanted > 0.0f) ? 0 : wanted >= float(room) ? room : int(wanted);
    fEmissionResidue = std::isfinite(wanted) ? wanted - std::floor(wanted) : 0.0f;
    const float mx = location[0] - prevLocation[0];
    const float my = location[1] - prevLocation[1];
    const float motionAngle = (mx != 0.0f || my != 0.0f) ? std::atan2(mx, -my) : 0.0f;
    for (; count > 0; --count) {
      hgeParticle p{};
      p.terminalAge = rnd(info.fParticleLifeMin, info.fParticleLifeMax);
      if (!(p.terminalAge > 0.0f)) continue;  // a particle with no life is never seen
      const float t = rnd(0.0f, 1.0f);
      p.x = Lerp(prevLocation[0], location[0], t);
      p.y = Lerp(prevLocation[1], location[1], t);
      float angle = info.fDirection - info.fSpread / 2.0f + rnd(0.0f, info.fSpread);
      if (info.bRelative) angle += motionAngle;
      const float speed = rnd(info.fSpeedMin, info.fSpeedMax);
      p.vx = std::sin(angle) * speed;
      p.vy = -std::cos(angle) * speed;
      p.gravity = rnd(info.fGravityMin, info.fGravityMax);
      p.radialAccel = rnd(info.fRadialAccelMin, info.fRadialAccelMax);
      p.tangentialAccel = rnd(info.fTangentialAccelMin, info.fTangentialAccelMax);

      p.size = rnd(info.fSizeStart, Lerp(info.fSizeStart, info.fSizeEnd, info.fSizeVar));
      p.sizeDelta = (info.fSizeEnd - p.size) / p.terminalAge;
      p.spin = rnd(info.fSpinStart, Lerp(info.fSpinStart, info.fSpinEnd, info.fSpinVar));
      p.spinDelta = (info.fSpinEnd - p.spin) / p.terminalAge;

      const hgeColorRGB& c0 = info.colColorStart;
      const hgeColorRGB& c1 = info.colColorEnd;
      p.color.r = rnd(c0.r, Lerp(c0.r, c1.r, info.fColorVar));
      p.color.g = rnd(c0.g, Lerp(c0.g, c1.g, info.fColorVar));
      p.color.b = rnd(c0.b, Lerp(c0.b, c1.b, info.fColorVar));
      p.color.a = rnd(c0.a, Lerp(c0.a, c1.a, info.fAlphaVar));
      p.colorDelta = (c1 - p.color) * (1.0f / p.terminalAge);
      particles.push_back(p);
    }
  }
  prevLocation[0] = location[0];
  prevLocation[1] = location[1];

  if (bUpdateBoundingBox) {
    boundingBox.Clear();
    float hx = 0, hy = 0, w = 0, h = 0;
    if (info.sprite != nullptr) {
      info.sprite->GetHotSpot(&hx, &hy);
      w = info.sprite->GetWidth();
      h = info.sprite->GetHeight();
    }
    for (const hgeParticle& p : particles) {
      const float s = std::fabs(p.size);
      boundingBox.Encapsulate(p.x - hx * s, p.y - hy * s);
      boundingBox.Encapsulate(p.x + (w - hx) * s, p.y + (h - hy) * s);
    }
  }
}

void hgeParticleSystem::Render() {
  hgeSprite* sprite = info.sprite;
  if (sprite == nullptr || particles.empty()) return;
  // The sprite is shared: give it back its colour and blending afterwards.
  const DWORD savedColor[4] = {sprite->GetColor(0), sprite->GetColor(1), sprite->GetColor(2), sprite->GetColor(3)};
  const int savedBlend = sprite->GetBlendMode();
  sprite->SetBlendMode(info.blend);
  for (const hgeParticle& p : particles) {
    hgeColorRGB c = p.color;
    c.Clamp();
    sprite->SetColor(c.GetHWColor());
    sprite->RenderEx(p.x + fTx, p.y + fTy, p.spin * p.age, p.size);
  }
  for (int i = 0; i < 4; ++i) sprite->SetColor(savedColor[i], i);
  sprite->SetBlendMode(savedBlend);
}
