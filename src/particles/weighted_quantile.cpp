#include "particles/weighted_quantile.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "particles/double_pair.h"

namespace psse {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// The histograms' largest number of bins (a bin's index fits a byte), and
// copies of the bins the values are spread over in turn: resampled clones
// sit side by side and fall in one bin, and each would otherwise wait for
// the addition before it.
constexpr int max_bins = 256;
constexpr std::size_t lanes = 4;
// The distance between copies, off a power of two so that a copy's bin and
// the same bin of another do not share their low address bits (the loads
// would wait on the other copy's stores).
constexpr std::size_t lane_stride = max_bins + 8;

// Few enough members to sort; and a bound on the histograms' levels, which
// only values a few ulps apart could reach.
constexpr std::size_t sort_limit = 64;
constexpr int level_limit = 64;

// The sample that brackets the quantiles: about this many values, evenly
// spaced, over this many bins. A bracket reaches this many standard
// deviations of the sample's quantile each side (plus one sample value), so
// that it misses about once in 30 000.
constexpr std::size_t sample_size = 1024;
constexpr int sample_bins = 64;
constexpr double bracket_deviations = 4;

// About 32 values a bin, a power of two from 16 to max_bins: enough that the
// bin holding a tail quantile has few members.
int bins_for(std::size_t n) {
  int bins = 16;
  while (bins < max_bins && static_cast<std::size_t>(bins) * 32 < n) bins *= 2;
  return bins;
}

// The bin of v over [lo, ...) at `scale` bins per unit, the last one taking
// the rest. A difference and a product by a positive number round
// monotonically, so a larger value never falls in an earlier bin and equal
// values share their bin. Values below lo (weight 0 only) go to bin 0.
// Clamped by std::max and std::min, which compile without a branch: the
// values are spread at random over the bins' edges.
int bin_of(double v, double lo, double scale, int last) {
  const double t = std::max(0.0, (v - lo) * scale);  // 0 for a t that is not > 0
  return static_cast<int>(std::min(static_cast<double>(last), t));
}

// q(p) of the members, the weight below all of them being `base`.
template <class Member>
double sorted_quantile(Member* first, std::size_t n, double base, double p) {
  std::sort(first, first + n, [](const Member& a, const Member& b) { return a.value < b.value; });
  double cumulative = base;
  for (std::size_t i = 0; i < n; ++i) {
    cumulative += first[i].weight;
    const bool last_of_its_value = i + 1 == n || first[i + 1].value != first[i].value;
    if (last_of_its_value && cumulative >= p) return first[i].value;
  }
  return first[n - 1].value;
}

}  // namespace

double weighted_quantile(std::span<const double> values, std::span<const double> weights,
                         double p) {
  std::vector<std::size_t> order(values.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return values[a] < values[b]; });
  double cumulative = 0;
  double largest_with_weight = std::numeric_limits<double>::quiet_NaN();
  for (std::size_t k = 0; k < order.size(); ++k) {
    const std::size_t i = order[k];
    cumulative += weights[i];
    if (weights[i] > 0) largest_with_weight = values[i];
    const bool last_of_its_value = k + 1 == order.size() || values[order[k + 1]] != values[i];
    // Any copy of the value may carry its weight, not only the last one.
    if (last_of_its_value && cumulative >= p && largest_with_weight == values[i]) {
      return values[i];
    }
  }
  return largest_with_weight;
}

quantile_selector::quantile_selector(std::size_t capacity)
    : lanes_(lanes * lane_stride),
      totals_(max_bins),
      members_{std::vector<member>(capacity), std::vector<member>(capacity)} {}

template <class Value, class Weight>
void quantile_selector::histogram(std::size_t n, Value&& value, Weight&& weight, double lo,
                                  double scale, int bins) {
  const int last = bins - 1;
  double* lane = lanes_.data();
  for (std::size_t l = 0; l < lanes; ++l) std::fill_n(lane + l * lane_stride, bins, 0.0);
  // A weight of 0 adds nothing, wherever it goes.
  for (std::size_t i = 0; i < n; ++i) {
    lane[(i % lanes) * lane_stride + bin_of(value(i), lo, scale, last)] += weight(i);
  }
  for (int b = 0; b < bins; ++b) {
    double total = lane[b];
    for (std::size_t l = 1; l < lanes; ++l) total += lane[l * lane_stride + b];
    totals_[b] = total;
  }
}

quantile_selector::crossing quantile_selector::find_crossing(int bins, double base,
                                                             double p) const {
  double cumulative = base;
  for (int b = 0; b < bins; ++b) {
    const double next = cumulative + totals_[b];
    if (totals_[b] > 0 && next >= p) return {b, cumulative, true};
    cumulative = next;
  }
  return {0, cumulative, false};
}

bool quantile_selector::guess_brackets(std::span<const double> values,
                                       std::span<const double> weights, double lo, double hi,
                                       const double (&p)[2], bracket (&guess)[2]) {
  const std::size_t stride = std::max<std::size_t>(1, values.size() / sample_size);
  const std::size_t n = (values.size() + stride - 1) / stride;
  const double scale = sample_bins / (hi - lo);
  if (!(scale < infinity)) return false;
  histogram(
      n, [&](std::size_t k) { return values[k * stride]; },
      [&](std::size_t k) { return weights[k * stride]; }, lo, scale, sample_bins);
  double total = 0, squares = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const double w = weights[k * stride];
    total += w;
    squares += w * w;
  }
  // The sample's effective size sets the brackets' width.
  const double size = total * total / squares;
  if (!(size >= 16)) return false;
  for (int t = 0; t < 2; ++t) {
    const double margin = bracket_deviations * std::sqrt(p[t] * (1 - p[t]) / size) + 1 / size;
    bracket& g = guess[t];
    g = bracket{-infinity, infinity, 0, 0, 0, infinity, -infinity};
    // a: the lower edge of the bin in which the sample's cumulative weight
    // reaches p - margin; b: the upper edge of the one where it reaches
    // p + margin.
    double cumulative = 0;
    bool a_found = !(p[t] - margin > 0);
    for (int b = 0; b < sample_bins - 1; ++b) {
      cumulative += totals_[b];
      if (!a_found && cumulative >= (p[t] - margin) * total) {
        g.a = lo + b / scale;
        a_found = true;
      }
      if (p[t] + margin < 1 && cumulative >= (p[t] + margin) * total) {
        g.b = lo + (b + 1) / scale;
        break;
      }
    }
  }
  return true;
}

double quantile_selector::select_by_histogram(std::span<const double> values,
                                              std::span<const double> weights, double lo, double hi,
                                              double p, std::vector<member>& members) {
  const std::size_t n = values.size();
  const int bins = bins_for(n);
  const double scale = bins / (hi - lo);
  std::size_t kept = 0;
  double kept_lo = infinity, kept_hi = -infinity;
  double below = 0;
  if (!(scale < infinity)) {
    // The hull is too narrow for bins: every member is looked at.
    for (std::size_t i = 0; i < n; ++i) {
      if (weights[i] > 0) members[kept++] = {values[i], weights[i]};
    }
    return refine(members, kept, lo, hi, 0, p);
  }
  histogram(
      n, [&](std::size_t i) { return values[i]; }, [&](std::size_t i) { return weights[i]; }, lo,
      scale, bins);
  const crossing c = find_crossing(bins, 0, p);
  if (!c.found) return hi;
  below = c.below;
  for (std::size_t i = 0; i < n; ++i) {
    if (!(weights[i] > 0) || bin_of(values[i], lo, scale, bins - 1) != c.bin) continue;
    members[kept++] = {values[i], weights[i]};
    kept_lo = std::min(kept_lo, values[i]);
    kept_hi = std::max(kept_hi, values[i]);
  }
  return refine(members, kept, kept_lo, kept_hi, below, p);
}

double quantile_selector::refine(std::vector<member>& members, std::size_t n, double lo, double hi,
                                 double base, double p) {
  for (int level = 0;; ++level) {
    if (!(lo < hi)) return lo;
    const int bins = bins_for(n);
    const double scale = bins / (hi - lo);
    if (n <= sort_limit || level == level_limit || !(scale < infinity)) {
      return sorted_quantile(members.data(), n, base, p);
    }
    histogram(
        n, [&](std::size_t k) { return members[k].value; },
        [&](std::size_t k) { return members[k].weight; }, lo, scale, bins);
    const crossing c = find_crossing(bins, base, p);
    if (!c.found) return hi;
    // The bin's members, moved to the front in their order.
    std::size_t kept = 0;
    double kept_lo = infinity, kept_hi = -infinity;
    for (std::size_t k = 0; k < n; ++k) {
      if (bin_of(members[k].value, lo, scale, bins - 1) != c.bin) continue;
      kept_lo = std::min(kept_lo, members[k].value);
      kept_hi = std::max(kept_hi, members[k].value);
      members[kept++] = members[k];
    }
    n = kept;
    lo = kept_lo;
    hi = kept_hi;
    base = c.below;
  }
}

// One pass for both brackets, without a branch on the values: which side
// of a bracket's edge a value falls is a coin toss where resampled clones
// sit near it. Every value is written at its bracket's next member slot,
// the count moving on only for a member (count <= i, so the slot exists).
// The weight below each bracket goes to two accumulators in turn, so that
// one value's addition does not wait on the last value's. A weight of 0
// adds nothing below a and is never a member. The members' weight and
// hull, a small share of the values, are taken after.
void quantile_selector::gather(std::span<const double> values, std::span<const double> weights,
                               bracket (&guess)[2]) {
  const std::size_t n = values.size();
  member* members0 = members_[0].data();
  member* members1 = members_[1].data();
  std::size_t count0 = 0, count1 = 0;
  // Bracket t in lane t.
  const double_pair a = pair_of(guess[0].a, guess[1].a), b = pair_of(guess[0].b, guess[1].b);
  const double_pair zero = pair_of(0);
  double_pair below_even = zero, below_odd = zero;
  auto take = [&](std::size_t i, double_pair& below) {
    const double v = values[i], w = weights[i];
    const double_pair vv = pair_of(v), ww = pair_of(w);
    const pair_mask at_or_above = vv >= a;
    below = below + chosen(at_or_above, zero, ww);
    members0[count0] = {v, w};
    members1[count1] = {v, w};
    const int in = lanes_set(at_or_above & (vv <= b) & (ww > zero));
    count0 += static_cast<std::size_t>(in & 1);
    count1 += static_cast<std::size_t>(in >> 1);
  };
  std::size_t i = 0;
  for (; i + 1 < n; i += 2) {
    take(i, below_even);
    take(i + 1, below_odd);
  }
  if (i < n) take(i, below_even);
  const double_pair below = below_even + below_odd;
  const double below_of[2] = {lane0(below), lane1(below)};
  const std::size_t count[2] = {count0, count1};
  for (int t = 0; t < 2; ++t) {
    bracket& g = guess[t];
    g.below = below_of[t];
    g.count = count[t];
    g.inside = 0;
    g.lo = infinity;
    g.hi = -infinity;
    for (std::size_t k = 0; k < g.count; ++k) {
      const member& m = members_[t][k];
      g.inside += m.weight;
      g.lo = std::min(g.lo, m.value);
      g.hi = std::max(g.hi, m.value);
    }
  }
}

interval quantile_selector::select(std::span<const double> values, std::span<const double> weights,
                                   double lo, double hi, double p_lo, double p_hi) {
  if (!(lo < hi)) return interval(lo, hi);
  const double p[2] = {p_lo, p_hi};
  bracket guess[2];
  const bool guessed = guess_brackets(values, weights, lo, hi, p, guess);
  if (guessed) gather(values, weights, guess);
  double q[2];
  for (int t = 0; t < 2; ++t) {
    const bracket& g = guess[t];
    // The bracket holds q(p) when the weight reaches p within it.
    if (guessed && g.below < p[t] && g.below + g.inside >= p[t]) {
      q[t] = refine(members_[t], g.count, g.lo, g.hi, g.below, p[t]);
    } else {
      q[t] = select_by_histogram(values, weights, lo, hi, p[t], members_[t]);
    }
  }
  return interval(q[0], q[1]);
}

}  // namespace psse
