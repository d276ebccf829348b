#include "app/window/run_pacer.h"

#include <algorithm>
#include <utility>

#include "display/vector_state.h"
#include "vehicle/run_state.h"

namespace psse {

namespace {

// Steps run in batches of about one frame, so the window repaints at about
// 30 frames a second and takes input as often.
constexpr qint64 batch_ms = 30;
// How often a paced run looks whether a step is due.
constexpr int paced_tick_ms = 5;

}  // namespace

run_pacer::run_pacer(callbacks c) : callbacks_(std::move(c)) {
  QObject::connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
}

void run_pacer::begin(bool paused) {
  active_ = true;
  paused_ = paused;
  restart_clock();
  if (!paused_) timer_.start(speed_choices[speed_].factor > 0 ? paced_tick_ms : 0);
}

void run_pacer::pause() {
  paused_ = true;
  timer_.stop();
}

void run_pacer::resume() {
  if (!active_) return;
  paused_ = false;
  restart_clock();
  timer_.start(speed_choices[speed_].factor > 0 ? paced_tick_ms : 0);
}

void run_pacer::step_once() {
  if (!active_) return;
  pause();
  if (one_step()) callbacks_.frame();
}

void run_pacer::halt() {
  active_ = false;
  timer_.stop();
}

void run_pacer::set_speed(int index) {
  speed_ = std::clamp(index, 0, fastest_speed);
  if (active_ && !paused_) resume();
}

void run_pacer::restart_clock() {
  clock_.start();
  steps_since_clock_ = 0;
}

bool run_pacer::one_step() {
  // The toolkit drew since the last step; the estimator must not pay for
  // the vector registers it left dirty.
  leave_vector_registers_clean();
  if (callbacks_.advance()) return true;
  halt();
  callbacks_.ended();
  return false;
}

void run_pacer::tick() {
  const double factor = speed_choices[speed_].factor;
  QElapsedTimer batch;
  batch.start();
  bool stepped = false;
  while (batch.elapsed() < batch_ms) {
    if (factor > 0) {
      const double simulated = static_cast<double>(clock_.nsecsElapsed()) * 1e-9 * factor;
      if (static_cast<double>(steps_since_clock_) * run_dt >= simulated) break;
    }
    ++steps_since_clock_;
    if (!one_step()) return;
    stepped = true;
  }
  if (stepped) callbacks_.frame();
}

}  // namespace psse
