// The main window: the eleven live panes, the "Start" button and the status
// memo. It owns the run context; every experiment runs through the same
// code as `psse run`.
#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QString>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "app/run/run.h"
#include "app/run/run_context.h"
#include "app/window/pane_view.h"

class QLabel;
class QLayout;
class QPlainTextEdit;
class QPushButton;

namespace psse {

inline constexpr const char* application_title = "Probabilistic Set-membership State Estimation";

class TForm1 : public QMainWindow {
 public:
  // How an error is shown to the user; a message box unless replaced.
  using error_display = std::function<void(const QString&)>;

  // Gives the frames their default state and builds the observer, the
  // controller and the vehicle from the configuration folder. A
  // configuration error is shown; the window stays usable.
  explicit TForm1(const run_request& request, error_display show_error = {});
  ~TForm1() override;

  // The controls, also found by their names ("Button1", "Memo1", "Image1"
  // ... "Image10", "Image_courbes") through findChild.
  QPushButton* Button1 = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
  std::array<pane_view*, pane_count> images{};  // in frame order

  // One experiment: hide the button, run, save the pictures.
  void Button1Click();
  // A click on the window's background: the button shows again.
  void FormClick();

  // The memo's text exactly as the last report (or error) set it.
  QString memo_text() const;
  // The status line under the panes: the configuration's warnings.
  QString status_line() const;
  run_context& context() { return session_.context(); }
  const start_report& last_result() const { return last_result_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // The window's content, laid out from the panes' sizes.
  QWidget* build_layout();
  QLayout* header_row(QWidget* content);
  std::string shown_folder() const;
  QLayout* curves_row(QWidget* content);
  QLayout* captioned_pane(pane_id id) const;
  void connect_refresh_hooks();
  // Lets the panes repaint during a run, at most about 30 times a second.
  void show_progress();
  void show_memo();
  void show_error(const QString& message);
  // In the memo until a report replaces it, and on the status line.
  void show_warnings(const std::vector<std::string>& warnings);

  // What the run reports as it goes: warnings, and whether to stop.
  run_hooks hooks();

  run_session session_;
  run_context& ctx_;
  error_display error_display_;
  start_report last_result_;
  QElapsedTimer since_repaint_;
  bool running_ = false;
  bool closing_ = false;
  bool memo_changed_ = false;
};

}  // namespace psse
