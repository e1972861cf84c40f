#include "failing_allocator.h"

#include <dlfcn.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

// The allocator underneath is whatever would have served the program: the C
// library's, or the sanitizers' in their build, found as the next definition
// after this one. It is looked up on first use; what dlsym itself allocates
// meanwhile comes from a small static arena that is never given back.

namespace {

using MallocFn = void* (*)(std::size_t);
using CallocFn = void* (*)(std::size_t, std::size_t);
using ReallocFn = void* (*)(void*, std::size_t);
using FreeFn = void (*)(void*);

MallocFn realMalloc = nullptr;
CallocFn realCalloc = nullptr;
ReallocFn realRealloc = nullptr;
FreeFn realFree = nullptr;

alignas(std::max_align_t) char arena[64 * 1024];
std::size_t arenaUsed = 0;
bool resolving = false;

bool InArena(const void* p) {
    return static_cast<const char*>(p) >= arena && static_cast<const char*>(p) < arena + sizeof arena;
}

void* FromArena(std::size_t n) {
    const std::size_t step = alignof(std::max_align_t);
    n = (n + step - 1) / step * step;
    if (n > sizeof arena - arenaUsed) return nullptr;
    void* p = arena + arenaUsed;
    arenaUsed += n;
    return p;
}

void Resolve() {
    if (realFree || resolving) return;
    resolving = true;
    realMalloc = reinterpret_cast<MallocFn>(dlsym(RTLD_NEXT, "malloc"));
    realCalloc = reinterpret_cast<CallocFn>(dlsym(RTLD_NEXT, "calloc"));
    realRealloc = reinterpret_cast<ReallocFn>(dlsym(RTLD_NEXT, "realloc"));
    realFree = reinterpret_cast<FreeFn>(dlsym(RTLD_NEXT, "free"));
    resolving = false;
    if (!realMalloc || !realCalloc || !realRealloc || !realFree) std::abort();
}

std::atomic<bool> armed{false};
std::atomic<std::size_t> counted{0};
std::size_t failAt = 0;
bool failOnward = false;

// Where a debugger stops to see who asked (break flowarc_allocation_refused).
extern "C" __attribute__((noinline)) void flowarc_allocation_refused(std::size_t n) { asm volatile("" ::"r"(n)); }

// True when this allocation is to fail.
bool Refused() {
    if (!armed.load(std::memory_order_relaxed)) return false;
    const std::size_t n = ++counted;
    const bool refused = failAt != 0 && (n == failAt || (failOnward && n > failAt));
    if (refused) flowarc_allocation_refused(n);
    return refused;
}

}  // namespace

extern "C" {

void* malloc(std::size_t n) {
    Resolve();
    if (resolving) return FromArena(n);
    if (Refused()) {
        errno = ENOMEM;
        return nullptr;
    }
    return realMalloc(n);
}

void* calloc(std::size_t count, std::size_t size) {
    Resolve();
    if (resolving) {
        // The arena is zero and never reused.
        return size != 0 && count > sizeof arena / size ? nullptr : FromArena(count * size);
    }
    if (Refused()) {
        errno = ENOMEM;
        return nullptr;
    }
    return realCalloc(count, size);
}

void* realloc(void* p, std::size_t n) {
    Resolve();
    if (InArena(p)) {
        // Only dlsym's own, never grown in practice: copied as far as the arena goes.
        void* moved = malloc(n);
        if (moved) std::memcpy(moved, p, std::min<std::size_t>(n, arena + sizeof arena - static_cast<char*>(p)));
        return moved;
    }
    if (Refused()) {
        errno = ENOMEM;
        return nullptr;
    }
    return realRealloc(p, n);
}

void free(void* p) {
    if (!p || InArena(p)) return;
    Resolve();
    realFree(p);
}

}  // extern "C"

// The sanitizers' operator new does not go through malloc: these do, in
// every build, so that they are counted and fail as the C library's would.
void* operator new(std::size_t n) {
    if (void* p = malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return malloc(n == 0 ? 1 : n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return malloc(n == 0 ? 1 : n); }
void operator delete(void* p) noexcept { free(p); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete(void* p, std::size_t) noexcept { free(p); }
void operator delete[](void* p, std::size_t) noexcept { free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { free(p); }

namespace flowarc::test {

void FailAllocations(std::size_t nth, bool onward) {
    Resolve();
    armed = false;
    counted = 0;
    failAt = nth;
    failOnward = onward;
    armed = true;
}

std::size_t StopFailingAllocations() {
    armed = false;
    return counted;
}

}  // namespace flowarc::test
