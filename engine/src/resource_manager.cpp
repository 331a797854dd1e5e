// hgeResourceManager: hands out the resources a script names, loading each
// on first use. The parsed script and the textures are shared between all
// managers; sprites, fonts, particle systems and sound handles belong to one.
//
// A sprite whose texture did not load still exists (drawn as a flat colour
// with texture 0), a font whose file did not load still exists (it draws
// nothing), a particle system whose sprite is missing still exists (it draws
// nothing): the script's objects are always there, the failures are logged.
#include "hgeresource.h"

#include <functional>
#include <set>
#include <utility>

#include "hgefont.h"
#include "hgeparticle.h"
#include "hgesprite.h"
#include "resource_script.h"

namespace {

// Textures shared between managers: loaded once per path, freed when the
// last holder lets go. Each loaded texture entry and each sprite holds one.
struct SharedTexture {
  HTEXTURE tex = 0;
  int users = 0;
};
std::map<std::string, SharedTexture>& SharedTextures() {
  static std::map<std::string, SharedTexture> textures;
  return textures;
}

// One hold on a shared texture; empty when the load failed.
class TextureHold {
 public:
  TextureHold() = default;
  TextureHold(HGE* engine, const std::string& file) {
    SharedTexture& s = SharedTextures()[file];
    if (s.users == 0) {
      s.tex = engine->Texture_Load(file.c_str());
      if (s.tex == 0) {
        SharedTextures().erase(file);
        zorva::LogOnce(engine, "cannot load texture: " + file);
        return;
      }
    }
    ++s.users;
    hge = engine;
    path = file;
    tex = s.tex;
  }
  TextureHold(TextureHold&& other) noexcept { *this = std::move(other); }
  TextureHold& operator=(TextureHold&& other) noexcept {
    if (this != &other) {
      Release();
      hge = std::exchange(other.hge, nullptr);
      path = std::move(other.path);
      tex = std::exchange(other.tex, 0);
    }
    return *this;
  }
  ~TextureHold() { Release(); }
  // A second hold on the same texture.
  TextureHold Share() const { return tex != 0 ? TextureHold(hge, path) : TextureHold(); }
  HTEXTURE Get() const { return tex; }

 private:
  void Release() {
    if (tex == 0) return;
    auto& all = SharedTextures();
    if (auto it = all.find(path); it != all.end() && --it->second.users <= 0) {
      hge->Texture_Free(it->second.tex);
      all.erase(it);
    }
    tex = 0;
  }
  HGE* hge = nullptr;
  std::string path;
  HTEXTURE tex = 0;
};

bool InGroup(int group, int wanted) { return wanted == 0 || group == wanted; }

}  // namespace

struct hgeResourceManager::Loaded {
  struct Texture {
    TextureHold hold;
    int group = 0;
  };
  struct Sound {
    std::uint32_t handle = 0;  // 0 when the load failed
    int group = 0;
  };
  template <typename T>
  struct Object {
    std::unique_ptr<T> object;
    int group = 0;
  };
  // A sprite keeps its texture, and a particle system its sprite, for as
  // long as it lives: purging the group of the one used frees nothing the
  // user still draws with.
  struct Sprite {
    std::shared_ptr<hgeSprite> object;
    int group = 0;
    TextureHold texture;
  };
  struct Particle {
    std::unique_ptr<hgeParticleSystem> object;
    int group = 0;
    std::shared_ptr<hgeSprite> sprite;
  };
  std::map<std::string, Texture> textures;
  std::map<std::string, Sound> effects;
  std::map<std::string, Sound> streams;
  std::map<std::string, Sprite> sprites;
  std::map<std::string, Object<hgeFont>> fonts;
  std::map<std::string, Particle> particles;

  // The texture's entry: the loaded one, else the script's file, else a file
  // of that name.
  // (Its parameters are named apart from hgeResourceManager's own members.)
  Texture& LoadTexture(HGE* engine, const ResourceScript* from, const char* name, int resgroup);
};

hgeResourceManager::hgeResourceManager(const char* scriptname)
    : hge(hgeCreate(HGE_VERSION)), loaded(std::make_unique<Loaded>()) {
  ChangeScript(scriptname);
}

hgeResourceManager::~hgeResourceManager() {
  Purge(0);
  hge->Release();
}

void hgeResourceManager::ChangeScript(const char* scriptname) {
  Purge(0);
  script.reset();
  if (scriptname != nullptr && *scriptname != '\0') {
    script = zorva::LoadScript(hge, hge->Resource_MakePath(scriptname));
  }
}

void hgeResourceManager::Purge(int groupid) {
  Loaded& l = *loaded;
  std::erase_if(l.particles, [groupid](const auto& e) { return InGroup(e.second.group, groupid); });
  std::erase_if(l.sprites, [groupid](const auto& e) { return InGroup(e.second.group, groupid); });
  std::erase_if(l.fonts, [groupid](const auto& e) { return InGroup(e.second.group, groupid); });
  std::erase_if(l.effects, [this, groupid](const auto& e) {
    if (!InGroup(e.second.group, groupid)) return false;
    if (e.second.handle != 0) hge->Effect_Free(e.second.handle);
    return true;
  });
  std::erase_if(l.streams, [this, groupid](const auto& e) {
    if (!InGroup(e.second.group, groupid)) return false;
    if (e.second.handle != 0) hge->Stream_Free(e.second.handle);
    return true;
  });
  std::erase_if(l.textures, [groupid](const auto& e) { return InGroup(e.second.group, groupid); });
}

bool hgeResourceManager::Has(const char* kind, const char* name) const {
  return script != nullptr && kind != nullptr && name != nullptr && script->Has(kind, name);
}

HTEXTURE hgeResourceManager::GetTexture(const char* name, int resgroup) {
  if (name == nullptr) return 0;
  return loaded->LoadTexture(hge, script.get(), name, resgroup).hold.Get();
}

hgeResourceManager::Loaded::Texture& hgeResourceManager::Loaded::LoadTexture(HGE* engine, const ResourceScript* from,
                                                                             const char* name, int resgroup) {
  if (auto it = textures.find(name); it != textures.end()) return it->second;

  std::string file = name;  // not in the script: a file of that name
  int group = resgroup;
  if (from != nullptr) {
    if (auto it = from->textures.find(name); it != from->textures.end()) {
      file = it->second.filename;
      group = it->second.group;
    }
  }
  Loaded::Texture t;
  t.group = group;
  const std::string path = engine->Resource_MakePath(file.c_str());
  if (!zorva::FileExists(path)) {
    zorva::LogOnce(engine, "file not found: " + path);
  } else {
    t.hold = TextureHold(engine, path);
  }
  // A failure is remembered too: no file access on the next call.
  return textures[name] = std::move(t);
}

namespace {

// Effects and streams: one handle per manager (the audio side shares the
// decoded data).
std::uint32_t LoadSound(HGE* hge, const std::string& path, bool stream) {
  if (!zorva::FileExists(path)) {
    zorva::LogOnce(hge, "file not found: " + path);
    return 0;
  }
  const std::uint32_t h = stream ? hge->Stream_Load(path.c_str()) : hge->Effect_Load(path.c_str());
  // With the sound off every load gives 0; the engine has said so once.
  if (h == 0 && hge->System_GetState(HGE_USESOUND)) {
    zorva::LogOnce(hge, std::string(stream ? "cannot load stream: " : "cannot load sound: ") + path);
  }
  return h;
}

// Effects and streams alike: the loaded handle, else the script's file,
// else a file of that name, loaded once per manager.
template <class LoadedMap, class DefMap>
std::uint32_t FindOrLoadSound(HGE* hge, LoadedMap& loaded, const DefMap* defs, const char* name, int resgroup,
                              bool stream) {
  if (name == nullptr) return 0;
  if (auto it = loaded.find(name); it != loaded.end()) return it->second.handle;
  std::string file = name;
  typename LoadedMap::mapped_type s;
  s.group = resgroup;
  if (defs != nullptr) {
    if (auto it = defs->find(name); it != defs->end()) {
      file = it->second.filename;
      s.group = it->second.group;
    }
  }
  s.handle = LoadSound(hge, hge->Resource_MakePath(file.c_str()), stream);
  loaded[name] = s;
  return s.handle;
}

}  // namespace

HEFFECT hgeResourceManager::GetEffect(const char* name, int resgroup) {
  return FindOrLoadSound(hge, loaded->effects, script ? &script->sounds : nullptr, name, resgroup, false);
}

HSTREAM hgeResourceManager::GetStream(const char* name, int resgroup) {
  return FindOrLoadSound(hge, loaded->streams, script ? &script->streams : nullptr, name, resgroup, true);
}

hgeSprite* hgeResourceManager::GetSprite(const char* name) {
  if (name == nullptr || script == nullptr) return nullptr;
  Loaded& l = *loaded;
  if (auto it = l.sprites.find(name); it != l.sprites.end()) return it->second.object.get();
  auto def = script->sprites.find(name);
  if (def == script->sprites.end()) return nullptr;
  const ResourceScript::SpriteDef& d = def->second;

  TextureHold texture = l.LoadTexture(hge, script.get(), d.texture.c_str(), d.group).hold.Share();
  const HTEXTURE tex = texture.Get();
  if (tex == 0) {
    zorva::LogOnce(hge, script->file + ":" + std::to_string(d.line) + ": Sprite " + d.name + ": texture '" +
                            d.texture + "' did not load; drawn as a flat colour");
  }
  float x = 0, y = 0, w = 0, h = 0;
  if (d.hasRect) {
    x = d.rect[0];
    y = d.rect[1];
    w = d.rect[2];
    h = d.rect[3];
  } else if (tex != 0) {
    w = float(hge->Texture_GetWidth(tex));
    h = float(hge->Texture_GetHeight(tex));
  }
  auto sprite = std::make_shared<hgeSprite>(tex, x, y, w, h);
  sprite->SetHotSpot(d.hotX, d.hotY);
  sprite->SetColor(d.color);
  sprite->SetBlendMode(d.blend);
  l.sprites[name] = {sprite, d.group, std::move(texture)};
  return sprite.get();
}

hgeFont* hgeResourceManager::GetFont(const char* name) {
  if (name == nullptr || script == nullptr) return nullptr;
  Loaded& l = *loaded;
  if (auto it = l.fonts.find(name); it != l.fonts.end()) return it->second.object.get();
  auto def = script->fonts.find(name);
  if (def == script->fonts.end()) return nullptr;
  const ResourceScript::FontDef& d = def->second;
  auto font = std::make_unique<hgeFont>(d.filename.c_str(), d.size);
  font->SetColor(d.color);
  font->SetTracking(d.tracking);
  hgeFont* result = font.get();
  l.fonts[name] = {std::move(font), d.group};
  return result;
}

hgeParticleSystem* hgeResourceManager::GetParticleSystem(const char* name) {
  if (name == nullptr || script == nullptr) return nullptr;
  Loaded& l = *loaded;
  if (auto it = l.particles.find(name); it != l.particles.end()) return it->second.object.get();
  auto def = script->particles.find(name);
  if (def == script->particles.end()) return nullptr;
  const ResourceScript::ParticleDef& d = def->second;
  hgeParticleSystemInfo info = d.info;
  info.sprite = GetSprite(d.sprite.c_str());  // null: logged when the script was read
  std::shared_ptr<hgeSprite> sprite;
  if (info.sprite != nullptr) sprite = l.sprites.at(d.sprite).object;
  auto ps = std::make_unique<hgeParticleSystem>(&info);
  hgeParticleSystem* result = ps.get();
  l.particles[name] = {std::move(ps), d.group, std::move(sprite)};
  return result;
}

bool hgeResourceManager::Precache(int groupid) {
  if (script == nullptr) return false;
  bool ok = true;
  for (const auto& [name, d] : script->textures) {
    if (InGroup(d.group, groupid)) ok = GetTexture(name.c_str()) != 0 && ok;
  }
  for (const auto& [name, d] : script->sprites) {
    if (InGroup(d.group, groupid)) ok = GetSprite(name.c_str())->GetTexture() != 0 && ok;
  }
  for (const auto& [name, d] : script->fonts) {
    if (InGroup(d.group, groupid)) ok = GetFont(name.c_str())->IsValid() && ok;
  }
  for (const auto& [name, d] : script->sounds) {
    if (InGroup(d.group, groupid)) ok = GetEffect(name.c_str()) != 0 && ok;
  }
  for (const auto& [name, d] : script->streams) {
    if (InGroup(d.group, groupid)) ok = GetStream(name.c_str()) != 0 && ok;
  }
  for (const auto& [name, d] : script->particles) {
    if (InGroup(d.group, groupid)) ok = GetParticleSystem(name.c_str())->info.sprite != nullptr && ok;
  }
  return ok;
}
