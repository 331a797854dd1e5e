// hgeParticleManager: fire-and-forget particle systems, dropped once they
// have stopped and their last particle has died.
#include "hgeparticle.h"

#include <algorithm>

hgeParticleManager::hgeParticleManager() = default;
hgeParticleManager::~hgeParticleManager() = default;

void hgeParticleManager::Update(float dt) {
  for (auto& ps : systems) ps->Update(dt);
  // Runs after the updates, so a system whose last particle dies in this step goes at once. Age -2
  // alone is not enough: a stopped system stays until its remaining particles have died. Dropping
  // it destroys it, so a pointer from SpawnPS ends here.
  std::erase_if(systems, [](const std::unique_ptr<hgeParticleSystem>& ps) {
    return ps->GetAge() == -2.0f && ps->GetParticlesAlive() == 0;
  });
}

void hgeParticleManager::Render() {
  for (auto& ps : systems) ps->Render();
}

hgeParticleSystem* hgeParticleManager::SpawnPS(const hgeParticleSystemInfo* psi, float x, float y) {
  if (psi == nullptr || systems.size() >= size_t(kMaxSystems)) return nullptr;
  auto ps = std::make_unique<hgeParticleSystem>(psi);
  // FireAt stops the system before moving it, so its previous location jumps along and no trail is
  // drawn from the old place.
  ps->FireAt(x, y);
  ps->Transpose(tX, tY);
  systems.push_back(std::move(ps));
  return systems.back().get();
}

bool hgeParticleManager::IsPSAlive(const hgeParticleSystem* ps) const {
  // Compares addresses without dereferencing ps, so asking about a system already dropped is
  // allowed.
  return std::any_of(systems.begin(), systems.end(), [ps](const auto& s) { return s.get() == ps; });
}

void hgeParticleManager::Transpose(float x, float y) {
  tX = x;
  tY = y;
  for (auto& ps : systems) ps->Transpose(x, y);
}

void hgeParticleManager::KillPS(hgeParticleSystem* ps) {
  std::erase_if(systems, [ps](const auto& s) { return s.get() == ps; });
}

void hgeParticleManager::KillAll() { systems.clear(); }
