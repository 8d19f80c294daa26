// The layer's heap: every block of the layer and of Bullet goes through the pair set with
// NewtonSetMemorySystem (or the runtime heap without one), and each block remembers its pair.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

namespace newton {

// Allocates size bytes through the current pair; NULL when the pair has none to give.
void* layerAlloc(std::size_t size) noexcept;
// Frees a block of layerAlloc through the pair that allocated it (NULL is ignored).
void layerFree(void* block) noexcept;
// Makes Bullet allocate through the layer's heap (idempotent).
void installBulletHeap() noexcept;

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
