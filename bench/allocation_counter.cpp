#include "bench/allocation_counter.h"

#include <cstdlib>
#include <new>

namespace {
// Per thread: the benchmark's loop runs on one thread, and nothing else is
// counted with it.
thread_local std::size_t allocations = 0;
}  // namespace

std::size_t psse::bench::allocations_so_far() { return allocations; }

void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
