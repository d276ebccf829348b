/*
 * Turns counts and event times into estimates with their uncertainty: a score interval for a
 * share, a survival curve with a band at each step, and an interpolated quantile. The curve is
 * made in one pass over a sorted copy of the runs, and kaplan_meier is just its last point.
 */
#include "app/campaign/statistics.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace psse {

namespace {

// The 97.5 % point of the standard normal distribution.
constexpr double z95 = 1.959963984540054;

}  // namespace

proportion_interval wilson_interval(int successes, int trials) {
  if (trials <= 0) return {};
  const double n = trials;
  const double p = successes / n;
  const double z2 = z95 * z95;
  const double centre = (p + z2 / (2 * n)) / (1 + z2 / n);
  const double half = z95 * std::sqrt(p * (1 - p) / n + z2 / (4 * n * n)) / (1 + z2 / n);
  // At 0 and at n the bound is exactly 0 (1), which the subtraction only
  // reaches to within a rounding.
  const double lower = successes == 0 ? 0.0 : std::max(0.0, centre - half);
  const double upper = successes == trials ? 1.0 : std::min(1.0, centre + half);
  return {lower, upper};
}

namespace {

// Events first among equal times.
std::vector<survival_time> in_time_order(std::vector<survival_time> runs) {
  std::sort(runs.begin(), runs.end(), [](const survival_time& a, const survival_time& b) {
    return a.time != b.time ? a.time < b.time : a.event > b.event;
  });
  return runs;
}

void set_band(survival_point& p, double greenwood) {
  // At 1 the logarithm is 0 and would be divided by; at 0 it is infinite.
  if (p.survival <= 0 || p.survival >= 1) {
    p.lower = p.upper = p.survival;
    return;
  }
  const double log_s = std::log(p.survival);
  const double se = std::sqrt(greenwood) / std::fabs(log_s);
  // Survival lies between 0 and 1 here, so the exponent above 1 gives the lower bound.
  p.lower = std::pow(p.survival, std::exp(z95 * se));
  p.upper = std::pow(p.survival, std::exp(-z95 * se));
}

}  // namespace

std::vector<survival_point> kaplan_meier_curve(const std::vector<survival_time>& runs, int last) {
  const std::vector<survival_time> sorted = in_time_order(runs);
  std::vector<survival_point> curve;
  double survival = 1, greenwood = 0;
  std::size_t at_risk = sorted.size(), i = 0;
  for (int t = 0; t <= last; ++t) {
    survival_point p;
    // Taken before the runs that end at t leave, so they still count as at risk at t.
    p.at_risk = static_cast<int>(at_risk);
    // Times before 0 count at 0.
    std::size_t events = 0, leaving = 0;
    for (; i < sorted.size() && sorted[i].time <= t; ++i, ++leaving) events += sorted[i].event;
    if (events > 0) {
      const double n = static_cast<double>(at_risk), d = static_cast<double>(events);
      survival *= 1 - d / n;
      // With 4 at risk and 1 event, survival is multiplied by 0.75 and 1/12 is added. When
      // everyone left has the event the term would divide by zero; survival is then 0 and set_band
      // ignores the sum.
      greenwood += n > d ? d / (n * (n - d)) : 0;
    }
    at_risk -= leaving;
    p.survival = survival;
    set_band(p, greenwood);
    curve.push_back(p);
  }
  return curve;
}

double kaplan_meier(const std::vector<survival_time>& runs, int time) {
  // A negative time would give an empty curve, which has no last point.
  if (time < 0) return 1;
  return kaplan_meier_curve(runs, time).back().survival;
}

double quantile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const double h = (static_cast<double>(values.size()) - 1) * p;
  const std::size_t below = static_cast<std::size_t>(std::floor(h));
  // At p = 1 there is no value above the last, so the last is used twice.
  const std::size_t above = std::min(below + 1, values.size() - 1);
  return values[below] + (h - static_cast<double>(below)) * (values[above] - values[below]);
}

}  // namespace psse
