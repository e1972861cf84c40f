#pragma once

// Memory for the arrays a full archive fills, a frame an element: on Linux in
// 2 MiB pages, where each 4 KiB page's first touch costs more than filling
// it (a full archive's time line took some 800 of them, most of its time on
// a virtual machine). Elsewhere, and for small arrays, as new gives it.

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace flowarc {

// Throws std::bad_alloc when there is no memory.
void* AllocateLarge(std::size_t bytes);
// bytes as allocated.
void FreeLarge(void* p, std::size_t bytes) noexcept;

template <class T>
struct LargeArrayAllocator {
    using value_type = T;

    LargeArrayAllocator() = default;
    template <class U>
    LargeArrayAllocator(const LargeArrayAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(AllocateLarge(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { FreeLarge(p, n * sizeof(T)); }

    // An element made without a value is as its type's default makes it, a
    // number unset: such arrays are written whole before they are read.
    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }

    template <class U>
    bool operator==(const LargeArrayAllocator<U>&) const noexcept {
        return true;
    }
};

template <class T>
using LargeVector = std::vector<T, LargeArrayAllocator<T>>;

}  // namespace flowarc
