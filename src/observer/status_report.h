// The observer's report at every step: two dots on the curves pane and the
// memo's status text.
#pragma once

#include <string>

#include "observer/observer.h"
#include "vehicle/run_state.h"

namespace psse {

// Two dots at the run's time on its curves pane, then the memo's text,
// written only when the window shows the memo or the curves pane draws.
void report_status(run_state& run, const observer& obs);

}  // namespace psse
