#pragma once
// The level generator: levels 4 to 50 made from one seed, so the whole set can be remade and every level
// keeps the same rules of spacing and timing while the difficulty rises. Levels 1 to 3 are made by hand.
//
// Each level draws from its own stream (the seed mixed with its number), so changing the rules for one
// range of levels leaves the others' bytes alone.

#include <cstdint>
#include <string>

namespace levelgen {

inline constexpr std::uint64_t kSeed = 20261222;
inline constexpr int kFirstLevel = 4;
inline constexpr int kLastLevel = 50;

// The text of assets/levels/<number>.json, the same bytes on every run for the same number and seed.
// Throws ContentError when the level made would not load: a fault of the generator, not of its caller.
std::string GenerateLevel(int number, std::uint64_t seed = kSeed);

}  // namespace levelgen
