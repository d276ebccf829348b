// The run's parameters as the window edits them: seed, window, tolerance,
// budgets, p_inlier, threads, step limit, range tolerance, map error and
// the recovery rule. Each row shows the value the files
// (or the request's defaults) give; an edit replaces it for the window's
// runs only, checked by the command line's rules and said in its words.
// Nothing is ever written to a file.
#pragma once

#include <QString>
#include <QWidget>
#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/run/run_request.h"
#include "config/failure.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace psse {

class run_settings_panel : public QWidget {
 public:
  explicit run_settings_panel(QWidget* parent = nullptr);

  // The values of m, q and the budgets in the folder's observer.txt; when
  // the file cannot be read they show as unreadable (the window says why).
  // Edits are kept.
  void load(const std::filesystem::path& folder);

  // Shows the request's seed, p_inlier, threads, max_steps, range
  // tolerance, map error, recovery rule and its
  // overrides of m, q and the budgets; a value equal to the files' (or the
  // default) shows as no edit.
  void set_request(const run_request& request);

  // `base` with the panel's seed, p_inlier, threads, max_steps, range
  // tolerance, map error and recovery rule, and an
  // override for each of m, q and the budgets that departs from the files
  // (the panel replaces base's overrides of these; those of other settings
  // stay). Throws option_error naming the first invalid field.
  run_request request(const run_request& base) const;

  // The first invalid field's message ("seed: must be a whole number from
  // 0 to 4294967295"); empty when every field is valid.
  QString problem() const;

  // Called when an edit is committed (Return, or the editor left) with a
  // new text, and by "Use the files' values" when it cleared something.
  std::function<void()> on_changed;

  // The rows, in this order: seed, m, q, budget_startup, budget_tracking,
  // p_inlier, threads, max_steps, range_tolerance, map_error. Each editor
  // is found by its field's name through findChild, its reference by the
  // name and "_reference", its message by the name and "_problem"; then the
  // combo box "recovery" (its reference "recovery_reference"); the button
  // is "use_files".
  static constexpr int field_count = 10;

 protected:
  // A click on the panel is not a click on the window's background.
  void mousePressEvent(QMouseEvent* event) override;

 private:
  struct row {
    QLabel* name = nullptr;
    QLineEdit* editor = nullptr;
    QLabel* reference = nullptr;  // "observer.txt: 50", "default: 1"
    QLabel* problem = nullptr;    // red, under the editor
    std::optional<double> value;  // the files' or the default; none when unreadable
    QString committed;            // the text on_changed last reported
  };

  // The first invalid field, and what it allows.
  std::optional<option_error> first_problem() const;
  void show_reference(int field);
  void show_text(int field, const std::string& text);
  void refresh(int field);
  void commit(int field);
  void use_files_values();
  void show_recovery(recovery_rule rule);
  void commit_recovery();

  std::array<row, field_count> rows_;
  QComboBox* recovery_ = nullptr;
  recovery_rule committed_recovery_ = recovery_rule::none;
};

}  // namespace psse
