// The filter's step: weight, normalise (or draw again when every weight is
// zero), summarise, resample when the weights have degenerated, predict.
// Each stage runs over fixed blocks of slots; a slot's arithmetic and
// random draws are its own, and the blocks' sums are added in block order.

#include "particles/particle_filter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "config/failure.h"
#include "particles/double_pair.h"
#include "particles/range_likelihood.h"
#include "particles/systematic_resampling.h"

namespace psse {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// Slots per block: fixed, so that every sum has one order.
constexpr long long block_size = 256;

// The speed domain of the prediction and of a drawing again, as the
// observer's prediction keeps it.
constexpr double max_speed = 1.8;

constexpr double central_low = 0.025, central_high = 0.975;

void check(bool holds, const char* what) {
  if (!holds) throw failure(failure_kind::bad_input, std::string("particle filter: ") + what);
}

bool bounded(const interval& X) { return !X.empty && std::isfinite(X.inf) && std::isfinite(X.sup); }

void check_settings(const particle_settings& s, const particle_model& m, int threads) {
  check(s.count >= 1 && s.count <= (1LL << 40), "the particle count must be 1 or more");
  check(s.noise_xy >= 0 && s.noise_theta >= 0 && s.noise_v >= 0 && std::isfinite(s.noise_xy) &&
            std::isfinite(s.noise_theta) && std::isfinite(s.noise_v),
        "the process noise must be finite and 0 or more");
  check(s.range_floor > 0 && std::isfinite(s.range_floor),
        "the range floor s0 must be finite and more than 0");
  check(m.p_inlier >= 0 && m.p_inlier <= 1, "p_inlier must lie in [0, 1]");
  check(std::isfinite(m.dt) && std::isfinite(m.p2) && std::isfinite(m.p3) && std::isfinite(m.p4),
        "the time step and the gains must be finite");
  check(m.domain.dim() == 4 && bounded(m.domain[1]) && bounded(m.domain[2]) && bounded(m.domain[4]),
        "the domain needs bounded x, y and speed");
  check(threads >= 1, "threads must be 1 or more");
}

const particle_settings& checked(const particle_settings& s, const particle_model& m, int threads) {
  check_settings(s, m, threads);
  return s;
}

// The compass interval is narrow enough to turn one direction by each
// particle's difference from its centre.
bool narrow(const interval& H) { return !H.empty && H.sup - H.inf <= 2 * small_turn_limit; }

double clamped(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The slots' arrays. The loops over slots take it, and the step's terms, by
// value: a local copy cannot change behind the loop's back (through the
// closures, or in the rare out-of-line Gaussian draw), so its members stay
// in registers.
struct slot_arrays {
  double* x;
  double* y;
  double* theta;
  double* v;
  double* w;
  std::uint64_t* streams;
};

// What the weighting of one step shares among the particles: the compass
// bound, and the direction of the beam at the bound's centre c. The beam of
// heading θ is at θ + alpha = a0 + ((θ - c) + a0_error), a0 = c + alpha as
// rounded and a0_error its rounding error.
struct beam_terms {
  interval H;
  bool fast;  // turn u0 by each particle's difference from c
  double c, alpha, a0_error;
  direction u0;
};

// A block's beams in three passes: the directions, the ranges two at a
// time, then the weights, whose likelihood calls exp.
double weigh_slots(const beam_terms t, const range_likelihood likelihood, const beam_map& beams,
                   const slot_arrays s, long long first, long long end) {
  const std::size_t n = static_cast<std::size_t>(end - first);
  const double* theta = s.theta + first;
  double* w = s.w + first;
  // Zeroed: the compiler cannot see that the loop below fills what
  // beam_ranges reads, and the cost is a few bytes a slot.
  double cos[block_size] = {}, sin[block_size] = {}, range[block_size];
  for (std::size_t k = 0; k < n; ++k) {
    // A direction for every slot, weighed or not: the turn is exact enough
    // only within the compass bound, and only those slots use their range.
    const direction u = t.fast ? rotated(t.u0, (theta[k] - t.c) + t.a0_error)
                        : w[k] == 0
                            ? direction{}
                            : direction{std::cos(theta[k] + t.alpha), std::sin(theta[k] + t.alpha)};
    cos[k] = u.cos;
    sin[k] = u.sin;
  }
  beam_ranges(beams, n, s.x + first, s.y + first, cos, sin, range);
  double sum = 0;
  for (std::size_t k = 0; k < n; ++k) {
    if (w[k] == 0) continue;
    // The compass bound is hard, its ends included.
    if (!(t.H.inf <= theta[k] && theta[k] <= t.H.sup)) {
      w[k] = 0;
      continue;
    }
    w[k] *= likelihood(range[k]);
    sum += w[k];
  }
  return sum;
}

// One step of the motion model and the noise's spreads.
struct motion_terms {
  double dt, p2, turn, thrust;
  interval X, Y;
  bool fast;  // turn u0, the direction at c, by each heading's difference from c
  double c;
  direction u0;
  double noise_xy, noise_theta, noise_v;
};

// The observer's motion model (observer/motion_model.h, in its order of
// operations), then the process noise, kept within the domain. A particle of
// weight 0 can never weigh again and is left where it is.
void predict_slots(const motion_terms m, const normal_ziggurat& normal, const slot_arrays s,
                   long long first, long long end) {
  for (long long i = first; i < end; ++i) {
    if (s.w[i] == 0) continue;
    const double theta = s.theta[i], v = s.v[i];
    const direction u =
        m.fast ? rotated(m.u0, theta - m.c) : direction{std::cos(theta), std::sin(theta)};
    const double dt_cos = m.dt * u.cos, dt_sin = m.dt * u.sin;
    double x = s.x[i] + dt_cos * v;
    double y = s.y[i] + dt_sin * v;
    double heading = theta + m.turn;
    double speed = v + m.dt * (m.thrust - m.p2 * v);
    std::uint64_t stream = s.streams[i];
    x += m.noise_xy * normal.draw(stream);
    y += m.noise_xy * normal.draw(stream);
    heading += m.noise_theta * normal.draw(stream);
    speed += m.noise_v * normal.draw(stream);
    s.streams[i] = stream;
    s.x[i] = clamped(x, m.X.inf, m.X.sup);
    s.y[i] = clamped(y, m.Y.inf, m.Y.sup);
    s.theta[i] = heading;
    s.v[i] = clamped(speed, 0, max_speed);
  }
}

}  // namespace

particle_filter::particle_filter(const particle_settings& settings, const particle_model& model,
                                 std::uint64_t seed, int threads)
    : settings_(checked(settings, model, threads)),
      model_(model),
      seed_(seed),
      threads_(threads),
      quantiles_(threads > 1 ? 4 : 1, quantile_selector(static_cast<std::size_t>(settings.count))) {
  const std::size_t n = static_cast<std::size_t>(settings_.count);
  beams_ = beam_map(model_.map);
  for (auto* list : {&x_, &y_, &theta_, &v_, &w_, &x_copy_, &y_copy_, &theta_copy_, &v_copy_}) {
    list->assign(n, 0.0);
  }
  streams_.resize(n);
  for (std::size_t i = 0; i < n; ++i) streams_[i] = stream_start(seed_, i);
  resampling_stream_ = stream_start(seed_, n);
  parents_.assign(n, 0);
  blocks_.resize(static_cast<std::size_t>((settings_.count + block_size - 1) / block_size));
}

template <class Body>
void particle_filter::for_each_block(Body&& body) {
  const long long blocks = static_cast<long long>(blocks_.size());
  const long long n = settings_.count;
  if (threads_ > 1) {
#pragma omp parallel for num_threads(threads_) schedule(static)
    for (long long b = 0; b < blocks; ++b) {
      body(b, b * block_size, std::min(n, (b + 1) * block_size));
    }
  } else {
    for (long long b = 0; b < blocks; ++b) {
      body(b, b * block_size, std::min(n, (b + 1) * block_size));
    }
  }
}

void particle_filter::draw_particles(const interval& H, double v_lo, double v_hi) {
  const interval X = model_.domain[1], Y = model_.domain[2];
  const double w = 1.0 / static_cast<double>(settings_.count);
  for_each_block([&](long long, long long first, long long end) {
    for (long long i = first; i < end; ++i) {
      std::uint64_t& s = streams_[i];
      x_[i] = uniform_between(s, X.inf, X.sup);
      y_[i] = uniform_between(s, Y.inf, Y.sup);
      theta_[i] = uniform_between(s, H.inf, H.sup);
      v_[i] = uniform_between(s, v_lo, v_hi);
      w_[i] = w;
    }
  });
}

// w_i *= L_i; the sum of the new weights.
double particle_filter::weigh(double d, double alpha, const interval& H) {
  const range_likelihood likelihood(d, model_.p_inlier, settings_.range_floor);
  beam_terms t{H, narrow(H), center(H), alpha, 0, {}};
  const double a0 = t.c + alpha;
  t.a0_error = sum_error(t.c, alpha, a0);
  t.u0 = {std::cos(a0), std::sin(a0)};
  const slot_arrays s{x_.data(), y_.data(), theta_.data(), v_.data(), w_.data(), streams_.data()};
  for_each_block([&](long long b, long long first, long long end) {
    blocks_[b].weight = weigh_slots(t, likelihood, beams_, s, first, end);
  });
  double total = 0;
  for (const block_sums& block : blocks_) total += block.weight;
  return total;
}

void particle_filter::summarise(double total) {
  double* weight = w_.data();
  const double* components[4] = {x_.data(), y_.data(), theta_.data(), v_.data()};
  block_sums* blocks = blocks_.data();
  for_each_block([&](long long b, long long first, long long end) {
    // Two slots at a time, the block's sums in two lanes added last. A
    // slot of weight 0 adds +0 or -0 to the sums, which leaves them as
    // they are, and is kept out of the hull by its mask.
    const double_pair scale = pair_of(total), zero = pair_of(0);
    const double_pair up = pair_of(infinity), down = pair_of(-infinity);
    double_pair squares = zero, weighted[4] = {zero, zero, zero, zero};
    double_pair lo[4] = {up, up, up, up}, hi[4] = {down, down, down, down};
    int any = 0;
    auto take = [&](double_pair w, auto&& component) {
      const pair_mask positive = w > zero;
      any |= lanes_set(positive);
      squares = squares + w * w;
      for (int k = 0; k < 4; ++k) {
        const double_pair value = component(k);
        weighted[k] = weighted[k] + w * value;
        lo[k] = pair_min(lo[k], chosen(positive, value, up));
        hi[k] = pair_max(hi[k], chosen(positive, value, down));
      }
    };
    long long i = first;
    for (; i + 2 <= end; i += 2) {
      const double_pair w = load_pair(weight + i) / scale;
      store_pair(weight + i, w);
      take(w, [&](int k) { return load_pair(components[k] + i); });
    }
    if (i < end) {
      const double_pair w = load_first(weight + i, 0) / scale;
      store_first(weight + i, w);
      take(w, [&](int k) { return load_first(components[k] + i, 0); });
    }
    block_sums& s = blocks[b];
    s.any = any != 0;
    s.squares = lane0(squares) + lane1(squares);
    for (int k = 0; k < 4; ++k) {
      s.weighted[k] = lane0(weighted[k]) + lane1(weighted[k]);
      s.lo[k] = std::min(lane0(lo[k]), lane1(lo[k]));
      s.hi[k] = std::max(lane0(hi[k]), lane1(hi[k]));
    }
  });
  double squares = 0;
  double mean[4] = {0, 0, 0, 0};
  double lo[4] = {infinity, infinity, infinity, infinity};
  double hi[4] = {-infinity, -infinity, -infinity, -infinity};
  for (const block_sums& s : blocks_) {
    if (!s.any) continue;
    squares += s.squares;
    for (int k = 0; k < 4; ++k) {
      mean[k] += s.weighted[k];
      lo[k] = std::min(lo[k], s.lo[k]);
      hi[k] = std::max(hi[k], s.hi[k]);
    }
  }
  estimate_.ess = 1 / squares;
  // Each component's quantiles are selected by one selector over all the
  // slots, whichever thread runs it.
  interval central[4];
  auto select = [&](int k, quantile_selector& selector) {
    const std::span<const double> values(components[k], w_.size());
    central[k] = selector.select(values, w_, lo[k], hi[k], central_low, central_high);
  };
  if (quantiles_.size() == 4) {
#pragma omp parallel for num_threads(std::min(threads_, 4)) schedule(static)
    for (int k = 0; k < 4; ++k) select(k, quantiles_[k]);
  } else {
    for (int k = 0; k < 4; ++k) select(k, quantiles_[0]);
  }
  for (int k = 0; k < 4; ++k) {
    estimate_.mean[k] = mean[k];
    estimate_.hull[k + 1] = interval(lo[k], hi[k]);
    estimate_.central[k + 1] = central[k];
  }
}

void particle_filter::resample() {
  const double n = static_cast<double>(settings_.count);
  const double U = unit_uniform(next_word(resampling_stream_)) / n;
  systematic_resample(w_, U, parents_);
  const double w = 1 / n;
  for_each_block([&](long long, long long first, long long end) {
    for (long long i = first; i < end; ++i) {
      const std::int64_t j = parents_[i];
      x_copy_[i] = x_[j];
      y_copy_[i] = y_[j];
      theta_copy_[i] = theta_[j];
      v_copy_[i] = v_[j];
      w_[i] = w;
    }
  });
  x_.swap(x_copy_);
  y_.swap(y_copy_);
  theta_.swap(theta_copy_);
  v_.swap(v_copy_);
}

void particle_filter::predict(const interval& H, double u1, double u2) {
  const double dt = model_.dt;
  // Every particle of positive weight has its heading within H.
  const double c = center(H);
  const motion_terms m{dt,
                       model_.p2,
                       dt * model_.p4 * (u2 - u1),
                       (u1 + u2) * model_.p3,
                       model_.domain[1],
                       model_.domain[2],
                       narrow(H),
                       c,
                       {std::cos(c), std::sin(c)},
                       settings_.noise_xy,
                       settings_.noise_theta,
                       settings_.noise_v};
  const slot_arrays s{x_.data(), y_.data(), theta_.data(), v_.data(), w_.data(), streams_.data()};
  for_each_block(
      [&](long long, long long first, long long end) { predict_slots(m, normal_, s, first, end); });
}

const particle_estimate& particle_filter::step(double d, double alpha, const interval& H, double u1,
                                               double u2) {
  check(bounded(H), "the heading measurement must be a bounded interval");
  if (steps_ == 0) draw_particles(H, model_.domain[4].inf, model_.domain[4].sup);
  ++steps_;
  estimate_.event = particle_event::none;
  double total = weigh(d, alpha, H);
  if (!(total > 0)) {
    // Nothing the particles hold explains the reading: start again over
    // the whole domain, with every speed the prediction allows.
    estimate_.event = particle_event::reinitialised;
    draw_particles(H, 0, max_speed);
    total = weigh(d, alpha, H);
    if (!(total > 0)) {
      const double w = 1.0 / static_cast<double>(settings_.count);
      std::fill(w_.begin(), w_.end(), w);
      total = 1;
    }
  }
  summarise(total);
  if (estimate_.ess < 0.5 * static_cast<double>(settings_.count)) {
    resample();
    if (estimate_.event != particle_event::reinitialised)
      estimate_.event = particle_event::resampled;
  }
  predict(H, u1, u2);
  return estimate_;
}

}  // namespace psse
