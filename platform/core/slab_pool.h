#pragma once
// Where components live: slabs per size class, so components made one after another (a level's
// cars, ten thousand spinners) sit side by side in memory and the frame's Update pass walks them in
// order instead of chasing pointers across the heap. Main thread only, as components are.
// Sanitizer builds use the ordinary heap, so AddressSanitizer still sees every freed component.

#include <cstddef>

namespace platform::detail {

void* AllocateComponent(std::size_t size);
void FreeComponent(void* memory, std::size_t size) noexcept;

}  // namespace platform::detail
