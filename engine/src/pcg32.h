// A small PCG32 generator (64-bit state, 32-bit output): the engine's
// Random_* numbers.
#pragma once

#include <cstdint>

namespace zorva {

class Pcg32 {
 public:
  void Seed(std::uint64_t seed) {
    state_ = 0;
    Next();
    state_ += seed;
    Next();
  }

  std::uint32_t Next() {
    std::uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + kInc;
    auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
    auto rot = static_cast<std::uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
  }

 private:
  std::uint64_t state_ = 0x853c49e6748fea9bULL;
  static constexpr std::uint64_t kInc = 0xda3e39cb94b95bdbULL;
};

}  // namespace zorva
