#include "observer/status_report.h"

#include "config/number_text.h"

namespace psse {

namespace {

// Every line but the first starts with a blank, and the text ends with a
// line holding one blank, as the memo has always shown it.
constexpr const char* line_break = " \r\n ";

}  // namespace

void report_status(run_state& run, const observer& obs) {
  const int outliers = outliers_in_window(obs);
  const int n_genuine = obs.m - outliers;
  repere& curves = run.frame(curves_pane);
  plot_value(curves, run.t, n_genuine, clBlack, 1.0);
  plot_value(curves, run.t, obs.m - obs.q, clGray, 1.0);
  curves.refresh();

  // Formatted only where it can be seen, in the window's memo or beside a
  // drawn run: a run without drawing would spend its steps' only
  // allocations on it.
  if (!run.status.refresh_hook && !curves.can_draw()) return;
  std::string text = "t = " + format_real(run.t) + line_break;
  text += "m = " + std::to_string(obs.m) + line_break;
  text += "q = " + std::to_string(obs.q) + line_break;
  text += "Number of outliers = " + std::to_string(outliers) + line_break;
  text += "alpha_bk = " + format_real(obs.alpha_bk) + line_break;
  text += "bk = " + format_real(obs.bk) + line_break;
  run.status.text = text;
  run.status.refresh();
}

}  // namespace psse
