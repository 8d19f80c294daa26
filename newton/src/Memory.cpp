#include "Memory.h"

#include <climits>
#include <cstdint>
#include <cstdlib>

#include <LinearMath/btAlignedAllocator.h>

#include "Newton.h"

namespace newton {
namespace {

// Placed right in front of every block: the pair that made it, the pair's own block and the size asked for.
// Blocks are 16-byte aligned whatever the pair gives, as Bullet's aligned classes need.
struct BlockHeader {
    NewtonAllocMemory alloc;  // NULL: the runtime heap
    NewtonFreeMemory free;
    void* raw;                // what the pair returned
    int rawSize;              // what the pair was asked for
};
constexpr std::size_t kBlockAlign = 16;
static_assert(sizeof(BlockHeader) <= kBlockAlign, "block header fits in front of an aligned block");

NewtonAllocMemory g_alloc = nullptr;
NewtonFreeMemory g_free = nullptr;

void* bulletAlloc(std::size_t size) {
    void* p = layerAlloc(size);
    // Bullet cannot survive a NULL block; the API entry points catch this and fail their call instead.
    if (!p) throw std::bad_alloc();
    return p;
}

void bulletFree(void* block) { layerFree(block); }

// Bullet's heap goes through the layer from the moment the library is loaded, so no Bullet block made
// before a pair is set is ever freed through a hook that did not make it.
struct BulletHeapInstaller {
    BulletHeapInstaller() { installBulletHeap(); }
} g_installer;

}  // namespace

void* layerAlloc(std::size_t size) noexcept {
    const std::size_t extra = kBlockAlign + (kBlockAlign - 1);
    if (size > static_cast<std::size_t>(INT_MAX) - extra) return nullptr;
    const int total = static_cast<int>(size + extra);
    void* raw = g_alloc ? g_alloc(total) : std::malloc(static_cast<std::size_t>(total));
    if (!raw) return nullptr;
    std::uintptr_t p = reinterpret_cast<std::uintptr_t>(raw) + sizeof(BlockHeader);
    p = (p + kBlockAlign - 1) & ~static_cast<std::uintptr_t>(kBlockAlign - 1);
    BlockHeader* h = reinterpret_cast<BlockHeader*>(p) - 1;
    h->alloc = g_alloc;
    h->free = g_free;
    h->raw = raw;
    h->rawSize = total;
    return reinterpret_cast<void*>(p);
}

void layerFree(void* block) noexcept {
    if (!block) return;
    const BlockHeader* h = static_cast<const BlockHeader*>(block) - 1;
    if (h->alloc) {
        h->free(h->raw, h->rawSize);
    } else {
        std::free(h->raw);
    }
}

void installBulletHeap() noexcept { btAlignedAllocSetCustom(bulletAlloc, bulletFree); }

}  // namespace newton

extern "C" void NewtonSetMemorySystem(NewtonAllocMemory malloc, NewtonFreeMemory mfree) {
    newton::installBulletHeap();
    if (malloc && mfree) {
        newton::g_alloc = malloc;
        newton::g_free = mfree;
    } else {
        newton::g_alloc = nullptr;
        newton::g_free = nullptr;
    }
}
