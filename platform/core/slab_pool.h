#pragma once
// Where components and the frames of their sequences live: slabs per size class, so components made
// one after another (a level's cars, ten thousand spinners) sit side by side in memory and the
// frame's Update pass walks them in order instead of chasing pointers across the heap. Main thread
// only, as components are. Sanitizer builds use the ordinary heap, so AddressSanitizer still sees
// every freed block.

#include <cstddef>

namespace platform::detail {

void* AllocateFromSlabs(std::size_t size);
void FreeToSlabs(void* memory, std::size_t size) noexcept;

}  // namespace platform::detail
