// What the window says when a run has ended: the side panel's summary (the
// lines `psse run` prints, then what became of the files and what the next
// Start does) and the status line's sentence.
#pragma once

#include <QString>

#include "app/run/run.h"

namespace psse {

struct end_of_run_text {
  QString panel;        // rich text
  QString status_line;  // plain
};

// `list_done`: the controller has no entry left; `startup_steps`: what a
// further Start then runs.
end_of_run_text describe_end_of_run(const start_report& report, const run_request& request,
                                    bool list_done, int startup_steps);

}  // namespace psse
