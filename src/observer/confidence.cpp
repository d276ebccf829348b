#include "observer/confidence.h"

#include <cmath>

#include "interval/interval.h"

namespace psse {

// Every operation in the order written: the reported figures are this
// formula's own values, not the error function's.
double erf_approx(double x) {
  const double c = x * x;
  const double A = ((pi - 4) * 3) * (pi - 4);
  const double B = (2 * pi) * (pi - 4) - ((pi - 3) * 8) * c;
  const double e = std::exp(c * (A / B - 1));
  const double r = std::sqrt(1 - e);
  return x >= 0 ? r : -r;
}

double binomial_tail(int n, double p, int k) {
  // Certain readings: every one genuine (p = 1) or every one an outlier.
  if (p == 1) return 0;
  if (p == 0) return k < n ? 1 : 0;
  const double f = n * (1 - p) - k - 1;
  const int two_n = 2 * n;
  const double s = std::sqrt(two_n * p * (1 - p));
  return (erf_approx(f / s) + 1) * 0.5;
}

void compute_confidence(observer& obs, double p_inlier) {
  // A window of no reading can hold no outlier.
  if (obs.m <= 0) {
    obs.bk = 1;
    obs.alpha_bk = 1;
    return;
  }
  const double F = binomial_tail(obs.m, p_inlier, obs.q);
  obs.bk = 1 - F;
  obs.alpha_bk = std::exp(std::log(1 - F) / obs.m);
}

void decay_confidence(observer& obs) { obs.bk = obs.bk * obs.alpha_bk; }

}  // namespace psse
