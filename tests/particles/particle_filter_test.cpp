#include "particles/particle_filter.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "config/failure.h"
#include "particles/basin_scenario.h"

namespace psse {
namespace {

using test_support::bundled_model;
using test_support::bundled_readings;
using test_support::scenario_step;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// Every number of an estimate, bit for bit.
std::vector<std::uint64_t> fingerprint(const particle_estimate& e) {
  std::vector<std::uint64_t> f;
  for (double m : e.mean) f.push_back(bits(m));
  for (int k = 1; k <= 4; ++k) {
    for (const interval& I : {e.central[k], e.hull[k]}) {
      f.push_back(bits(I.inf));
      f.push_back(bits(I.sup));
    }
  }
  f.push_back(bits(e.ess));
  f.push_back(static_cast<std::uint64_t>(e.event));
  return f;
}

// The estimates of a run over the bundled readings.
std::vector<std::vector<std::uint64_t>> run(long long count, std::uint64_t seed, int threads,
                                            const std::vector<scenario_step>& readings) {
  particle_settings settings;
  settings.count = count;
  particle_filter filter(settings, bundled_model(), seed, threads);
  std::vector<std::vector<std::uint64_t>> out;
  for (const scenario_step& r : readings) {
    out.push_back(fingerprint(filter.step(r.d, r.alpha, r.H, r.u1, r.u2)));
  }
  return out;
}

TEST(ParticleFilter, SameSeedSameBitsOtherSeedOtherNumbers) {
  const std::vector<scenario_step> readings = bundled_readings(120);
  const auto first = run(3000, 9, 1, readings);
  EXPECT_EQ(run(3000, 9, 1, readings), first);
  const auto other = run(3000, 10, 1, readings);
  for (std::size_t k = 0; k < readings.size(); ++k) {
    EXPECT_NE(other[k], first[k]) << "step " << k;
  }
}

TEST(ParticleFilter, ThreadCountDoesNotChangeABit) {
  // 3000 slots: eleven full blocks and a partial one.
  const std::vector<scenario_step> readings = bundled_readings(150);
  const auto one = run(3000, 4, 1, readings);
  for (int threads : {2, 7, 8}) EXPECT_EQ(run(3000, 4, threads, readings), one) << threads;
}

// Whether the mean stays within 0.2 m of the vehicle over at least 90 % of
// the run's last 400 steps, once the readings have pinned it. A cloud that
// locks onto a wrong place early can stay there, and a re-draw after a
// short reading nothing explains starts from the whole basin: some seeds
// lose the vehicle, as a filter of small process noise can.
bool tracks_the_bundled_vehicle(std::uint64_t seed, const std::vector<scenario_step>& readings) {
  particle_settings settings;
  particle_filter filter(settings, bundled_model(), seed, 4);
  int near = 0, tracked = 0;
  for (std::size_t k = 0; k < readings.size(); ++k) {
    const scenario_step& r = readings[k];
    const particle_estimate& e = filter.step(r.d, r.alpha, r.H, r.u1, r.u2);
    // The heading bound is hard: no weighted particle lies outside it.
    EXPECT_LE(r.H.inf, e.hull[3].inf) << k;
    EXPECT_LE(e.hull[3].sup, r.H.sup) << k;
    for (int c = 1; c <= 4; ++c) {
      EXPECT_LE(e.hull[c].inf, e.central[c].inf);
      EXPECT_LE(e.central[c].inf, e.central[c].sup);
      EXPECT_LE(e.central[c].sup, e.hull[c].sup);
      const double slack = 1e-12 * (1 + std::fabs(e.mean[c - 1]));
      EXPECT_LE(e.hull[c].inf, e.mean[c - 1] + slack);
      EXPECT_LE(e.mean[c - 1], e.hull[c].sup + slack);
    }
    EXPECT_GT(e.ess, 0);
    EXPECT_LE(e.ess, 10000 * (1 + 1e-12));
    if (k + 400 >= readings.size()) {
      ++tracked;
      near += std::hypot(e.mean[0] - r.x, e.mean[1] - r.y) < 0.2;
    }
  }
  return near >= tracked * 9 / 10;
}

TEST(ParticleFilter, TracksTheBundledVehicleForMostSeeds) {
  const std::vector<scenario_step> readings = bundled_readings(1168);
  int tracking = 0;
  for (std::uint64_t seed = 1; seed <= 4; ++seed)
    tracking += tracks_the_bundled_vehicle(seed, readings);
  EXPECT_GE(tracking, 3);
}

// A wall at x = 10 and beams square to it: the range is 10 - x.
particle_model facing_wall() {
  particle_model model;
  model.map.add_wall(10, -1, 10, 11);
  model.domain[1] = interval(0, 9.5);
  model.domain[2] = interval(4, 6);
  model.domain[3] = interval(-pi, pi);
  model.domain[4] = interval(0, 0.5);
  model.p_inlier = 1;
  return model;
}

TEST(ParticleFilter, ReadingTheParticlesCannotExplainDrawsThemAgain) {
  particle_settings settings;
  settings.count = 2000;
  particle_filter filter(settings, facing_wall(), 5);
  const interval H(0, 0);
  // At x = 5 with the first reading; then a reading 3 m off, which none of
  // them explains: drawn again, those near x = 8 explain it.
  EXPECT_EQ(filter.step(5, 0, H, 0, 0).event, particle_event::resampled);
  const particle_estimate& again = filter.step(2, 0, H, 0, 0);
  EXPECT_EQ(again.event, particle_event::reinitialised);
  EXPECT_NEAR(again.mean[0], 8, 0.05);
  // Drawn again with every speed the motion allows, not the start-up's.
  EXPECT_GT(again.hull[4].sup, 0.5);
  EXPECT_LE(again.hull[4].sup, 1.8);
}

TEST(ParticleFilter, ReadingNothingExplainsLeavesEvenWeights) {
  // No range in this basin is 30 m, and a reading that is not finite is
  // nobody's: the particles drawn again keep equal weights.
  for (double d : {30.0, inf, nan}) {
    SCOPED_TRACE(d);
    particle_settings settings;
    settings.count = 2000;
    particle_filter filter(settings, facing_wall(), 6);
    filter.step(5, 0, interval(0, 0), 0, 0);
    const particle_estimate& e = filter.step(d, 0, interval(0, 0), 0, 0);
    EXPECT_EQ(e.event, particle_event::reinitialised);
    EXPECT_NEAR(e.ess, 2000, 1e-9);
    EXPECT_NEAR(e.mean[0], 4.75, 0.3);  // uniform over [0, 9.5]: sd 2.74 / √2000 = 0.06
    EXPECT_LT(e.hull[1].inf, 0.1);
    EXPECT_GT(e.hull[1].sup, 9.4);
  }
}

TEST(ParticleFilter, BadSettingsThrow) {
  struct bad_case {
    const char* what;
    std::function<void(particle_settings&, particle_model&, int&)> spoil;
  };
  const bad_case cases[] = {
      {"no particles", [](particle_settings& s, particle_model&, int&) { s.count = 0; }},
      {"negative count", [](particle_settings& s, particle_model&, int&) { s.count = -3; }},
      {"negative noise", [](particle_settings& s, particle_model&, int&) { s.noise_xy = -1e-3; }},
      {"NaN noise", [](particle_settings& s, particle_model&, int&) { s.noise_theta = nan; }},
      {"infinite noise", [](particle_settings& s, particle_model&, int&) { s.noise_v = inf; }},
      {"zero floor", [](particle_settings& s, particle_model&, int&) { s.range_floor = 0; }},
      {"negative floor", [](particle_settings& s, particle_model&, int&) { s.range_floor = -1; }},
      {"NaN floor", [](particle_settings& s, particle_model&, int&) { s.range_floor = nan; }},
      {"p_inlier < 0", [](particle_settings&, particle_model& m, int&) { m.p_inlier = -0.1; }},
      {"p_inlier > 1", [](particle_settings&, particle_model& m, int&) { m.p_inlier = 1.1; }},
      {"NaN p_inlier", [](particle_settings&, particle_model& m, int&) { m.p_inlier = nan; }},
      {"3-d domain", [](particle_settings&, particle_model& m, int&) { m.domain = box(3); }},
      {"unbounded x",
       [](particle_settings&, particle_model& m, int&) { m.domain[1] = interval(0, inf); }},
      {"empty y", [](particle_settings&, particle_model& m, int&) { m.domain[2] = interval(); }},
      {"NaN speed",
       [](particle_settings&, particle_model& m, int&) { m.domain[4] = interval(nan); }},
      {"no threads", [](particle_settings&, particle_model&, int& t) { t = 0; }},
      {"NaN dt", [](particle_settings&, particle_model& m, int&) { m.dt = nan; }},
      {"infinite gain", [](particle_settings&, particle_model& m, int&) { m.p3 = inf; }},
  };
  for (const bad_case& c : cases) {
    particle_settings settings;
    particle_model model = bundled_model();
    int threads = 1;
    c.spoil(settings, model, threads);
    try {
      particle_filter filter(settings, model, 1, threads);
      ADD_FAILURE() << c.what << ": no exception";
    } catch (const failure& f) {
      EXPECT_EQ(f.kind(), failure_kind::bad_input) << c.what;
    }
  }
}

TEST(ParticleFilter, HeadingMeasurementMustBeBounded) {
  particle_settings settings;
  settings.count = 10;
  particle_filter filter(settings, bundled_model(), 1);
  for (const interval& H : {interval(), interval(0, inf), interval(nan)}) {
    EXPECT_THROW(filter.step(5, 0, H, 0, 0), failure);
  }
}

}  // namespace
}  // namespace psse
