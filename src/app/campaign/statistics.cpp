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
  return {std::max(0.0, centre - half), std::min(1.0, centre + half)};
}

double kaplan_meier(const std::vector<survival_time>& runs, int time) {
  std::vector<survival_time> sorted = runs;
  std::sort(sorted.begin(), sorted.end(), [](const survival_time& a, const survival_time& b) {
    return a.time != b.time ? a.time < b.time : a.event > b.event;
  });
  double survival = 1;
  std::size_t at_risk = sorted.size();
  for (std::size_t i = 0; i < sorted.size() && sorted[i].time <= time;) {
    const int t = sorted[i].time;
    std::size_t events = 0, leaving = 0;
    for (; i < sorted.size() && sorted[i].time == t; ++i, ++leaving) events += sorted[i].event;
    if (events > 0) survival *= 1 - static_cast<double>(events) / static_cast<double>(at_risk);
    at_risk -= leaving;
  }
  return survival;
}

double quantile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const double h = (static_cast<double>(values.size()) - 1) * p;
  const std::size_t below = static_cast<std::size_t>(std::floor(h));
  const std::size_t above = std::min(below + 1, values.size() - 1);
  return values[below] + (h - static_cast<double>(below)) * (values[above] - values[below]);
}

}  // namespace psse
