// The run settings panel: the files' values beside each editor, edits as
// the request's values, bad texts refused in the command line's words, and
// Return kept from the window's Start.
#include "app/window/run_settings_panel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QVBoxLayout>
#include <map>
#include <string>

#include "app/run/scenario_folder.h"

namespace psse {
namespace {

using psse::test_support::scenario_folder;

// Keyed by name, so a comparison doesn't depend on the order in which the panel lists its
// overrides. Of two overrides with one name the later value stays, so a repeated name doesn't show
// in the map.
std::map<std::string, double> by_name(const std::vector<setting_override>& overrides) {
  std::map<std::string, double> named;
  for (const setting_override& o : overrides) named[o.name] = o.value;
  return named;
}

// A panel on a folder whose observer.txt says m 6, q 2, budgets 5 and 1.
struct PanelOnSmallFolder : ::testing::Test {
  // Declared before the panel, so the folder is built first and destroyed last.
  scenario_folder folder;
  run_settings_panel panel;

  PanelOnSmallFolder() {
    // The files must be written before load, whose reading of them the reference labels show.
    folder.write_small(6, 2, "g 5 5 0.7\n", 1);
    panel.load(folder.path());
  }
  // Looked up by object name, and null when there is none. The tests use the result unchecked, so
  // renaming an editor in the panel has to be matched here.
  QLineEdit* editor(const char* name) { return panel.findChild<QLineEdit*>(name); }
  QComboBox* recovery() { return panel.findChild<QComboBox*>("recovery"); }
  // As a user picks it: the combo box says so by activated.
  void choose(const char* rule) {
    // Setting the text from code changes the selection but doesn't emit activated, hence the
    // explicit signal after it.
    recovery()->setCurrentText(rule);
    emit recovery()->activated(recovery()->currentIndex());
  }
  QString reference(const std::string& name) {
    return panel.findChild<QLabel*>(QString::fromStdString(name + "_reference"))->text();
  }
  // Gives the label itself, not its text as reference does, because the tests also ask whether it
  // is hidden.
  QLabel* problem_label(const std::string& name) {
    return panel.findChild<QLabel*>(QString::fromStdString(name + "_problem"));
  }
  void edit(const char* name, const QString& text) {
    // setText alone leaves the edit uncommitted: a line edit emits editingFinished on Return or on
    // losing focus, never for a change made by code. Tests that check uncommitted text call
    // setText directly instead of this helper.
    editor(name)->setText(text);
    emit editor(name)->editingFinished();
  }
};

TEST_F(PanelOnSmallFolder, ShowsTheFilesValuesAndTheDefaults) {
  EXPECT_EQ(reference("seed"), "default: 1");
  EXPECT_EQ(reference("m"), "observer.txt: 6");
  EXPECT_EQ(reference("q"), "observer.txt: 2");
  EXPECT_EQ(reference("budget_startup"), "observer.txt: 5");
  EXPECT_EQ(reference("budget_tracking"), "observer.txt: 1");
  EXPECT_EQ(reference("p_inlier"), "default: 0.5");
  EXPECT_EQ(reference("threads"), "default: 1");
  EXPECT_EQ(reference("max_steps"), "default: 10000");
  EXPECT_EQ(reference("range_tolerance"), "default: 0");
  EXPECT_EQ(reference("map_error"), "default: 0");
  EXPECT_EQ(reference("recovery"), "default: none");
  EXPECT_EQ(recovery()->currentText(), "none");

  // With nothing edited, the values of observer.txt are not copied into the request as overrides.
  const run_request r = panel.request(run_request{});
  EXPECT_EQ(r.seed, 1);
  EXPECT_EQ(r.p_inlier, 0.5);
  EXPECT_EQ(r.threads, 1);
  EXPECT_EQ(r.max_steps, 10000);
  EXPECT_EQ(r.range_tolerance, 0);
  EXPECT_EQ(r.map_error, 0);
  EXPECT_EQ(r.recovery, recovery_rule::none);
  EXPECT_TRUE(r.overrides.empty());
  EXPECT_EQ(panel.problem(), "");
}

// Only what departs from observer.txt replaces it; the file rules the rest.
TEST_F(PanelOnSmallFolder, AnEditDepartingFromTheFileBecomesAnOverride) {
  // The comparison with the file is by number, not by text: " 6.0 " equals the file's 6 and gives
  // no override. Zero and negative values count as edits like others, so q = 0 must not be taken
  // for an empty field.
  const struct {
    const char* name;
    QString text;
    std::map<std::string, double> overrides;
  } cases[] = {
      {"m", "8", {{"m", 8}}},
      {"m", "6", {}},
      {"m", " 6.0 ", {}},
      {"q", "0", {{"q", 0}}},
      {"budget_startup", "-3", {{"budget_startup", -3}}},
      {"budget_tracking", "1", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " = \"" + c.text.toStdString() + "\"");
    // The cases share one panel, so the previous edit is cleared first. Otherwise the q = 0 of one
    // case would still be among the overrides when budget_startup = -3 is checked.
    panel.findChild<QPushButton*>("use_files")->click();
    edit(c.name, c.text);
    EXPECT_EQ(by_name(panel.request(run_request{}).overrides), c.overrides);
    EXPECT_EQ(editor(c.name)->font().bold(), !c.overrides.empty());
  }
}

TEST_F(PanelOnSmallFolder, KeepsOverridesOfOtherSettingsAndReplacesItsOwn) {
  run_request base;
  // The panel has no editor for p2, so that override passes through. It does have one for m, which
  // is empty here: the base's m = 20 is dropped and the file's 6 applies again. For q the typed 4
  // replaces the base's 3.
  base.overrides = {{"p2", 2}, {"m", 20}, {"q", 3}};
  edit("q", "4");
  EXPECT_EQ(by_name(panel.request(base).overrides),
            (std::map<std::string, double>{{"p2", 2}, {"q", 4}}));
}

TEST_F(PanelOnSmallFolder, RefusesBadTextsInTheCommandLinesWords) {
  // Several cases sit just past a limit: 4294967296 is one more than the largest seed, 1000001 one
  // more than the largest budget. The text for threads stops before its upper limit, so the test
  // doesn't fix that number; this is why messages are compared by their beginning.
  const struct {
    const char* name;
    QString text;
    std::string allowed;
  } cases[] = {
      {"seed", "-1", "must be a whole number from 0 to 4294967295"},
      {"seed", "4294967296", "must be a whole number from 0 to 4294967295"},
      {"seed", "abc", "must be a whole number from 0 to 4294967295"},
      {"seed", "1.5", "must be a whole number from 0 to 4294967295"},
      {"m", "0.5", "must be a whole number from 0 to 10000"},
      {"m", "abc", "must be a whole number from 0 to 10000"},
      {"budget_tracking", "1000001", "must be a whole number from -1000000 to 1000000"},
      {"p_inlier", "1.5", "must be a number from 0 to 1"},
      {"p_inlier", "half", "must be a number from 0 to 1"},
      {"threads", "0", "must be a whole number from 1 to "},
      {"max_steps", "0", "must be a whole number from 1 to 1000000000"},
      {"range_tolerance", "10.5", "must be a number of metres from 0 to 10"},
      {"range_tolerance", "wide", "must be a number of metres from 0 to 10"},
      {"map_error", "-0.01", "must be a number of metres from 0 to 10"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " = \"" + c.text.toStdString() + "\"");
    // Not committed on purpose: the problem has to show while the text is still being typed.
    editor(c.name)->setText(c.text);
    // The panel's problem carries the field's name in front, as in "threads: must be ...", while
    // the label beside the editor leaves it out.
    const std::string message = std::string(c.name) + ": " + c.allowed;
    EXPECT_TRUE(panel.problem().toStdString().starts_with(message))
        << panel.problem().toStdString();
    EXPECT_FALSE(problem_label(c.name)->isHidden());
    EXPECT_TRUE(problem_label(c.name)->text().toStdString().starts_with(c.allowed));
    // A bad field makes request throw instead of falling back to a default. An exception of
    // another type isn't caught here and fails the test as well.
    try {
      panel.request(run_request{});
      ADD_FAILURE() << "no error";
    } catch (const option_error& e) {
      EXPECT_EQ(e.kind(), failure_kind::bad_input);
      EXPECT_EQ(e.option(), c.name);
      EXPECT_EQ(QString::fromStdString(e.what()), panel.problem());
    }
    // An empty field is valid, and clearing it also readies the shared panel for the next case.
    editor(c.name)->clear();
    EXPECT_EQ(panel.problem(), "");
    EXPECT_TRUE(problem_label(c.name)->isHidden());
  }
}

TEST_F(PanelOnSmallFolder, NamesTheFirstBadFieldOfSeveral) {
  // The later field is spoilt first, so the answer q shows that the panel's field order decides,
  // not the order of the edits.
  editor("max_steps")->setText("0");
  editor("q")->setText("-1");
  EXPECT_TRUE(panel.problem().startsWith("q: "));
}

TEST_F(PanelOnSmallFolder, ShowsARequestAndGivesItBack) {
  run_request shown;
  shown.seed = 7;
  shown.p_inlier = 0.25;
  shown.threads = 2;
  shown.max_steps = 500;
  shown.range_tolerance = 0.05;
  shown.map_error = 0.03;
  shown.recovery = recovery_rule::hold_relocalise;
  // m as the file has it shows as no edit, and stays out of the overrides.
  shown.overrides = {{"q", 3}, {"m", 6}, {"budget_tracking", 4}, {"p3", 9}};
  panel.set_request(shown);
  EXPECT_EQ(editor("seed")->text(), "7");
  EXPECT_EQ(editor("p_inlier")->text(), "0.25");
  EXPECT_EQ(editor("q")->text(), "3");
  EXPECT_EQ(editor("m")->text(), "");
  EXPECT_EQ(editor("range_tolerance")->text(), "0.05");
  EXPECT_EQ(editor("map_error")->text(), "0.03");
  EXPECT_EQ(recovery()->currentText(), "hold-relocalise");

  // Into a request that had other values: the panel's win.
  const run_request back = panel.request(run_request{});
  EXPECT_EQ(back.seed, 7);
  EXPECT_EQ(back.p_inlier, 0.25);
  EXPECT_EQ(back.threads, 2);
  EXPECT_EQ(back.max_steps, 500);
  EXPECT_EQ(back.range_tolerance, 0.05);
  EXPECT_EQ(back.map_error, 0.03);
  EXPECT_EQ(back.recovery, recovery_rule::hold_relocalise);
  // q and budget_tracking come from the editors, p3 from the request passed in, and m = 6 is
  // dropped because it equals the file's value.
  EXPECT_EQ(by_name(panel.request(shown).overrides),
            (std::map<std::string, double>{{"q", 3}, {"budget_tracking", 4}, {"p3", 9}}));

  // Default values show as empty editors, so seed 1 is not written out as "1".
  panel.set_request(run_request{});
  for (QLineEdit* e : panel.findChildren<QLineEdit*>())
    EXPECT_EQ(e->text(), "") << e->objectName().toStdString();
  EXPECT_EQ(recovery()->currentText(), "none");
  // The rule none is a choice like the others: it replaces the hold_relocalise of the request
  // passed in.
  EXPECT_EQ(panel.request(shown).recovery, recovery_rule::none);
}

TEST_F(PanelOnSmallFolder, ReportsACommittedChangeOnce) {
  int changes = 0;
  panel.on_changed = [&] { ++changes; };
  edit("seed", "5");
  EXPECT_EQ(changes, 1);
  edit("seed", "5");  // Return again, or the editor left, with the same text
  EXPECT_EQ(changes, 1);
  panel.set_request(run_request{});  // the window's own doing: not a user's edit
  EXPECT_EQ(changes, 1);

  // The edit is the second change and the click that clears it the third. The next click finds
  // nothing to clear and reports nothing.
  edit("m", "9");
  auto* use_files = panel.findChild<QPushButton*>("use_files");
  use_files->click();
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(editor("m")->text(), "");
  EXPECT_TRUE(panel.request(run_request{}).overrides.empty());
  use_files->click();
  EXPECT_EQ(changes, 3);

  choose("escalate");
  EXPECT_EQ(changes, 4);
  choose("escalate");  // the same rule again
  EXPECT_EQ(changes, 4);
  EXPECT_EQ(panel.request(run_request{}).recovery, recovery_rule::escalate);
  // The button also takes the recovery rule back to none, though that rule has no value in
  // observer.txt.
  use_files->click();
  EXPECT_EQ(changes, 5);
  EXPECT_EQ(recovery()->currentText(), "none");
  EXPECT_EQ(panel.request(run_request{}).recovery, recovery_rule::none);
}

TEST(RunSettingsPanel, AnUnreadableFileLeavesTheOtherFieldsWorking) {
  scenario_folder folder;
  folder.write("observer.txt", "not a number\n");
  run_settings_panel panel;
  panel.load(folder.path());
  EXPECT_EQ(panel.findChild<QLabel*>("m_reference")->text(), "observer.txt: unreadable");
  // Both texts are left uncommitted; request reads what the editors hold at that moment.
  panel.findChild<QLineEdit*>("seed")->setText("3");
  panel.findChild<QLineEdit*>("m")->setText("6");
  const run_request r = panel.request(run_request{});
  EXPECT_EQ(r.seed, 3);
  // With no file value to compare with, an edit is always an override.
  EXPECT_EQ(by_name(r.overrides), (std::map<std::string, double>{{"m", 6}}));
}

// A window whose Return is Start, as the main window's.
struct window_with_start : QWidget {
  int starts = 0;
  int keys = 0;  // key presses that reached the window
  // Owned by the window as its child, so it needs no delete.
  run_settings_panel* panel = new run_settings_panel(this);

  window_with_start() {
    // A shortcut's default context is the whole window, so Return in a child editor would fire it
    // unless that editor's side claims the key first.
    auto* start = new QShortcut(QKeySequence(Qt::Key_Return), this);
    QObject::connect(start, &QShortcut::activated, this, [this] { ++starts; });
    (new QVBoxLayout(this))->addWidget(panel);
  }
  // Qt hands a key event that a child leaves unaccepted up to its parent, so a Return or Enter the
  // panel lets through is counted here. Enter has no shortcut in this window and would show up
  // only in this count.
  void keyPressEvent(QKeyEvent*) override { ++keys; }
};

TEST(RunSettingsPanel, TabReachesEveryEditorAndReturnCommitsWithoutStarting) {
  window_with_start window;
  window.show();
  window.activateWindow();
  // Fatal on failure, because without an active window focusWidget may be null and is used
  // unchecked below.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  int changes = 0;
  window.panel->on_changed = [&] { ++changes; };

  auto* seed = window.panel->findChild<QLineEdit*>("seed");
  seed->setFocus();
  QStringList reached{QApplication::focusWidget()->objectName()};
  // Every row's editor, then the recovery rule's combo box.
  for (int i = 1; i <= run_settings_panel::field_count; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    reached << QApplication::focusWidget()->objectName();
  }
  EXPECT_EQ(reached,
            QStringList({"seed", "m", "q", "budget_startup", "budget_tracking", "p_inlier",
                         "threads", "max_steps", "range_tolerance", "map_error", "recovery"}));

  auto* m = window.panel->findChild<QLineEdit*>("m");
  m->setFocus();
  QTest::keyClicks(m, "12");
  QTest::keyClick(m, Qt::Key_Return);
  QTest::keyClick(m, Qt::Key_Enter, Qt::KeypadModifier);
  // Counted since before the Tabs, so leaving untouched editors reported nothing. Return commits
  // the 12, and Enter on the same text adds no second change.
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(window.starts, 0);
  EXPECT_EQ(window.keys, 0);
  // No folder was loaded into this panel, so m has no file value to equal and becomes an override.
  EXPECT_EQ(window.panel->request(run_request{}).overrides.size(), 1u);
}

}  // namespace
}  // namespace psse
