// The lane kernel, once for every lane type: included only by the
// translation units of simd_chain.h's kernels, each built for its own
// instruction set. It uses nothing inline from the rest of the program, so
// that no function built for one instruction set stands in for another's.
//
// Lane l carries chains[l] from its start time on; a lane joins at its
// chain's start time and leaves when a component of its chain becomes
// empty. Each step is carry_filled's (measurement_chain.cpp), operation for
// operation: the heading terms of the window where the lane's heading has
// its bits, else the lane's own; the heading one step on computed in every
// lane, since where the window keeps it the computation gives its bits.
#pragma once

#include "interval/simd_interval.h"
#include "observer/simd_chain.h"

namespace psse {

template <class L>
struct chain_lanes {
  static constexpr int width = L::width;
  using vec = typename L::vec;
  using lanes = lane_interval<L>;

  // The lanes' states spilled, component bounds in the order x, y, θ, v.
  alignas(64) double spill[8][width] = {};
  alignas(64) double own[4][width] = {};
  lanes x{}, y{}, theta{}, v{};

  void store() {
    L::store(spill[0], x.inf), L::store(spill[1], x.sup);
    L::store(spill[2], y.inf), L::store(spill[3], y.sup);
    L::store(spill[4], theta.inf), L::store(spill[5], theta.sup);
    L::store(spill[6], v.inf), L::store(spill[7], v.sup);
  }
  void load() {
    x = {L::load(spill[0]), L::load(spill[1])};
    y = {L::load(spill[2]), L::load(spill[3])};
    theta = {L::load(spill[4]), L::load(spill[5])};
    v = {L::load(spill[6]), L::load(spill[7])};
  }
  void put(int l, const window_state& X) {
    const interval* c[] = {&X.x, &X.y, &X.theta, &X.v};
    for (int k = 0; k < 4; ++k) spill[2 * k][l] = c[k]->inf, spill[2 * k + 1][l] = c[k]->sup;
  }
  void take(int l, unsigned empty_bits, window_state& X) const {
    interval* c[] = {&X.x, &X.y, &X.theta, &X.v};
    for (int k = 0; k < 4; ++k) {
      c[k]->inf = spill[2 * k][l];
      c[k]->sup = spill[2 * k + 1][l];
      c[k]->empty = ((empty_bits >> (k * width + l)) & 1) != 0;
    }
  }
};

template <class L>
lane_interval<L> broadcast(const interval& I) {
  return broadcast_lanes<L>(I.inf, I.sup);
}

template <class L>
void carry_lanes(const lane_window& w, lane_chain* chains, int count) {
  constexpr int width = L::width;
  using mask = typename L::mask;
  chain_lanes<L> c;
  unsigned active = 0, heading_shared = 0, speed_shared = 0;
  int next = 0;
  int j = chains[0].time;
  for (; j <= w.m - 2; ++j) {
    if (next < count && chains[next].time == j) {
      c.store();
      c.put(next, chains[next].X);
      c.load();
      const unsigned bit = 1u << next;
      active |= bit;
      if (chains[next].heading_shared) heading_shared |= bit;
      if (chains[next].speed_shared) speed_shared |= bit;
      ++next;
    }
    if (active == 0) {
      if (next == count) break;
      j = chains[next].time - 1;
      continue;
    }
    const window_time& now = w.states[j];
    const window_state& S = w.states[j + 1].state;
    lane_interval<L> dt_cos = broadcast<L>(now.heading.dt_cos);
    lane_interval<L> dt_sin = broadcast<L>(now.heading.dt_sin);
    if (const unsigned own = active & ~heading_shared) {
      L::store(c.spill[4], c.theta.inf), L::store(c.spill[5], c.theta.sup);
      for (unsigned b = own; b != 0; b &= b - 1) {
        const int l = __builtin_ctz(b);
        double terms[4];
        lane_heading(w.caches[j], w.dt, c.spill[4][l], c.spill[5][l], terms);
        for (int k = 0; k < 4; ++k) c.own[k][l] = terms[k];
      }
      const mask m = L::of_bits(own);
      dt_cos = {L::select(m, L::load(c.own[0]), dt_cos.inf),
                L::select(m, L::load(c.own[1]), dt_cos.sup)};
      dt_sin = {L::select(m, L::load(c.own[2]), dt_sin.inf),
                L::select(m, L::load(c.own[3]), dt_sin.sup)};
    }
    mask x_empty, y_empty, theta_empty;
    c.x = intersect_lanes<L>(add_lanes<L>(c.x, mul_lanes<L>(dt_cos, c.v)), broadcast<L>(S.x),
                             &x_empty);
    c.y = intersect_lanes<L>(add_lanes<L>(c.y, mul_lanes<L>(dt_sin, c.v)), broadcast<L>(S.y),
                             &y_empty);
    const lane_interval<L> S_theta = broadcast<L>(S.theta);
    c.theta = intersect_lanes<L>(add_lanes<L>(c.theta, broadcast<L>(w.steps[j].turn)), S_theta,
                                 &theta_empty);
    heading_shared = L::bits(same_bits_lanes<L>(c.theta, S_theta)) & active;
    const lane_interval<L> S_v = broadcast<L>(S.v);
    unsigned v_empty = 0;
    if (const unsigned slow = active & ~(now.speed_kept ? speed_shared : 0u)) {
      L::store(c.spill[6], c.v.inf), L::store(c.spill[7], c.v.sup);
      for (unsigned b = slow; b != 0; b &= b - 1) {
        const int l = __builtin_ctz(b);
        if (!lane_speed(w, j, c.spill[6][l], c.spill[7][l])) v_empty |= 1u << l;
      }
      const mask m = L::of_bits(slow);
      c.v = {L::select(m, L::load(c.spill[6]), S_v.inf),
             L::select(m, L::load(c.spill[7]), S_v.sup)};
      speed_shared = L::bits(same_bits_lanes<L>(c.v, S_v)) & active & ~v_empty;
    } else {
      c.v = S_v;
    }
    const unsigned x_gone = L::bits(x_empty), y_gone = L::bits(y_empty);
    const unsigned theta_gone = L::bits(theta_empty);
    if (const unsigned gone = (x_gone | y_gone | theta_gone | v_empty) & active) {
      c.store();
      const unsigned empty_bits =
          x_gone | y_gone << width | theta_gone << 2 * width | v_empty << 3 * width;
      for (unsigned b = gone; b != 0; b &= b - 1) {
        const int l = __builtin_ctz(b);
        c.take(l, empty_bits, chains[l].X);
        chains[l].time = j + 1;
      }
      active &= ~gone;
    }
  }
  if (active != 0) {
    c.store();
    for (unsigned b = active; b != 0; b &= b - 1) {
      const int l = __builtin_ctz(b);
      c.take(l, 0, chains[l].X);
      chains[l].time = j;
    }
  }
}

}  // namespace psse
