#include "archive/large_array.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <utility>

// Under AddressSanitizer from the heap, where it sees every overrun.
#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
#define FLOWARC_HUGE_PAGES 1
#include <sys/mman.h>
#endif

namespace flowarc {

#ifdef FLOWARC_HUGE_PAGES
namespace {

constexpr std::size_t HugePage = std::size_t{2} << 20;
// From an eighth of a huge page (a full archive's flows): its clearing costs
// less than the faults of its 4 KiB pages would.
constexpr std::size_t HugeFrom = HugePage / 8;

std::size_t Rounded(std::size_t bytes) { return (bytes + HugePage - 1) & ~(HugePage - 1); }

// The mappings of one time line's arrays, kept when freed for the next of
// their size, as the heap keeps what it is given back: a run that reads
// archive after archive then fills pages already there, not new ones the
// system must clear.
struct KeptMapping {
    void* start = nullptr;
    std::size_t size = 0;
};
std::mutex keptLock;
std::array<KeptMapping, 3> kept;

}  // namespace

void* AllocateLarge(std::size_t bytes) {
    if (bytes < HugeFrom) return ::operator new(bytes);
    if (bytes > static_cast<std::size_t>(-1) - 2 * HugePage) throw std::bad_alloc();
    const std::size_t rounded = Rounded(bytes), size = rounded + HugePage;
    {
        const std::lock_guard lock(keptLock);
        for (KeptMapping& k : kept) {
            if (k.start != nullptr && k.size == rounded) return std::exchange(k.start, nullptr);
        }
    }
    void* mapping = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) throw std::bad_alloc();
    // Aligned to a huge page, the rest of the mapping given back.
    const auto at = reinterpret_cast<std::uintptr_t>(mapping);
    const std::uintptr_t start = (at + HugePage - 1) & ~std::uintptr_t{HugePage - 1};
    const std::size_t head = start - at, tail = size - head - rounded;
    if (head != 0) munmap(mapping, head);
    if (tail != 0) munmap(reinterpret_cast<void*>(start + rounded), tail);
    // Only advice: without huge pages the array works the same, slower.
    madvise(reinterpret_cast<void*>(start), rounded, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(start);
}

void FreeLarge(void* p, std::size_t bytes) noexcept {
    if (bytes < HugeFrom) {
        ::operator delete(p);
        return;
    }
    const std::size_t rounded = Rounded(bytes);
    {
        const std::lock_guard lock(keptLock);
        for (KeptMapping& k : kept) {
            if (k.start == nullptr) {
                k = {p, rounded};
                return;
            }
        }
    }
    munmap(p, rounded);
}
#else
void* AllocateLarge(std::size_t bytes) { return ::operator new(bytes); }

void FreeLarge(void* p, std::size_t) noexcept { ::operator delete(p); }
#endif

}  // namespace flowarc
