#include "platform/core/slab_pool.h"

#include <array>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TRAM_POOL_SLABS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TRAM_POOL_SLABS 0
#endif
#endif
#ifndef TRAM_POOL_SLABS
#define TRAM_POOL_SLABS 1
#endif

namespace platform::detail {
namespace {

constexpr std::size_t kGranule = 16;
constexpr std::size_t kLargest = 512;  // larger components go to the heap
constexpr std::size_t kSlabBytes = 64 * 1024;

struct FreeSlot {
    FreeSlot* next;
};

// One size class: a free list over slabs that are never given back (a scene reuses its slots).
struct SizeClass {
    FreeSlot* free = nullptr;
    char* cursor = nullptr;
    char* end = nullptr;
};

struct Pool {
    std::array<SizeClass, kLargest / kGranule> classes{};
};

// Never torn down: a World destroyed during static destruction may still free its components here.
Pool& ThePool() {
    static Pool* pool = new Pool;
    return *pool;
}

std::size_t ClassOf(std::size_t size) {
    return (size + kGranule - 1) / kGranule - 1;
}

}  // namespace

void* AllocateFromSlabs(std::size_t size) {
    if (!TRAM_POOL_SLABS || size == 0 || size > kLargest) return ::operator new(size);
    Pool& pool = ThePool();
    SizeClass& sizeClass = pool.classes[ClassOf(size)];
    if (FreeSlot* slot = sizeClass.free) {
        sizeClass.free = slot->next;
        return slot;
    }
    const std::size_t slotBytes = (ClassOf(size) + 1) * kGranule;
    if (sizeClass.cursor + slotBytes > sizeClass.end) {
        char* slab = static_cast<char*>(::operator new(kSlabBytes));
        sizeClass.cursor = slab;
        sizeClass.end = slab + kSlabBytes;
    }
    void* memory = sizeClass.cursor;
    sizeClass.cursor += slotBytes;
    return memory;
}

void FreeToSlabs(void* memory, std::size_t size) noexcept {
    if (!memory) return;
    if (!TRAM_POOL_SLABS || size == 0 || size > kLargest) {
        ::operator delete(memory);
        return;
    }
    SizeClass& sizeClass = ThePool().classes[ClassOf(size)];
    sizeClass.free = new (memory) FreeSlot{sizeClass.free};
}

}  // namespace platform::detail
