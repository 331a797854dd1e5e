// A small seeded generator (SplitMix64) so every build draws the same
// numbers: the standard library's distributions are not portable bit for bit.
#pragma once

#include <cstdint>

namespace assetgen {

class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state(seed) {}

  std::uint64_t Next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, 1).
  double Unit() { return double(Next() >> 11) * (1.0 / 9007199254740992.0); }
  double Range(double lo, double hi) { return lo + (hi - lo) * Unit(); }
  // Uniform integer in [lo, hi].
  int Int(int lo, int hi) { return lo + int(Next() % std::uint64_t(hi - lo + 1)); }
  // Uniform in [-1, 1): white noise.
  float Noise() { return float(Unit() * 2.0 - 1.0); }

 private:
  std::uint64_t state;
};

// A stateless hash of lattice coordinates, for value noise.
inline std::uint32_t Hash3(std::int32_t x, std::int32_t y, std::uint32_t seed) {
  std::uint32_t h = seed * 0x27D4EB2Du;
  h ^= std::uint32_t(x) * 0x85EBCA6Bu;
  h = (h ^ (h >> 15)) * 0x2C1B3C6Du;
  h ^= std::uint32_t(y) * 0xC2B2AE35u;
  h = (h ^ (h >> 13)) * 0x297A2D39u;
  return h ^ (h >> 16);
}

}  // namespace assetgen
