// Fuzzes what a resource script makes of the game: the bytes are the
// script of a data directory whose Info/ also holds the game's real files
// (fonts, pictures, sounds), and every resource it defines is built and
// used on the headless engine: textures and sounds loaded, sprites and
// fonts drawn, particle systems fired, updated and drawn, through a
// manager and through a particle manager; then group 1 is purged and
// what is left is drawn again. Checks: every sprite, font and particle
// system the script defines is handed out (never null), what it does not
// define is null, sizes stay finite, no system outgrows its cap, and after a
// purge every sprite left still has its texture.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "../support/scratch_dir.h"
#include "fuzz_check.h"
#include "hge.h"
#include "hge_headless.h"
#include "hgefont.h"
#include "hgeparticle.h"
#include "hgeresource.h"
#include "hgesprite.h"
#include "resource_script.h"

namespace {

namespace fs = std::filesystem;
HGE* g_hge = nullptr;
std::string g_script;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A data directory of our own: the build's Info/ files linked in, the
  // script written anew for every input.
  std::string tmpl = (fs::temp_directory_path() / "zorva-fuzz-resources-XXXXXX").string();
  if (mkdtemp(tmpl.data()) == nullptr) std::abort();
  static std::string dir = tmpl;
  const fs::path info = fs::path(ZORVA_BUILD_DIR) / "Info";
  fs::create_directories(fs::path(dir) / "Info");
  for (const auto& entry : fs::recursive_directory_iterator(info)) {
    const fs::path rel = fs::relative(entry.path(), info);
    if (entry.is_directory()) fs::create_directories(fs::path(dir) / "Info" / rel);
    else if (rel != "resources.txt" && rel != "Data.txt") zorva_testing::LinkOrCopy(entry.path(), fs::path(dir) / "Info" / rel);
  }
  std::atexit([] {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  });
  g_script = dir + "/Info/resources.txt";
  hgeHeadless::Options options;
  options.dataDir = dir;
  options.writeDir = dir;
  g_hge = hgeHeadless::Create(options);
  if (!g_hge->System_Initiate()) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  {
    std::ofstream out(g_script, std::ios::binary | std::ios::trunc);
    out << text;
  }
  // What the manager must hold: the parse of the same text.
  const ResourceScript script = ResourceScript::Parse(text, g_script);
  g_hge->Gfx_BeginScene(0);
  {
    hgeResourceManager resources("Info\\resources.txt");
    hgeParticleManager particles;
    resources.Precache(0);
    for (const auto& [name, def] : script.textures) resources.GetTexture(name.c_str());
    for (const auto& [name, def] : script.sounds) {
      const HEFFECT e = resources.GetEffect(name.c_str());
      if (e != 0) g_hge->Effect_PlayEx(e, 50, 0, 1.0f, false);
    }
    for (const auto& [name, def] : script.streams) {
      const HSTREAM s = resources.GetStream(name.c_str());
      if (s != 0) g_hge->Channel_Stop(g_hge->Stream_Play(s, true, 50));
    }
    for (const auto& [name, def] : script.sprites) {
      hgeSprite* sprite = resources.GetSprite(name.c_str());
      FUZZ_CHECK_MSG(sprite != nullptr, "Sprite %s defined but not handed out", name.c_str());
      sprite->Render(400.0f, 300.0f);
      sprite->RenderEx(10.0f, 20.0f, 1.0f, 2.0f);
      FUZZ_CHECK(std::isfinite(sprite->GetWidth()) && std::isfinite(sprite->GetHeight()));
    }
    for (const auto& [name, def] : script.fonts) {
      hgeFont* font = resources.GetFont(name.c_str());
      FUZZ_CHECK_MSG(font != nullptr, "Font %s defined but not handed out", name.c_str());
      font->Render(400.0f, 300.0f, HGETEXT_CENTER, "Tavorin 100%");
      FUZZ_CHECK(std::isfinite(font->GetStringWidth("Tavorin")));
    }
    for (const auto& [name, def] : script.particles) {
      hgeParticleSystem* ps = resources.GetParticleSystem(name.c_str());
      FUZZ_CHECK_MSG(ps != nullptr, "Particle %s defined but not handed out", name.c_str());
      ps->TrackBoundingBox(true);
      ps->FireAt(400.0f, 300.0f);
      particles.SpawnPS(&ps->info, 200.0f, 100.0f);
      for (int i = 0; i < 8; ++i) {
        ps->Update(0.05f);
        particles.Update(0.05f);
        FUZZ_CHECK(ps->GetParticlesAlive() <= hgeParticleSystem::kMaxParticles);
      }
      ps->MoveTo(10.0f, 10.0f, true);
      ps->Render();
      particles.Render();
    }
    // Purge group 1, the game's; what is left keeps drawing with what it
    // drew with.
    std::map<hgeSprite*, HTEXTURE> left;
    for (const auto& [name, def] : script.sprites) {
      if (def.group == 1) continue;
      hgeSprite* sprite = resources.GetSprite(name.c_str());
      left[sprite] = sprite->GetTexture();
    }
    std::vector<hgeParticleSystem*> systems;
    for (const auto& [name, def] : script.particles) {
      if (def.group != 1) systems.push_back(resources.GetParticleSystem(name.c_str()));
    }
    resources.Purge(1);
    for (const auto& [sprite, tex] : left) {
      FUZZ_CHECK_MSG(tex == 0 || g_hge->Texture_GetWidth(tex) > 0, "a purge freed a texture a sprite still uses");
      sprite->Render(1.0f, 2.0f);
    }
    for (hgeParticleSystem* ps : systems) {
      ps->Update(0.05f);
      ps->Render();
    }

    // Names the script lacks give null.
    FUZZ_CHECK(script.sprites.count("zz_not_there") != 0 || resources.GetSprite("zz_not_there") == nullptr);
    FUZZ_CHECK(script.fonts.count("zz_not_there") != 0 || resources.GetFont("zz_not_there") == nullptr);
    FUZZ_CHECK(script.particles.count("zz_not_there") != 0 || resources.GetParticleSystem("zz_not_there") == nullptr);
  }
  g_hge->Gfx_EndScene();
  hgeHeadless::ClearSounds();
  return 0;
}
