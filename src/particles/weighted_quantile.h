// Weighted quantiles of the particles. q(p) is the smallest particle value
// v such that the total normalised weight of the particles with value <= v
// is at least p. Particles of weight 0 never change it (for p > 0 the value
// found always has weight); a total that rounding leaves below p gives the
// largest value with weight.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "interval/interval.h"

namespace psse {

// q(p) by sorting a copy: the definition, for tests and small tables.
// NaN when no weight is positive.
double weighted_quantile(std::span<const double> values, std::span<const double> weights, double p);

// q(p) for two p at once without sorting every value, in the manner of
// Floyd and Rivest's selection. A histogram of a sample of the weights
// brackets each q(p) between two values a and b; one pass over all the
// values sums the weight below a and gathers the members of [a, b], which
// hold q(p) unless the sample misled (then a histogram of all the values
// finds the bin that holds it). The members are narrowed by finer
// histograms of their own until few are left to sort: each bin keeps the
// values' order, so only the bin in which the cumulative weight reaches p
// can hold q(p). Linear in the number of values; the storage is allocated
// once.
class quantile_selector {
 public:
  // `capacity`: the most values one call is given.
  explicit quantile_selector(std::size_t capacity);

  // [q(p_lo), q(p_hi)]; [lo, hi] is the hull of the values of positive
  // weight, and some weight is positive.
  interval select(std::span<const double> values, std::span<const double> weights, double lo,
                  double hi, double p_lo, double p_hi);

 private:
  struct member {
    double value, weight;
  };
  // Where q(p) should lie: the weight below `a` and the members of [a, b].
  struct bracket {
    double a, b;
    double below = 0, inside = 0;
    std::size_t count = 0;
    double lo, hi;  // the members' hull
  };
  // The bin whose members hold q(p), and the weight below it.
  struct crossing {
    int bin;
    double below;
    bool found;
  };

  // Histograms `n` values over `bins` bins from lo at `scale` bins per
  // unit; the bins' totals go to totals_.
  template <class Value, class Weight>
  void histogram(std::size_t n, Value&& value, Weight&& weight, double lo, double scale, int bins);
  crossing find_crossing(int bins, double base, double p) const;
  bool guess_brackets(std::span<const double> values, std::span<const double> weights, double lo,
                      double hi, const double (&p)[2], bracket (&guess)[2]);
  void gather(std::span<const double> values, std::span<const double> weights, bracket (&guess)[2]);
  double select_by_histogram(std::span<const double> values, std::span<const double> weights,
                             double lo, double hi, double p, std::vector<member>& members);
  double refine(std::vector<member>& members, std::size_t n, double lo, double hi, double base,
                double p);

  std::vector<double> lanes_;   // interleaved copies of the bins
  std::vector<double> totals_;  // their sums
  std::vector<member> members_[2];
};

}  // namespace psse
