// The layer's heap: every block of the layer and of Bullet goes through the pair set with
// NewtonSetMemorySystem (or the runtime heap without one), and each block remembers its pair.
//
// Bullet is not exception-safe and cannot take a NULL block, so an allocation never fails on the way into
// it: when the pair refuses, the block comes from the reserve that every world holds (taken from the pair
// when the world is made), and once that is spent, from the runtime heap. The work under way completes;
// the layer then refuses new work (creators give NULL, an update steps nothing, a cast hits nothing) until
// the pair gives it a whole reserve again.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

#include "Newton.h"

namespace newton {

// Size of the reserve a world holds: enough for the rest of one call once the pair refuses.
constexpr std::size_t kReserveSize = 256 * 1024;

// Allocates size bytes through the current pair, or from the reserve when the pair refuses; NULL only
// for a size no heap can give.
void* layerAlloc(std::size_t size) noexcept;
// Frees a block of layerAlloc where it came from (NULL is ignored).
void layerFree(void* block) noexcept;
// Makes Bullet allocate through the layer's heap (idempotent).
void installBulletHeap() noexcept;

// Whether the layer may start new work: true while its reserves are whole, and after it has refilled a
// drawn one from its pair (which it tries here).
bool memoryReady() noexcept;
// Blocks served so far because a pair refused (from a reserve or the runtime heap).
unsigned long shortfalls() noexcept;
// Blocks of the runtime heap served so far because the pair and the reserve had none.
unsigned long heapFallbacks() noexcept;

// Around a creator: failed() at its end says it drew on the reserve and the reserve cannot be refilled, so
// the creator takes back what it made and returns NULL.
class ShortfallWatch {
public:
    ShortfallWatch() noexcept : m_start(shortfalls()) {}
    bool failed() const noexcept { return shortfalls() != m_start && !memoryReady(); }

private:
    unsigned long m_start;
};

// A world's share in the reserve of the pair current when it is made; the first world of a pair takes the
// reserve from it. Throws std::bad_alloc when the pair refuses.
class ReserveHold {
public:
    ReserveHold();
    ~ReserveHold();
    ReserveHold(const ReserveHold&) = delete;
    ReserveHold& operator=(const ReserveHold&) = delete;

private:
    NewtonAllocMemory m_pair;
};

// Base of the layer's own objects: operator new and delete go through the layer's heap.
struct LayerObject {
    static void* operator new(std::size_t size) {
        void* p = layerAlloc(size);
        if (!p) throw std::bad_alloc();
        return p;
    }
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return layerAlloc(size); }
    static void operator delete(void* p) noexcept { layerFree(p); }
    static void operator delete(void* p, const std::nothrow_t&) noexcept { layerFree(p); }
};

// std allocator over the layer's heap, for the layer's containers.
template <class T>
struct LayerAllocator {
    using value_type = T;
    LayerAllocator() = default;
    template <class U>
    LayerAllocator(const LayerAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
        void* p = layerAlloc(n * sizeof(T));
        if (!p) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) noexcept { layerFree(p); }
    template <class U>
    bool operator==(const LayerAllocator<U>&) const noexcept { return true; }
    template <class U>
    bool operator!=(const LayerAllocator<U>&) const noexcept { return false; }
};

template <class T>
using LayerVector = std::vector<T, LayerAllocator<T>>;

}  // namespace newton
