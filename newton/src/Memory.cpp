#include "Memory.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

#include <LinearMath/btAlignedAllocator.h>

#include "Newton.h"

namespace newton {
namespace {

// Placed right in front of every block: where it came from and what to give back. A pair's block holds
// the pair, the pair's own block and the size asked of it; a block of the runtime heap holds no pair; a
// block of a reserve holds the reserve marker and its reserve.
struct BlockHeader {
    NewtonAllocMemory alloc;  // NULL: the runtime heap; reserveMarker: a reserve
    NewtonFreeMemory free;
    void* raw;                // what the pair or the heap returned, or the reserve
    int rawSize;              // what the pair was asked for
};
constexpr std::size_t kBlockAlign = 16;
static_assert(sizeof(BlockHeader) <= kBlockAlign, "block header fits in front of an aligned block");

// Marks the blocks of a reserve; never called.
void* reserveMarker(int) { return nullptr; }

// A pool taken whole from a pair and handed out front to back; it is whole again once every block is
// back. It lies at the start of its own block.
struct Reserve {
    NewtonAllocMemory alloc;  // the pair it came from (NULL: the runtime heap)
    NewtonFreeMemory free;
    void* raw;
    int rawSize;
    unsigned char* pool;
    std::size_t used = 0;  // bytes handed out from the start of the pool
    int live = 0;          // blocks handed out and not back yet
    int holders = 0;       // worlds that hold it
    bool retired = false;  // replaced or no longer held: freed with its last block
    Reserve* next = nullptr;
};

NewtonAllocMemory g_alloc = nullptr;
NewtonFreeMemory g_free = nullptr;
Reserve* g_reserves = nullptr;
unsigned long g_shortfalls = 0;
unsigned long g_heapFallbacks = 0;

std::uintptr_t alignUp(std::uintptr_t p) { return (p + kBlockAlign - 1) & ~static_cast<std::uintptr_t>(kBlockAlign - 1); }

void* rawAlloc(NewtonAllocMemory alloc, int size) {
    return alloc ? alloc(size) : std::malloc(static_cast<std::size_t>(size));
}

void rawFree(NewtonAllocMemory alloc, NewtonFreeMemory free, void* raw, int size) {
    if (alloc) {
        free(raw, size);
    } else {
        std::free(raw);
    }
}

// A block of size bytes in front of which a header is placed, through alloc (NULL: the runtime heap).
void* headedAlloc(NewtonAllocMemory alloc, NewtonFreeMemory free, std::size_t size) {
    const std::size_t extra = kBlockAlign + (kBlockAlign - 1);
    if (size > static_cast<std::size_t>(INT_MAX) - extra) return nullptr;
    const int total = static_cast<int>(size + extra);
    void* raw = rawAlloc(alloc, total);
    if (!raw) return nullptr;
    const std::uintptr_t p = alignUp(reinterpret_cast<std::uintptr_t>(raw) + sizeof(BlockHeader));
    BlockHeader* h = reinterpret_cast<BlockHeader*>(p) - 1;
    h->alloc = alloc;
    h->free = free;
    h->raw = raw;
    h->rawSize = total;
    return reinterpret_cast<void*>(p);
}

Reserve* takeReserve(NewtonAllocMemory alloc, NewtonFreeMemory free) {
    const int total = static_cast<int>(sizeof(Reserve) + kBlockAlign - 1 + kReserveSize);
    void* raw = rawAlloc(alloc, total);
    if (!raw) return nullptr;
    Reserve* r = new (raw) Reserve;
    r->alloc = alloc;
    r->free = free;
    r->raw = raw;
    r->rawSize = total;
    r->pool = reinterpret_cast<unsigned char*>(alignUp(reinterpret_cast<std::uintptr_t>(raw) + sizeof(Reserve)));
    r->next = g_reserves;
    g_reserves = r;
    return r;
}

void dropReserve(Reserve* r) {
    for (Reserve** link = &g_reserves; *link; link = &(*link)->next) {
        if (*link == r) {
            *link = r->next;
            break;
        }
    }
    const NewtonAllocMemory alloc = r->alloc;
    const NewtonFreeMemory free = r->free;
    void* raw = r->raw;
    const int size = r->rawSize;
    r->~Reserve();
    rawFree(alloc, free, raw, size);
}

// The reserve that worlds made under the pair hold, if any.
Reserve* heldReserve(NewtonAllocMemory alloc) {
    for (Reserve* r = g_reserves; r; r = r->next)
        if (!r->retired && r->alloc == alloc) return r;
    return nullptr;
}

// A block of size bytes from a reserve with room, the current pair's first; NULL when none has room.
void* fromReserve(std::size_t size) {
    if (size > kReserveSize) return nullptr;
    const std::size_t chunk = kBlockAlign + static_cast<std::size_t>(alignUp(size));
    Reserve* chosen = nullptr;
    for (Reserve* r = g_reserves; r; r = r->next) {
        if (r->retired || kReserveSize - r->used < chunk) continue;
        if (!chosen || r->alloc == g_alloc) chosen = r;
    }
    if (!chosen) return nullptr;
    unsigned char* p = chosen->pool + chosen->used + kBlockAlign;
    chosen->used += chunk;
    ++chosen->live;
    BlockHeader* h = reinterpret_cast<BlockHeader*>(p) - 1;
    h->alloc = reserveMarker;
    h->free = nullptr;
    h->raw = chosen;
    h->rawSize = 0;
    return p;
}

void* bulletAlloc(std::size_t size) {
    void* p = layerAlloc(size);
    // Bullet cannot go on from a NULL block: with every heap exhausted the process ends here, plainly.
    if (!p) {
        std::fputs("newton: out of memory\n", stderr);
        std::abort();
    }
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
    if (void* p = headedAlloc(g_alloc, g_free, size)) return p;
    if (size > static_cast<std::size_t>(INT_MAX)) return nullptr;
    // Refused: whatever asked goes on, and the layer takes no new work until its reserve is whole again.
    ++g_shortfalls;
    if (void* p = fromReserve(size)) return p;
    ++g_heapFallbacks;
    return g_alloc ? headedAlloc(nullptr, nullptr, size) : nullptr;
}

void layerFree(void* block) noexcept {
    if (!block) return;
    const BlockHeader* h = static_cast<const BlockHeader*>(block) - 1;
    if (h->alloc == reserveMarker) {
        Reserve* r = static_cast<Reserve*>(h->raw);
        if (--r->live == 0) {
            r->used = 0;
            if (r->retired) dropReserve(r);
        }
        return;
    }
    rawFree(h->alloc, h->free, h->raw, h->rawSize);
}

void installBulletHeap() noexcept { btAlignedAllocSetCustom(bulletAlloc, bulletFree); }

bool memoryReady() noexcept {
    bool ready = true;
    for (Reserve* r = g_reserves; r; r = r->next) {
        if (r->retired || r->used == 0) continue;
        // Drawn on: a fresh reserve from the same pair takes its place, and it goes with its last block.
        Reserve* fresh = takeReserve(r->alloc, r->free);
        if (!fresh) {
            ready = false;
            continue;
        }
        fresh->holders = r->holders;
        r->holders = 0;
        r->retired = true;
    }
    return ready;
}

unsigned long shortfalls() noexcept { return g_shortfalls; }

unsigned long heapFallbacks() noexcept { return g_heapFallbacks; }

ReserveHold::ReserveHold() : m_pair(g_alloc) {
    Reserve* r = heldReserve(m_pair);
    if (!r) r = takeReserve(g_alloc, g_free);
    if (!r) throw std::bad_alloc();
    ++r->holders;
}

ReserveHold::~ReserveHold() {
    Reserve* r = heldReserve(m_pair);
    if (!r || --r->holders > 0) return;
    r->retired = true;
    if (r->live == 0) dropReserve(r);
}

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
