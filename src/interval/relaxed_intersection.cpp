#include "interval/relaxed_intersection.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace psse {

namespace {

// Members up to this count sweep in a buffer on the stack; the estimator's
// windows fit, so its calls never allocate.
constexpr std::size_t stack_bornes = 256;

// Opening bounds come before closing ones at equal value, so members that
// only touch still overlap at the touching point.
// A function object, so that the sort inlines it.
struct sweeps_before {
  bool operator()(const borne& a, const borne& b) const {
    if (a.value != b.value) return a.value < b.value;
    return a.kind > b.kind;
  }
};

// member(j) yields the j-th member interval.
template <class Member>
void sweep(interval& X, int required, std::size_t count, Member member) {
  if (X.empty) return;
  std::array<borne, stack_bornes> local;  // left uninitialised: only [0, n) is read
  std::vector<borne> heap;
  borne* bornes = local.data();
  if (2 * count > stack_bornes) {
    heap.resize(2 * count);
    bornes = heap.data();
  }
  std::size_t n = 0;
  for (std::size_t j = 0; j < count; ++j) {
    const interval& m = member(j);
    if (m.empty || std::isnan(m.inf) || std::isnan(m.sup)) continue;
    const interval narrowed = intersect(m, X);
    if (narrowed.empty) continue;
    bornes[n++] = {narrowed.inf, +1};
    bornes[n++] = {narrowed.sup, -1};
  }
  std::sort(bornes, bornes + n, sweeps_before{});

  const borne* lower = nullptr;
  const borne* upper = nullptr;
  int s = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const borne& b = bornes[i];
    s += b.kind;
    const bool in_window = X.inf <= b.value && b.value <= X.sup;
    if (b.kind == +1 && s >= required && in_window && lower == nullptr) lower = &b;
    if (b.kind == -1 && s >= required - 1 && in_window) upper = &b;
  }
  X = lower == nullptr || upper == nullptr ? interval() : interval(lower->value, upper->value);
}

}  // namespace

void relaxed_intersect(interval& X, int required, std::span<const interval> members) {
  sweep(X, required, members.size(), [&](std::size_t j) -> const interval& { return members[j]; });
}

void relaxed_intersect(box& X, int required, std::span<const box> members) {
  for (int i = 1; i <= X.dim(); ++i) {
    sweep(X[i], required, members.size(),
          [&](std::size_t j) -> const interval& { return members[j][i]; });
  }
}

}  // namespace psse
