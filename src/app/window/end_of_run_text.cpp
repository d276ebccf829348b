/*
 * Puts the outcome of a run into words for the side panel and the status line. Both texts share
 * the sentences about the files and the next Start, but only the panel's are escaped, being rich
 * text.
 */
#include "app/window/end_of_run_text.h"

#include "app/run/run_summary.h"

namespace psse {

namespace {

QString what_became_of_the_files(const start_report& r, const run_request& request) {
  // The order decides: a cancelled run is reported as unsaved whatever else is set, and a problem
  // comes before the request's own choice not to save, which gives no sentence.
  if (r.run.reason == run_end::cancelled) return "Nothing saved.";
  if (!r.problems.empty()) return "Not saved: " + QString::fromStdString(r.problems.front());
  if (!request.save_results) return {};
  return "Saved info.txt and the bitmaps in " +
         QString::fromStdString(results_folder_text(request)) + ".";
}

}  // namespace

end_of_run_text describe_end_of_run(const start_report& r, const run_request& request,
                                    bool list_done, int startup_steps) {
  const bool stopped = r.run.reason == run_end::cancelled;
  const QString files = what_became_of_the_files(r, request);
  QString next;
  if (stopped) {
    next = "The next Start begins afresh.";
  } else if (list_done) {
    next = QString(
               "The controller's list is done: Start goes on from its end (the %1 start-up "
               "steps only); Start afresh (Ctrl+R) begins again from its first entry.")
               .arg(startup_steps);
  }
  // Escaping goes before the line breaks are put in; the other way round the <br> tags would show
  // as text.
  QString summary = QString::fromStdString(summary_text(r)).trimmed().toHtmlEscaped();
  summary.replace("\n", "<br>");
  end_of_run_text text;
  text.panel = summary + "<br><br>" + files.toHtmlEscaped();
  if (!next.isEmpty()) text.panel += "<br><br>" + next.toHtmlEscaped();
  text.status_line = QString("Run %1 ended at step %2, t = %3 s: %4. %5")
                         .arg(r.number)
                         .arg(r.run.k)
                         .arg(r.tally.t, 0, 'f', 2)
                         .arg(describe(r.run.reason))
                         .arg(files);
  // Appended after the arg calls, so its text is not searched for places to fill.
  if (!next.isEmpty()) text.status_line += "   " + next;
  return text;
}

}  // namespace psse
