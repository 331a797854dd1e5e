// Named resources read from a resource script. Several managers on the same
// script share the parsed script and the decoded files; each manager owns
// the objects it hands out.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "hge.h"

class hgeSprite;
class hgeFont;
class hgeParticleSystem;
struct ResourceScript;  // engine-internal parsed script

class hgeResourceManager {
 public:
  explicit hgeResourceManager(const char* scriptname = nullptr);
  ~hgeResourceManager();
  hgeResourceManager(const hgeResourceManager&) = delete;
  hgeResourceManager& operator=(const hgeResourceManager&) = delete;

  // Replaces the script (freeing everything loaded from the old one).
  void ChangeScript(const char* scriptname = nullptr);
  // Loads every resource of the group now (0: all groups).
  bool Precache(int groupid = 0);
  // Frees the loaded resources of the group (0: all groups).
  void Purge(int groupid = 0);

  // The script's resource (loaded on first use), else a file of that name,
  // else 0.
  HTEXTURE GetTexture(const char* name, int resgroup = 0);
  HEFFECT GetEffect(const char* name, int resgroup = 0);
  HSTREAM GetStream(const char* name, int resgroup = 0);
  // The script's object, owned by this manager, or null.
  hgeSprite* GetSprite(const char* name);
  hgeFont* GetFont(const char* name);
  hgeParticleSystem* GetParticleSystem(const char* name);

  // True when the script defines a resource of that kind and name.
  bool Has(const char* kind, const char* name) const;

 private:
  struct Loaded;
  HGE* hge;
  std::shared_ptr<const ResourceScript> script;
  std::unique_ptr<Loaded> loaded;
};
