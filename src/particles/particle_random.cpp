#include "particles/particle_random.h"

#include <cmath>

#include "interval/interval.h"

namespace psse {

namespace {

// exp(-x²/2), the density up to its constant.
double bell(double x) { return std::exp(-0.5 * x * x); }

}  // namespace

normal_ziggurat::normal_ziggurat() {
  constexpr double r = tail_start;
  // Each layer's area: the base's rectangle and the tail beyond r together.
  const double area = r * bell(r) + std::sqrt(half_pi) * std::erfc(r / std::sqrt(2.0));
  double f = bell(r);
  x_[0] = area / f;
  x_[1] = r;
  for (int i = 2; i < layers; ++i) {
    x_[i] = std::sqrt(-2 * std::log(area / x_[i - 1] + f));
    f = bell(x_[i]);
  }
  x_[layers] = 0;
  for (int i = 0; i < layers; ++i) ratio_[i] = x_[i + 1] / x_[i];
}

double normal_ziggurat::draw_edge(std::uint64_t& state, int i, double u) const {
  for (;;) {
    if (i == 0) {
      // The tail beyond r, by Marsaglia's method; the logarithms' arguments
      // lie in (0, 1].
      double t = 0;
      for (;;) {
        t = std::log((top_53_bits(next_word(state)) + 1) * 0x1.0p-53) / tail_start;
        const double s = std::log((top_53_bits(next_word(state)) + 1) * 0x1.0p-53);
        if (!(-2 * s < t * t)) break;
      }
      return u < 0 ? t - tail_start : tail_start - t;
    }
    // The wedge: accept x when a uniform height in the layer lies under
    // the density, both sides divided by the density at x.
    const double x = u * x_[i];
    const double f0 = std::exp(-0.5 * (x_[i] * x_[i] - x * x));
    const double f1 = std::exp(-0.5 * (x_[i + 1] * x_[i + 1] - x * x));
    if (f1 + unit_uniform(next_word(state)) * (f0 - f1) < 1.0) return x;
    const std::uint64_t word = next_word(state);
    i = static_cast<int>(word & 0xFF);
    u = signed_unit(word);
    if (std::fabs(u) < ratio_[i]) return u * x_[i];
  }
}

}  // namespace psse
