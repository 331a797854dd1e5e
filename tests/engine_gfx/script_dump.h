// Every block a parsed resource script kept, with every value (and the
// line of its header, unless left out), as text: two parses are the same
// exactly when their dumps are equal.
#pragma once

#include <cstdio>
#include <string>

#include "resource_script.h"

namespace scriptdump {

// Writes a parse result as text, so that tests can compare whole scripts as strings and see the
// differing value on a failure. `Dump` walks the six maps, starts each block with a shared head
// and appends the values of its kind. Floats go through `Num`, which prints them in hexadecimal
// with `%a`: that is exact, so floats differing in the last bit give different text, where rounded
// decimals could hide it.
inline std::string Num(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%a", double(v));
  return buf;
}

// Pass false for `withLines` when the same blocks may sit on different lines.
inline std::string Dump(const ResourceScript& s, bool withLines = true) {
  std::string out;
  auto head = [&](const char* kind, const ResourceScript::Common& c) {
    out += std::string(kind) + " " + c.name + (withLines ? " @" + std::to_string(c.line) : "") + " g" +
           std::to_string(c.group);
  };
  for (const auto& [n, d] : s.textures) {
    head("Texture", d);
    out += " [" + d.filename + "]\n";
  }
  for (const auto& [n, d] : s.sprites) {
    head("Sprite", d);
    // `hasRect` is printed beside the numbers so that a rectangle given as zeros differs from none
    // given.
    out += " [" + d.texture + "] " + std::to_string(d.hasRect);
    for (float v : d.rect) out += " " + Num(v);
    out += " " + Num(d.hotX) + " " + Num(d.hotY) + " " + std::to_string(d.color) + " " + std::to_string(d.blend) + "\n";
  }
  for (const auto& [n, d] : s.fonts) {
    head("Font", d);
    out += " [" + d.filename + "] " + std::to_string(d.size) + " " + std::to_string(d.color) + " " +
           Num(d.tracking) + "\n";
  }
  for (const auto& [n, d] : s.sounds) {
    head("Sound", d);
    out += " [" + d.filename + "]\n";
  }
  for (const auto& [n, d] : s.streams) {
    head("Stream", d);
    out += " [" + d.filename + "]\n";
  }
  for (const auto& [n, d] : s.particles) {
    head("Particle", d);
    const hgeParticleSystemInfo& i = d.info;
    out += " [" + d.sprite + "] " + std::to_string(i.nEmission) + " " + std::to_string(i.bRelative) + " " +
           std::to_string(i.blend) + " " + std::to_string(i.colColorStart.GetHWColor()) + " " +
           std::to_string(i.colColorEnd.GetHWColor());
    // A float field missing from this list would go unnoticed in comparisons, so add new ones
    // here.
    for (float v : {i.fLifetime, i.fParticleLifeMin, i.fParticleLifeMax, i.fDirection, i.fSpread, i.fSpeedMin,
                    i.fSpeedMax, i.fGravityMin, i.fGravityMax, i.fRadialAccelMin, i.fRadialAccelMax,
                    i.fTangentialAccelMin, i.fTangentialAccelMax, i.fSizeStart, i.fSizeEnd, i.fSizeVar,
                    i.fSpinStart, i.fSpinEnd, i.fSpinVar, i.fColorVar, i.fAlphaVar}) {
      out += " " + Num(v);
    }
    out += "\n";
  }
  return out;
}

}  // namespace scriptdump
