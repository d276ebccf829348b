// Paces a run's steps on the window's thread, so that the window takes
// input between them: as fast as possible or at a multiple of real time
// (one step is dt = 0.01 s of the vehicle's time), paused, or one step at a
// time. The steps are the same whatever the pace; only when they happen
// changes.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <array>
#include <functional>

namespace psse {

struct speed_choice {
  const char* label;
  double factor;  // simulated seconds a second; 0: as fast as possible
};

inline constexpr std::array<speed_choice, 8> speed_choices = {{
    {"real time", 1},
    {"2 × real time", 2},
    {"5 × real time", 5},
    {"10 × real time", 10},
    {"25 × real time", 25},
    {"50 × real time", 50},
    {"100 × real time", 100},
    {"as fast as possible", 0},
}};
inline constexpr int fastest_speed = static_cast<int>(speed_choices.size()) - 1;

class run_pacer : public QObject {
 public:
  struct callbacks {
    std::function<bool()> advance;  // one step; false once the run has ended
    std::function<void()> frame;    // after a batch of steps: show them
    std::function<void()> ended;    // advance said the run has ended
  };

  explicit run_pacer(callbacks c);

  void begin(bool paused);
  void pause();
  void resume();
  bool paused() const { return paused_; }
  bool active() const { return active_; }
  // One step now, the run staying paused.
  void step_once();
  // No more steps: the caller ends the run itself.
  void halt();

  void set_speed(int index);
  int speed() const { return speed_; }

 private:
  void tick();
  void restart_clock();
  // False when the run ended at this step.
  bool one_step();

  callbacks callbacks_;
  QTimer timer_;
  QElapsedTimer clock_;  // since the last resume or change of speed
  long long steps_since_clock_ = 0;
  int speed_ = fastest_speed;
  bool paused_ = false;
  bool active_ = false;
};

}  // namespace psse
