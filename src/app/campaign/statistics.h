// The statistics a campaign reports over its runs: binomial intervals,
// survival curves, percentiles.
#pragma once

#include <vector>

namespace psse {

struct proportion_interval {
  double lower = 0;
  double upper = 1;
};

// The 95 % Wilson score interval of `successes` out of `trials`; [0, 1]
// when there is no trial.
proportion_interval wilson_interval(int successes, int trials);

// One run's time to its event, or to its end when the event did not happen
// (censored).
struct survival_time {
  int time = 0;
  bool event = false;
};

// Kaplan–Meier estimate of the probability that the event has not happened
// by `time`: runs censored before `time` leave the risk set at their end,
// an event and a censoring at the same time count the event first.
double kaplan_meier(const std::vector<survival_time>& runs, int time);

// The estimate at one time, with the runs still at risk there and its 95 %
// band: Greenwood's variance on the log(-log) scale, which keeps the band
// inside [0, 1]; the band is the point itself where the estimate is 1 or 0.
struct survival_point {
  int at_risk = 0;
  double survival = 1;
  double lower = 1;
  double upper = 1;
};

// The estimate at every time 0 … last.
std::vector<survival_point> kaplan_meier_curve(const std::vector<survival_time>& runs, int last);

// The p-th quantile (0 ≤ p ≤ 1) with linear interpolation between order
// statistics (the sample quantile of type 7); 0 for no value.
double quantile(std::vector<double> values, double p);

}  // namespace psse
