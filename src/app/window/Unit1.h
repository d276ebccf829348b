// The main window: the eleven live panes, the run's controls and the
// status memo. It owns the run context (through its session); every
// experiment runs through the same code as `psse run`. A run goes on one
// step at a time between the window's events, so that it can be paused,
// paced, stepped, stopped and closed.
#pragma once

#include <QMainWindow>
#include <QString>
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/run/recorded_trace.h"
#include "app/run/run.h"
#include "app/window/pane_view.h"
#include "app/window/run_pacer.h"
#include "app/window/window_settings.h"

class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace psse {

class pane_grid;
class replay_panel;
class run_plots;
class run_settings_panel;

enum class window_view { panes, plots };

inline constexpr const char* application_title = "Probabilistic Set-membership State Estimation";

class TForm1 : public QMainWindow {
 public:
  // How an error is shown to the user; a message box unless replaced.
  using error_display = std::function<void(const QString&)>;

  // Builds the observer, the controller and the vehicle from the
  // configuration folder. A configuration error is shown; the window stays
  // usable.
  explicit TForm1(const run_request& request, error_display show_error = {});
  ~TForm1() override;

  // The controls, also found by their names ("Button1", "Memo1", "Image1"
  // ... "Image10", "Image_courbes", "Stop", "Pause", "Step", "Afresh",
  // "Speed", "Summary", "OpenResults") through findChild.
  QPushButton* Button1 = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
  std::array<pane_view*, pane_count> images{};

  // Start: a run begins and goes on between events. Nothing while a run
  // is going on.
  void Button1Click();
  // A click on the window's background: Start shows again, as it always
  // does now once a run has ended.
  void FormClick();
  void stop_run();
  void toggle_pause();
  // One step; starts a run paused when none is going.
  void step_run();
  // A new session from the folder's files and the seed, then Start.
  void start_afresh();
  void set_speed(int index);
  // Another scenario folder: a new session on it.
  void open_folder(const std::filesystem::path& folder);
  // Writes the trace of the session's runs, as `psse run --trace` would.
  bool export_trace(const std::filesystem::path& file, QString& problem) const;

  void show_view(window_view view);

  bool running() const { return pacer_.active(); }
  bool paused() const { return pacer_.paused(); }
  // Called when a run has ended (finished, stopped or failed to save).
  std::function<void()> on_run_end;

  // The memo's text exactly as the last report (or error) set it.
  QString memo_text() const;
  // The status line under the panes: the configuration's warnings, or
  // the last message.
  QString status_line() const;
  QString summary() const;
  run_context& context() { return session_->context(); }
  const run_request& request() const { return request_; }
  const start_report& last_result() const { return last_result_; }
  const recorded_trace& trace() const { return trace_; }
  replay_panel* replay() const { return replay_; }
  run_settings_panel* settings() const { return settings_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void build_controls();
  void build_actions();
  QWidget* build_panes();
  QWidget* build_side_panel();
  void renew_session();
  void open_session();
  void point_views_at_context();
  bool begin_run(bool paused);
  void end_run();
  void show_frame();
  void show_memo();
  void show_error(const QString& message);
  void show_message(const QString& message);
  void show_warnings(const std::vector<std::string>& warnings);
  void show_summary(const start_report& report);
  void show_replay();
  void show_replay_row(std::size_t row);
  void update_controls();
  void update_title();
  void remember_folder();
  void rebuild_recent_menu();
  void choose_folder();
  void choose_export_file();
  void show_keys();
  std::string shown_folder() const;

  // What the run reports as it goes: warnings, steps, whether to stop.
  run_hooks hooks();

  run_request request_;
  std::unique_ptr<run_session> session_;
  error_display error_display_;
  run_pacer pacer_;
  start_report last_result_;
  recorded_trace trace_;            // every start since the session began
  std::size_t last_start_row_ = 0;  // where the last start's rows begin
  window_memory memory_;
  bool stop_requested_ = false;
  bool afresh_next_ = false;  // the next Start begins a new session
  bool memo_changed_ = false;

  QPushButton* stop_ = nullptr;
  QPushButton* pause_ = nullptr;
  QPushButton* step_ = nullptr;
  QPushButton* afresh_ = nullptr;
  QComboBox* speed_ = nullptr;
  QLabel* folder_label_ = nullptr;
  QLabel* summary_ = nullptr;
  QPushButton* open_results_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  QMenu* recent_menu_ = nullptr;
  replay_panel* replay_ = nullptr;
  pane_grid* grid_ = nullptr;
  run_plots* plots_ = nullptr;
  QLabel* hover_ = nullptr;
  run_settings_panel* settings_ = nullptr;
};

}  // namespace psse
