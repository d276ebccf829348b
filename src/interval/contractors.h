// Elementary contractors: each narrows the intervals of one constraint in
// place and never widens them.
//
// direction 1 narrows the result variable from the operands, -1 narrows the
// operands from the result; other values do nothing, except for
// contract_sqr and contract_cross, which treat any value but 1 as -1.
#pragma once

#include "interval/interval.h"

namespace psse {

// Z = X + Y
void contract_add(interval& Z, interval& X, interval& Y, int direction);
// Z = a + Y
void contract_add_const(interval& Z, double a, interval& Y, int direction);
// Z = X - Y
void contract_sub(interval& Z, interval& X, interval& Y, int direction);
// Z = a - Y
void contract_const_sub(interval& Z, double a, interval& Y, int direction);
// Z = a * Y
void contract_scale(interval& Z, double a, interval& Y, int direction);
// Y = X^2
void contract_sqr(interval& Y, interval& X, int direction);
// Y = sin X
void contract_sin(interval& Y, interval& X, int direction);
// Y = cos X
void contract_cos(interval& Y, interval& X, int direction);
// Z = a * Y - b * X; Z itself is only narrowed forwards.
void contract_cross(interval& Z, double a, double b, interval& X, interval& Y, int direction);

// V = V intersected with E.
inline void narrow(interval& V, const interval& E) { V = intersect(V, E); }

}  // namespace psse
