#pragma once
// A seeded random source: the same seed gives the same draws on every machine.

#include <cstdint>

namespace platform {

class Random final {
public:
    explicit Random(std::uint64_t seed = 1) { Seed(seed); }

    void Seed(std::uint64_t seed);
    std::uint64_t NextU64();

    // Both ends included; min > max swaps them.
    int Range(int min, int max);
    float Range(float min, float max);
    // 0..1, both ends included.
    float Value();

private:
    std::uint64_t state_[4]{};
};

}  // namespace platform
