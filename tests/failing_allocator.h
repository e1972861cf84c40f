#pragma once

// An allocator that fails on purpose, for the tests that every allocation of
// a run may fail: malloc, calloc, realloc and operator new of the whole
// process (the C library's own, zlib's and libxlsxwriter's included) are
// counted while it is armed, and the chosen ones return null or throw
// std::bad_alloc as a full address space would. POSIX only: it replaces the
// C library's malloc in the test program that links it.

#include <cstddef>

namespace flowarc::test {

// Counts the allocations from now on and fails the nth of them (from 1), and
// when `onward`, every one after it too, as a memory limit would; nth 0 fails
// none.
void FailAllocations(std::size_t nth, bool onward);
// Disarms it; returns how many allocations were asked for while armed.
std::size_t StopFailingAllocations();

}  // namespace flowarc::test
