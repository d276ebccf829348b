/*
 * Edits a run request as text, one line per field plus a choice of recovery rule. An empty editor
 * stands for the field's reference value, read from the observer's file by load() or taken from a
 * default run_request, and that value shows as the placeholder. set_request() fills the editors
 * and request() reads them back over a base request, so load() should come first for the settings
 * to have something to be compared with. While the user types, refresh() judges the text; once an
 * edit is finished, commit() reports it through on_changed, and programmatic changes do not.
 */
#include "app/window/run_settings_panel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "config/number_text.h"
#include "observer/observer.h"
#include "observer/recovery.h"
#include "observer/setting_rules.h"

namespace psse {

namespace {

// Indexes both fields and rows_, so the order must match the table below. m_field to
// budget_tracking_field must stay contiguous and hold exactly the fields of kind setting: several
// loops run from the one to the other.
enum field_index {
  seed_field,
  m_field,
  q_field,
  budget_startup_field,
  budget_tracking_field,
  p_inlier_field,
  threads_field,
  max_steps_field,
  range_tolerance_field,
  map_error_field,
};

// Decides how a field's text is parsed, which check it gets and how its value is written back.
enum class field_kind { count, setting, probability, metres };

struct field {
  const char* name;  // as the request, observer.txt and the messages name it
  field_kind kind;
  const char* meaning;
};

// One entry per field_index, in that order. The name does more than label the row: it is the
// editor's object name, the key for find_setting() and the name matched against a request's
// overrides.
constexpr field fields[run_settings_panel::field_count] = {
    {"seed", field_kind::count, "Initial state of the random generator"},
    {"m", field_kind::setting, "Window length: the number of most recent sonar readings used"},
    {"q", field_kind::setting, "Wrong readings tolerated per window"},
    {"budget_startup", field_kind::setting,
     "Bisection budget of each start-up estimate (the vehicle may be anywhere)"},
    {"budget_tracking", field_kind::setting, "Bisection budget of each tracking estimate"},
    {"p_inlier", field_kind::probability,
     "Probability that a reading is genuine (the vehicle's outlier draw and the observer's "
     "confidence read it)"},
    {"threads", field_kind::count,
     "Threads of the estimator: the same numbers and pictures, sooner on several cores"},
    {"max_steps", field_kind::count, "Step limit of the tracking phase"},
    {"range_tolerance", field_kind::metres,
     "Metres added on both sides of every range, for a map wrong by as much"},
    {"map_error", field_kind::metres,
     "Metres by which the true basin departs from the map (drawn from the seed)"},
};

// The combo box gets its items in this order, so its index is also an index here, in both
// directions.
constexpr recovery_rule rules[] = {recovery_rule::none, recovery_rule::hold_relocalise,
                                   recovery_rule::escalate};

// For fields of kind count only: any index without a case of its own gets the rule for max_steps.
count_rule rule_of(int field) {
  switch (field) {
    case seed_field:
      return seed_rule;
    case threads_field:
      return threads_rule();
    default:
      return max_steps_rule;
  }
}

// An empty problem means that the value passed its check; otherwise the value is not to be used.
struct reading {
  double value = 0;
  std::string problem;  // what the field allows, when its text is not that
};

// A field's text checked by the rule the request's check applies to it.
reading read_text(int field, const std::string& text) {
  reading r;
  switch (fields[field].kind) {
    case field_kind::count: {
      // Checked as a whole number before it becomes a double. The checks report by throwing, and
      // the exception's allowed() text becomes the message under the field.
      const long long count = count_from_text(text);
      try {
        check_count(rule_of(field), count);
        r.value = static_cast<double>(count);
      } catch (const option_error& e) {
        r.problem = e.allowed();
      }
      break;
    }
    case field_kind::probability:
      r.value = number_from_text(text);
      try {
        check_p_inlier(r.value);
      } catch (const option_error& e) {
        r.problem = e.allowed();
      }
      break;
    case field_kind::setting:
      r.value = number_from_text(text);
      // The result of find_setting() is dereferenced unchecked, so each setting's name in the
      // table has to be one it knows.
      r.problem = setting_value_problem(*find_setting(fields[field].name), r.value);
      break;
    case field_kind::metres:
      r.value = number_from_text(text);
      try {
        (field == map_error_field ? check_map_error : check_range_tolerance)(r.value);
      } catch (const option_error& e) {
        r.problem = e.allowed();
      }
      break;
  }
  return r;
}

// Trimmed, so an editor holding only blanks counts as empty and stands for the reference value.
std::string text_of(const QLineEdit* editor) { return editor->text().trimmed().toStdString(); }

// Counts are written as plain whole numbers, the others by round_trip(), so the text suits the
// parser read_text() picks for the kind.
std::string value_text(int field, double value) {
  if (fields[field].kind == field_kind::count) {
    return std::to_string(static_cast<long long>(value));
  }
  return round_trip(value);
}

// For the fields that are not settings; a setting's reference comes from load() instead. An index
// without a case gets the default of max_steps.
double default_of(int field) {
  const run_request defaults;
  switch (field) {
    case seed_field:
      return static_cast<double>(defaults.seed);
    case p_inlier_field:
      return defaults.p_inlier;
    case threads_field:
      return static_cast<double>(defaults.threads);
    case range_tolerance_field:
      return defaults.range_tolerance;
    case map_error_field:
      return defaults.map_error;
    default:
      return static_cast<double>(defaults.max_steps);
  }
}

bool is_setting(int field) { return fields[field].kind == field_kind::setting; }

// Enter on the keypad carries KeypadModifier, which is masked out so that both keys count. With
// Shift, Ctrl or Alt held the key is not plain and keeps its usual path.
bool is_plain_return(const QKeyEvent& e) {
  return (e.key() == Qt::Key_Return || e.key() == Qt::Key_Enter) &&
         (e.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// Return commits the edit and goes no further: the window's Return is Start.
class committing_editor : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;

 protected:
  bool event(QEvent* e) override {
    // Accepting the override makes the key a key press here, not a shortcut.
    if (e->type() == QEvent::ShortcutOverride && is_plain_return(*static_cast<QKeyEvent*>(e))) {
      e->accept();
      return true;
    }
    return QLineEdit::event(e);
  }
  void keyPressEvent(QKeyEvent* e) override {
    // QLineEdit goes first, since its handling of the key emits editingFinished and so runs
    // commit(). Accepting afterwards keeps the key from travelling on to the parent widgets.
    QLineEdit::keyPressEvent(e);
    if (is_plain_return(*e)) e->accept();
  }
};

void set_bold(QWidget* w, bool bold) {
  QFont font = w->font();
  font.setBold(bold);
  w->setFont(font);
}

}  // namespace

run_settings_panel::run_settings_panel(QWidget* parent) : QWidget(parent) {
  auto* grid = new QGridLayout;
  grid->setVerticalSpacing(2);
  // Each field takes two grid rows, the editor's and one for its message: field 3 uses rows 6 and
  // 7. Hidden messages take no height, and the recovery line follows at row 2 * field_count.
  for (int f = 0; f < field_count; ++f) {
    row& r = rows_[f];
    const QString name = fields[f].name;
    r.name = new QLabel(name, this);
    r.editor = new committing_editor(this);
    r.editor->setObjectName(name);
    r.reference = new QLabel(this);
    r.reference->setObjectName(name + "_reference");
    r.problem = new QLabel(this);
    r.problem->setObjectName(name + "_problem");
    r.problem->setStyleSheet("color: #c00000");
    r.problem->setWordWrap(true);
    r.problem->hide();
    r.name->setToolTip(fields[f].meaning);
    r.editor->setToolTip(fields[f].meaning);
    r.name->setBuddy(r.editor);
    // Must precede show_reference(), which prints this value. The settings stay without one until
    // load().
    if (!is_setting(f)) r.value = default_of(f);
    show_reference(f);
    grid->addWidget(r.name, 2 * f, 0);
    grid->addWidget(r.editor, 2 * f, 1);
    grid->addWidget(r.reference, 2 * f, 2);
    grid->addWidget(r.problem, 2 * f + 1, 1, 1, 2);
    // textChanged also fires for setText(), so filling the editors from code updates messages and
    // bold type as well. editingFinished comes from the user's Return or loss of focus, so only
    // that path can report a change.
    QObject::connect(r.editor, &QLineEdit::textChanged, this, [this, f] { refresh(f); });
    QObject::connect(r.editor, &QLineEdit::editingFinished, this, [this, f] { commit(f); });
  }
  // show_reference() has just written "unreadable" for these, having no value; before a folder is
  // loaded, "not read" is the truer word.
  for (int f = m_field; f <= budget_tracking_field; ++f) {
    rows_[f].reference->setText(QString("%1: not read").arg(observer_file));
  }
  // The rule is one of three names: a choice, not a text to check.
  auto* recovery_name = new QLabel("recovery", this);
  recovery_ = new QComboBox(this);
  recovery_->setObjectName("recovery");
  for (recovery_rule rule : rules) recovery_->addItem(rule_name(rule));
  const QString recovery_meaning =
      "After an empty paving: none (the run ends), hold-relocalise (carry the estimate, "
      "relocalise after m empty steps), escalate (pave again with more wrong readings allowed)";
  recovery_name->setToolTip(recovery_meaning);
  recovery_->setToolTip(recovery_meaning);
  recovery_name->setBuddy(recovery_);
  auto* recovery_reference =
      new QLabel(QString("default: ") + rule_name(run_request{}.recovery), this);
  recovery_reference->setObjectName("recovery_reference");
  grid->addWidget(recovery_name, 2 * field_count, 0);
  grid->addWidget(recovery_, 2 * field_count, 1);
  grid->addWidget(recovery_reference, 2 * field_count, 2);
  // activated fires when the user picks an item and not on setCurrentIndex(), so show_recovery()
  // can set the box without reporting a change.
  QObject::connect(recovery_, &QComboBox::activated, this, [this] { commit_recovery(); });
  auto* use_files = new QPushButton("Use the files' values", this);
  use_files->setObjectName("use_files");
  use_files->setToolTip("Clear every edit: the values of observer.txt and the defaults");
  QObject::connect(use_files, &QPushButton::clicked, this, [this] { use_files_values(); });

  auto* page = new QVBoxLayout(this);
  page->addLayout(grid);
  page->addWidget(use_files, 0, Qt::AlignLeft);
  page->addStretch();
}

// Replaces the settings' reference values and leaves the editors' text alone, so an edit survives
// a change of folder and is judged anew. If the observer cannot be read, all four settings lose
// their value and show as unreadable.
void run_settings_panel::load(const std::filesystem::path& folder) {
  std::optional<observer> read;
  try {
    std::vector<std::string> warnings;
    read.emplace(folder, warnings);
  } catch (const failure&) {
    // The window reports the file's fault when it opens the folder.
  }
  // Takes a pointer to one of the observer's int members, so that the case of a failed read is
  // handled once for all four.
  const auto value = [&](int observer::*member) -> std::optional<double> {
    if (!read) return std::nullopt;
    return (*read).*member;
  };
  rows_[m_field].value = value(&observer::m);
  rows_[q_field].value = value(&observer::q);
  rows_[budget_startup_field].value = value(&observer::budget_startup);
  rows_[budget_tracking_field].value = value(&observer::budget_tracking);
  for (int f = m_field; f <= budget_tracking_field; ++f) {
    show_reference(f);
    refresh(f);
  }
}

// A value equal to its reference is shown as an empty editor, not as text: with m = 10 in the
// file, an override of 10 leaves the editor blank and one of 12 shows "12". on_changed is not
// called.
void run_settings_panel::set_request(const run_request& request) {
  const auto shown = [&](int f, double value) {
    const std::optional<double>& files = rows_[f].value;
    return files && *files == value ? std::string() : value_text(f, value);
  };
  // Counts as text directly: a wide value need not survive a double.
  const auto shown_count = [&](int f, long long value) {
    return static_cast<double>(value) == rows_[f].value ? std::string() : std::to_string(value);
  };
  show_text(seed_field, shown_count(seed_field, request.seed));
  show_text(p_inlier_field, shown(p_inlier_field, request.p_inlier));
  show_text(threads_field, shown_count(threads_field, request.threads));
  show_text(max_steps_field, shown_count(max_steps_field, request.max_steps));
  show_text(range_tolerance_field, shown(range_tolerance_field, request.range_tolerance));
  show_text(map_error_field, shown(map_error_field, request.map_error));
  show_recovery(request.recovery);
  // A setting without an override is left to the file, so any text still in its editor is cleared.
  for (int f = m_field; f <= budget_tracking_field; ++f) {
    const auto o =
        std::find_if(request.overrides.begin(), request.overrides.end(),
                     [&](const setting_override& s) { return s.name == fields[f].name; });
    show_text(f, o == request.overrides.end() ? std::string() : shown(f, o->value));
  }
}

// Empty editors are skipped, since they stand for a reference value and have no text to check.
// With several faulty fields, the first in field order is the one reported.
std::optional<option_error> run_settings_panel::first_problem() const {
  for (int f = 0; f < field_count; ++f) {
    const std::string text = text_of(rows_[f].editor);
    if (text.empty()) continue;
    const reading r = read_text(f, text);
    if (!r.problem.empty()) return option_error(fields[f].name, r.problem);
  }
  return std::nullopt;
}

run_request run_settings_panel::request(const run_request& base) const {
  // Checking everything first lets the code below use the parsed values without looking at their
  // problems again.
  if (const std::optional<option_error> e = first_problem()) throw *e;
  const auto value = [&](int f) {
    const std::string text = text_of(rows_[f].editor);
    return text.empty() ? rows_[f].value : read_text(f, text).value;
  };
  // Starts from base, so whatever the panel has no row for passes through. The dereferences below
  // hold for empty editors because the constructor gave each of these fields a default.
  run_request r = base;
  r.seed = static_cast<long long>(*value(seed_field));
  r.p_inlier = *value(p_inlier_field);
  r.threads = static_cast<long long>(*value(threads_field));
  r.max_steps = static_cast<long long>(*value(max_steps_field));
  r.range_tolerance = *value(range_tolerance_field);
  r.map_error = *value(map_error_field);
  r.recovery = rules[recovery_->currentIndex()];
  const auto has_a_row = [](const setting_override& o) {
    return std::any_of(std::begin(fields), std::end(fields), [&](const field& f) {
      return f.kind == field_kind::setting && o.name == f.name;
    });
  };
  // Overrides of the four settings are dropped from base and rebuilt from the editors, so a
  // cleared edit really disappears and no name appears twice. Overrides of other settings stay.
  std::erase_if(r.overrides, has_a_row);
  for (int f = m_field; f <= budget_tracking_field; ++f) {
    const std::string text = text_of(rows_[f].editor);
    if (text.empty()) continue;
    const double v = read_text(f, text).value;
    // A text that repeats the file's value makes no override: with m = 10 there, "10" adds nothing
    // and "12" adds m = 12. Without a value from the file the comparison is unequal, so the typed
    // number is passed on.
    if (v != rows_[f].value) r.overrides.push_back({fields[f].name, v});
  }
  return r;
}

QString run_settings_panel::problem() const {
  const std::optional<option_error> e = first_problem();
  return e ? QString::fromStdString(e->what()) : QString();
}

// A press on the panel's bare area ends here and does not pass to the parent widget.
void run_settings_panel::mousePressEvent(QMouseEvent* event) { event->accept(); }

void run_settings_panel::show_reference(int field) {
  row& r = rows_[field];
  const QString source = is_setting(field) ? observer_file : "default";
  const QString value =
      r.value ? QString::fromStdString(value_text(field, *r.value)) : "unreadable";
  r.reference->setText(source + ": " + value);
  // The placeholder shows in an empty editor, which makes the value in force visible there; with
  // no value known it is left blank.
  r.editor->setPlaceholderText(r.value ? value : QString());
}

void run_settings_panel::show_text(int field, const std::string& text) {
  row& r = rows_[field];
  // Recorded before the editor changes, so that leaving the field later without an edit finds the
  // same text in commit() and reports nothing.
  r.committed = QString::fromStdString(text);
  r.editor->setText(r.committed);
}

void run_settings_panel::refresh(int field) {
  row& r = rows_[field];
  const std::string text = text_of(r.editor);
  const reading read = text.empty() ? reading{} : read_text(field, text);
  r.problem->setText(QString::fromStdString(read.problem));
  r.problem->setVisible(!read.problem.empty());
  // Bold marks an accepted value other than the reference. With 10 as reference, "10" stays plain
  // and "12" turns bold, while a faulty text gets its message and no bold type. If there is no
  // reference value, an accepted text counts as departing.
  const bool departs = !text.empty() && read.problem.empty() && read.value != r.value;
  set_bold(r.name, departs);
  set_bold(r.editor, departs);
}

void run_settings_panel::commit(int field) {
  row& r = rows_[field];
  const QString text = r.editor->text().trimmed();
  // editingFinished can come twice for one edit, at Return and again when the focus leaves; the
  // second finds nothing new. The comparison is of text, so "10" changed to "10.0" still counts as
  // a change.
  if (text == r.committed) return;
  // A faulty text is committed too: on_changed runs, and problem() then tells the listener what is
  // wrong.
  r.committed = text;
  if (on_changed) on_changed();
}

void run_settings_panel::show_recovery(recovery_rule rule) {
  // The rule must be one of those in rules; the position found becomes the combo box's index.
  const auto at = std::find(std::begin(rules), std::end(rules), rule);
  recovery_->setCurrentIndex(static_cast<int>(at - std::begin(rules)));
  committed_recovery_ = rule;
  set_bold(recovery_, rule != run_request{}.recovery);
}

void run_settings_panel::commit_recovery() {
  const recovery_rule chosen = rules[recovery_->currentIndex()];
  // Picking the current item again also fires activated, but is no change.
  if (chosen == committed_recovery_) return;
  show_recovery(chosen);
  if (on_changed) on_changed();
}

void run_settings_panel::use_files_values() {
  // Gathers whether anything departs before it is cleared, so that on_changed runs once for the
  // whole panel, and not at all if there was nothing to clear.
  bool cleared = committed_recovery_ != run_request{}.recovery;
  for (row& r : rows_) {
    // Looks at the editor as well as the committed text, so typing not yet committed counts as an
    // edit.
    cleared = cleared || !r.committed.isEmpty() || !r.editor->text().isEmpty();
    r.committed.clear();
    // Clearing a filled editor emits textChanged, and refresh() then removes the field's message
    // and bold type.
    r.editor->clear();
  }
  show_recovery(run_request{}.recovery);
  if (cleared && on_changed) on_changed();
}

}  // namespace psse
