// The probability that a window holds no more than q outliers, and its
// per-step decay while the vehicle is tracked.
#pragma once

#include "observer/observer.h"

namespace psse {

// A closed-form sigmoid shaped like the error function (not equal to it:
// its own values are the ones reported).
double erf_approx(double x);

// Probability that more than k of n readings, each genuine with probability
// p, are outliers (normal approximation).
double binomial_tail(int n, double p, int k);

// bk and alpha_bk from m, q and p_inlier, as each start-up step sets them.
void compute_confidence(observer& obs, double p_inlier);

// One tracking step's decay: bk times alpha_bk.
void decay_confidence(observer& obs);

}  // namespace psse
