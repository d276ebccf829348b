/*
 * Checks components 1 to 4 of a box against the true x, y, theta and v, bounds included.
 */
#include "app/run/step_record.h"

namespace psse {

bool holds_true_state(const box& B, const step_record& r) {
  if (!r.has_truth || B.dim() < 4 || is_empty(B)) return false;
  const double truth[] = {r.x, r.y, r.theta, r.v};
  for (int i = 1; i <= 4; ++i) {
    // The whole condition is negated, so a NaN in the truth counts as outside.
    if (!(B[i].inf <= truth[i - 1] && truth[i - 1] <= B[i].sup)) return false;
  }
  return true;
}

}  // namespace psse
