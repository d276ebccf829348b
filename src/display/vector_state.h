// The toolkit's drawing routines may use 256-bit vector instructions and
// leave the upper halves of the vector registers dirty; the estimator's
// code, built for the baseline instruction set, then pays a penalty on every
// floating-point instruction (twice as slow on some processors). Clearing
// them after drawing changes no number: baseline code never reads them.
#pragma once

namespace psse {

void leave_vector_registers_clean();

}  // namespace psse
