// The resource script: its parser (docs/resource-script.md), the parsed
// form, and the process-wide cache that lets every resource manager on one
// script share one parse.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "hge.h"
#include "hgeparticle.h"

struct ResourceScript {
  struct Common {
    std::string name;
    int line = 0;   // line of the block's header
    int group = 0;  // resgroup
  };
  struct TextureDef : Common {
    std::string filename;
  };
  struct SpriteDef : Common {
    std::string texture;
    bool hasRect = false;  // without a rect the sprite covers the whole texture
    float rect[4] = {0, 0, 0, 0};  // x, y, width, height
    float hotX = 0, hotY = 0;
    DWORD color = 0xFFFFFFFF;
    int blend = BLEND_DEFAULT;
  };
  struct FontDef : Common {
    std::string filename;
    int size = 24;
    DWORD color = 0xFFFFFFFF;
    float tracking = 0.0f;
  };
  struct SoundDef : Common {  // Sound and Stream
    std::string filename;
  };
  struct ParticleDef : Common {
    std::string sprite;
    hgeParticleSystemInfo info;  // info.sprite stays null here
  };

  // Largest emission a Particle may have, in particles per second: a system
  // of 500 particles fills in 5 ms at this rate.
  static constexpr int kMaxEmission = 100000;

  std::string file;  // the name errors are reported with
  std::map<std::string, TextureDef> textures;
  std::map<std::string, SpriteDef> sprites;
  std::map<std::string, FontDef> fonts;
  std::map<std::string, SoundDef> sounds;
  std::map<std::string, SoundDef> streams;
  std::map<std::string, ParticleDef> particles;
  // "FILE:LINE: Kind "name" skipped: expected ..." for every block skipped,
  // "FILE:LINE: expected ..." for stray text and for blocks kept with a
  // dangling reference; past a few hundred, one line counts the rest.
  std::vector<std::string> errors;

  static ResourceScript Parse(const std::string& text, const std::string& file);
  // kind: "Texture", "Sprite", "Font", "Sound", "Stream" or "Particle".
  bool Has(const std::string& kind, const std::string& name) const;
};

namespace zorva {

// True when path names an existing regular file.
bool FileExists(const std::string& path);
// Logs the line unless the same line was logged before in this process.
void LogOnce(HGE* hge, const std::string& line);

// The parsed script at a resolved path, shared by every caller. A cached
// parse costs one stat; the file is read again when its size or time
// changed. Parse errors are logged when the file is parsed; a missing file
// is logged once and gives null.
std::shared_ptr<const ResourceScript> LoadScript(HGE* hge, const std::string& path);

}  // namespace zorva
