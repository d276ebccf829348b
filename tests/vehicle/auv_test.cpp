#include "vehicle/auv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "config/config_reader.h"
#include "display/pane_checks.h"
#include "display/pane_layout.h"
#include "estimation/range_geometry.h"
#include "interval/interval.h"
#include "test_folder.h"
#include "test_text.h"
#include "vehicle/test_run.h"

namespace psse {
namespace {

namespace fs = std::filesystem;

using lines = std::vector<std::string>;
using test_support::join;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double noise_bound = 0.5 * 0.001;

// A closed square basin [0, 10] x [0, 10], walls counter-clockwise so that
// they face inwards, and one circle.
const lines reference = {
    "0.5",   // 1 omega_sonar
    "0.25",  // 2 p2
    "2",     // 3 p3
    "1.5",   // 4 p4
    "1",     // 5 nb_circles
    "5 7 1", "0 0 10 0", "10 0 10 10", "10 10 0 10", "0 10 0 0",
};

lines with(int k, const std::string& text) {
  lines l = reference;
  l[static_cast<std::size_t>(k - 1)] = text;
  return l;
}

void expect_reference(const auv& a) {
  EXPECT_EQ(a.omega_sonar, 0.5);
  EXPECT_EQ(a.p2, 0.25);
  EXPECT_EQ(a.p3, 2);
  EXPECT_EQ(a.p4, 1.5);
  EXPECT_EQ(a.map.circle_x, (std::vector<double>{5}));
  EXPECT_EQ(a.map.circle_y, (std::vector<double>{7}));
  EXPECT_EQ(a.map.circle_r, (std::vector<double>{1}));
  EXPECT_EQ(a.map.wall_x1, (std::vector<double>{0, 10, 10, 0}));
  EXPECT_EQ(a.map.wall_y1, (std::vector<double>{0, 0, 10, 10}));
  EXPECT_EQ(a.map.wall_x2, (std::vector<double>{10, 10, 0, 0}));
  EXPECT_EQ(a.map.wall_y2, (std::vector<double>{0, 10, 10, 0}));
  EXPECT_EQ(a.x, 2.0);
  EXPECT_EQ(a.y, 2.0);
  EXPECT_EQ(a.theta, -1.0);
  EXPECT_EQ(a.v, 0.0);
  EXPECT_EQ(a.alpha, 0.0);
}

// The same reading, the same state.
void expect_same(const sonar_reading& a, const sonar_reading& b) {
  EXPECT_EQ(a.d, b.d);
  EXPECT_EQ(a.alpha, b.alpha);
  EXPECT_EQ(a.flag, b.flag);
  EXPECT_EQ(a.theta, b.theta);
}

// Each test reads its "auv.txt" from a fresh folder of its own.
class AuvTest : public ::testing::Test {
 protected:
  void write(const std::string& contents) {
    std::ofstream out(folder_ / "auv.txt", std::ios::binary | std::ios::trunc);
    out << contents;
  }
  auv read(const lines& l) {
    write(join(l));
    return auv(folder_, ctx_.rng);
  }
  // The context's own vehicle, read from `l`.
  auv& install(test_support::test_run& ctx, const lines& l) {
    write(join(l));
    ctx.vehicle = auv(folder_, ctx.rng);
    return ctx.vehicle;
  }

  psse::test_support::test_folder temp_;
  const fs::path folder_ = temp_.path();
  test_support::test_run ctx_{false};
};

// ------------------------------------------------------------ auv.txt

TEST_F(AuvTest, ReadsParametersAndMapAndStartsFromTheFixedState) {
  expect_reference(read(reference));
}

TEST_F(AuvTest, CommentsRemarksAndBlankLinesAnywhereReadTheSame) {
  const struct {
    const char* name;
    std::function<std::string(const lines&)> text;
  } variants[] = {
      {"comment before, between and after every line",
       [](const lines& l) {
         std::string t = "% vehicle\n";
         for (const std::string& s : l) t += s + "\n%1 2 3 4\n";
         return t;
       }},
      {"remark after every value",
       [](const lines& l) {
         std::string t;
         for (const std::string& s : l) t += s + " remark 9 9 9 9\n";
         return t;
       }},
      {"blank lines and leading blanks, CR LF",
       [](const lines& l) {
         std::string t = "\r\n";
         for (const std::string& s : l) t += " \t" + s + "\r\n \r\n";
         return t;
       }},
  };
  for (const auto& v : variants) {
    SCOPED_TRACE(v.name);
    write(v.text(reference));
    try {
      expect_reference(auv(folder_, ctx_.rng));
    } catch (const config_error& e) {
      ADD_FAILURE() << e.what();
    }
  }
}

TEST_F(AuvTest, WithNoCirclesTheCountLineIsStillThere) {
  const auv walls_only = read({"0.5", "0.25", "2", "1.5", "0", "5 7 1 2", "0 0 10 0"});
  EXPECT_EQ(walls_only.map.circle_count(), 0);
  EXPECT_EQ(walls_only.map.wall_x1, (std::vector<double>{5, 0}));
  EXPECT_EQ(walls_only.map.wall_y2, (std::vector<double>{2, 0}));

  const auv bare = read({"0.5", "0.25", "2", "1.5", "0"});
  EXPECT_EQ(bare.map.circle_count(), 0);
  EXPECT_EQ(bare.map.wall_count(), 0);
  EXPECT_EQ(bare.p4, 1.5);
}

TEST_F(AuvTest, FailedConstructionNamesFileAndLineAndDrawsNothing) {
  const struct {
    const char* name;
    std::optional<lines> file;  // none: no file at all
    int line;
  } cases[] = {
      {"missing file", std::nullopt, 0},
      {"empty file", lines{}, 1},
      {"omega_sonar not a number", with(1, "fast"), 1},
      {"omega_sonar infinite", with(1, "inf"), 1},
      {"p2 not finite", with(2, "nan"), 2},
      {"p4 overflows", with(4, "1e999"), 4},
      {"ends after p3", lines(reference.begin(), reference.begin() + 3), 4},
      {"circle count negative", with(5, "-1"), 5},
      {"circle count too large", with(5, "100001"), 5},
      {"largest circle count, no circle lines", lines{"0.5", "0.25", "2", "1.5", "100000"}, 6},
      {"ends before the announced circles", lines{"0.5", "0.25", "2", "1.5", "2", "5 7 1"}, 7},
      {"circle line with two numbers", with(6, "5 7"), 6},
      {"circle radius not finite", with(6, "5 7 -inf"), 6},
      {"wall line with three numbers", with(9, "10 10 0"), 9},
      {"wall line with text", with(10, "a wall"), 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    fs::remove(folder_ / "auv.txt", ec);
    if (c.file) write(join(*c.file));
    ctx_.rng.state = 12345;
    try {
      const auv a(folder_, ctx_.rng);
      ADD_FAILURE() << "no error";
    } catch (const config_error& e) {
      EXPECT_EQ(fs::path(e.file()).filename(), "auv.txt");
      EXPECT_EQ(e.line(), c.line) << e.what();
      const std::string located =
          c.line == 0 ? "auv.txt: " : "auv.txt:" + std::to_string(c.line) + ": ";
      EXPECT_NE(std::string(e.what()).find(located), std::string::npos) << e.what();
    }
    EXPECT_EQ(ctx_.rng.state, 12345u);
  }
}

TEST_F(AuvTest, ConstructionConsumes333Draws) {
  write(join(reference));
  for (const std::uint32_t start : {1u, 987654321u}) {
    ctx_.rng.state = start;
    random_generator hand = ctx_.rng;
    for (int i = 0; i < 333; ++i) hand.draw();
    const auv first(folder_, ctx_.rng);
    EXPECT_EQ(ctx_.rng.state, hand.state);
    for (int i = 0; i < 333; ++i) hand.draw();
    const auv second(folder_, ctx_.rng);
    EXPECT_EQ(ctx_.rng.state, hand.state);
  }
}

// ---------------------------------------------------------------- step

TEST_F(AuvTest, StepReportsTheStateBeforeIntegration) {
  auv& a = install(ctx_, reference);
  const sonar_reading first = a.step(ctx_.state, ctx_.rng, ctx_.ctrl, 0.3, 0.7);
  EXPECT_EQ(first.theta, -1.0);
  EXPECT_EQ(first.alpha, 0.0);
  // The beam at -1 rad from (2, 2) meets the wall y = 0 at 2 / sin 1.
  if (first.flag == 1) {
    EXPECT_NEAR(first.d, 2 / std::sin(1.0), noise_bound + 1e-12);
  }
  const double theta_after = a.theta;
  const double alpha_after = a.alpha;
  EXPECT_NE(theta_after, -1.0);
  EXPECT_EQ(alpha_after, 0.005);
  const sonar_reading second = a.step(ctx_.state, ctx_.rng, ctx_.ctrl, 0.3, 0.7);
  EXPECT_EQ(second.theta, theta_after);
  EXPECT_EQ(second.alpha, alpha_after);
}

// From state 1 the reference stream begins 346, 130, 10982, 1090, 11656,
// 7117, 17595, 6415, 22948, 31126, 9004, 14558, ... With p_inlier = 0.5 a
// step's first draw above 0.52 * 32767 = 17038.8 makes an outlier. Each
// reading below is worked out from those draws in doubles, in the order
// the step adds them: a genuine one is the true range plus its noise
// (r / 32767 - 0.5) * 0.001, an outlier 1 + 10 r' / 32767 plus its noise.
TEST_F(AuvTest, StepsFromStateOneReadTheReferenceStream) {
  auv& a = install(ctx_, with(1, "0"));  // a fixed sonar: the same beam every step
  // Facing the left wall from 2^-30 away: beside so short a range every bit
  // of the noise shows in the reading.
  a.x = 0x1p-30;
  a.theta = pi;
  const double range =
      ray_range_to_walls(a.x, a.y, pi, a.map.wall_x1, a.map.wall_y1, a.map.wall_x2, a.map.wall_y2);
  ASSERT_NEAR(range, 0x1p-30, 1e-15);
  ctx_.rng.state = 1;
  ctx_.state.p_inlier = 0.5;
  const struct {
    int flag;
    double value;  // genuine: the noise; outlier: the reading
    int draws;     // so far
  } steps[] = {
      {1, -0.0004960325937681204, 2},  // 346 genuine, noise from 130
      {1, -0.00046673482467116307, 4}, {1, -0.000282799768059328, 6},
      {0, 2.9579627216406754, 9},  // 17595 an outlier, 6415 its value, 22948 its noise
      {0, 3.747830881679739, 12},      {1, 0.0001982329783013398, 14},
      {0, 1.4147168950468458, 17},     {0, 7.855637180700095, 20},
  };
  int k = 0;
  for (const auto& expected : steps) {
    ++k;
    const sonar_reading r = a.step(ctx_.state, ctx_.rng, ctx_.ctrl, 0, 0);
    EXPECT_EQ(r.flag, expected.flag) << "step " << k;
    EXPECT_EQ(r.d, expected.flag == 1 ? range + expected.value : expected.value) << "step " << k;
    random_generator fresh;
    for (int i = 0; i < expected.draws; ++i) fresh.draw();
    EXPECT_EQ(ctx_.rng.state, fresh.state) << "step " << k;
  }
}

// Over many steps the readings follow the laws of their draws: an outlier
// when the first draw exceeds p_inlier + 0.02, its value uniform in
// [1, 11], and a noise uniform within half a thousandth either side.
TEST_F(AuvTest, ReadingsOverManyStepsFollowTheLawsOfTheirDraws) {
  constexpr int steps = 40000;
  const lines fixed_sonar = with(1, "0");
  const struct {
    double p_inlier;
    double outlier_share;
  } cases[] = {
      {0.5, 0.48},                             // not 0.5: the offset shows
      {0.2, 0.78}, {0.9, 0.08},  {0.98, 0.0},  // the draw would have to exceed 1
      {1.0, 0.0},  {-0.03, 1.0},               // every draw exceeds -0.01
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.p_inlier);
    auv& a = install(ctx_, fixed_sonar);
    const double range =
        ray_range_to_walls(2, 2, -1, a.map.wall_x1, a.map.wall_y1, a.map.wall_x2, a.map.wall_y2);
    ASSERT_NEAR(range, 2 / std::sin(1.0), 1e-12);
    ctx_.state.p_inlier = c.p_inlier;
    int outliers = 0;
    double noise_lo = inf, noise_hi = -inf;
    double value_lo = inf, value_hi = -inf, value_sum = 0;
    for (int k = 1; k <= steps; ++k) {
      // Two draws for a genuine reading, three for an outlier.
      random_generator two = ctx_.rng;
      two.draw();
      two.draw();
      random_generator three = two;
      three.draw();
      const sonar_reading r = a.step(ctx_.state, ctx_.rng, ctx_.ctrl, 0, 0);
      ASSERT_EQ(ctx_.rng.state, r.flag == 1 ? two.state : three.state) << "step " << k;
      if (r.flag == 1) {
        const double noise = r.d - range;
        ASSERT_LE(std::fabs(noise), noise_bound + 1e-12) << "step " << k;
        noise_lo = std::min(noise_lo, noise);
        noise_hi = std::max(noise_hi, noise);
      } else {
        ++outliers;
        ASSERT_GE(r.d, 1 - noise_bound) << "step " << k;
        ASSERT_LE(r.d, 11 + noise_bound) << "step " << k;
        value_lo = std::min(value_lo, r.d);
        value_hi = std::max(value_hi, r.d);
        value_sum += r.d;
      }
    }
    // Were the outlier tests independent draws, a share five standard
    // deviations off would come less than once in a million runs; at
    // 40000 steps that is 0.0125 for a share of 0.48, closer than the
    // offset's 0.02.
    const double share = c.outlier_share;
    EXPECT_NEAR(static_cast<double>(outliers) / steps, share,
                5 * std::sqrt(share * (1 - share) / steps));
    // Of n uniform values, none within the outer 0.5 % of the range at one
    // end has probability 0.995^n, below 1e-4 for n > 2000.
    const int genuine = steps - outliers;
    if (genuine > 2000) {
      EXPECT_LT(noise_lo, -0.99 * noise_bound);
      EXPECT_GT(noise_hi, 0.99 * noise_bound);
    }
    if (outliers > 2000) {
      EXPECT_LT(value_lo, 1.05);
      EXPECT_GT(value_hi, 10.95);
      // Uniform in [1, 11]: mean 6, standard deviation 10 / sqrt(12).
      EXPECT_NEAR(value_sum / outliers, 6, 5 * 10 / std::sqrt(12.0 * outliers));
    }
  }
}

TEST_F(AuvTest, OutlierTestIsStrict) {
  auv& a = install(ctx_, reference);
  const auv fresh = a;
  const random_generator before = ctx_.rng;
  random_generator peek = before;
  const double w = peek.draw() / static_cast<double>(random_generator::max);

  const struct {
    const char* name;
    double p_inlier;
    int flag;
    int draws;
  } cases[] = {
      {"threshold equal to the draw: genuine", w - 0.02, 1, 2},
      {"threshold just below the draw: outlier", std::nextafter(w - 0.02, -inf), 0, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    a = fresh;
    ctx_.rng = before;
    ctx_.state.p_inlier = c.p_inlier;
    EXPECT_EQ(a.step(ctx_.state, ctx_.rng, ctx_.ctrl, 0, 0).flag, c.flag);
    random_generator hand = before;
    for (int i = 0; i < c.draws; ++i) hand.draw();
    EXPECT_EQ(ctx_.rng.state, hand.state);
  }
}

TEST_F(AuvTest, StandingVehicleStaysWhileTheSonarTurns) {
  auv& a = install(ctx_, reference);
  double alpha = 0;
  for (int k = 1; k <= 300; ++k) {
    const sonar_reading r = a.step(ctx_.state, ctx_.rng, ctx_.ctrl, 0, 0);
    ASSERT_EQ(r.alpha, alpha) << "step " << k;
    ASSERT_EQ(r.theta, -1.0);
    alpha = alpha + 0.01 * 0.5;
  }
  EXPECT_EQ(a.x, 2.0);
  EXPECT_EQ(a.y, 2.0);
  EXPECT_EQ(a.theta, -1.0);
  EXPECT_EQ(a.v, 0.0);
  EXPECT_EQ(a.alpha, alpha);
}

TEST_F(AuvTest, EulerStepUsesTheOldValues) {
  // Binary fractions throughout, so every result is exact.
  const struct {
    double u1, u2;
    double x, y, theta, v, alpha;
  } cases[] = {
      {0.5, 1.0, 2.5, 2.0, 0.25, 3.0, 0.5},
      {1.0, 0.5, 2.5, 2.0, -0.25, 3.0, 0.5},
      {0.0, 0.0, 2.5, 2.0, 0.0, 1.5, 0.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "u1 = " << c.u1 << ", u2 = " << c.u2);
    auv a;
    a.omega_sonar = 2;
    a.p2 = 1;
    a.p3 = 4;
    a.p4 = 2;
    a.theta = 0;
    a.v = 2;
    ctx_.state.dt = 0.25;
    a.step(ctx_.state, ctx_.rng, ctx_.ctrl, c.u1, c.u2);
    EXPECT_EQ(a.x, c.x);
    EXPECT_EQ(a.y, c.y);
    EXPECT_EQ(a.theta, c.theta);
    EXPECT_EQ(a.v, c.v);
    EXPECT_EQ(a.alpha, c.alpha);
  }

  // Heading pi: cos is exactly -1, so the vehicle moves back along x.
  auv back;
  back.theta = pi;
  back.v = 2;
  ctx_.state.dt = 0.25;
  back.step(ctx_.state, ctx_.rng, ctx_.ctrl, 0, 0);
  EXPECT_EQ(back.x, 1.5);
  EXPECT_NEAR(back.y, 2.0, 1e-15);
}

TEST_F(AuvTest, EulerStepMultipliesLeftToRight) {
  ctx_.state.dt = 0.01;
  auv a;
  a.x = 0;
  a.y = 0;
  a.theta = -1.0;
  a.v = 0.3;
  a.step(ctx_.state, ctx_.rng, ctx_.ctrl, 0, 0);
  const double x_written = (0.01 * 0.3) * std::cos(-1.0);
  const double y_written = (0.01 * 0.3) * std::sin(-1.0);
  // The values are chosen so that the other grouping rounds differently.
  ASSERT_NE(x_written, 0.01 * (0.3 * std::cos(-1.0)));
  ASSERT_NE(y_written, 0.01 * (0.3 * std::sin(-1.0)));
  EXPECT_EQ(a.x, x_written);
  EXPECT_EQ(a.y, y_written);

  auv turning;
  turning.theta = 0;
  turning.p4 = 0.3;
  turning.step(ctx_.state, ctx_.rng, ctx_.ctrl, 0.1, 0.9);
  const double theta_written = (0.01 * 0.3) * (0.9 - 0.1);
  ASSERT_NE(theta_written, 0.01 * (0.3 * (0.9 - 0.1)));
  EXPECT_EQ(turning.theta, theta_written);
}

TEST_F(AuvTest, BeamTakesTheNearerOfWallsAndCirclesAlongHeadingPlusSonarAngle) {
  const struct {
    const char* name;
    double x, y, theta, alpha;
    double range;
  } cases[] = {
      {"along x to the right wall", 2, 3, 0, 0, 8},
      {"sonar turned up to the top wall", 2, 3, 0, half_pi, 7},
      {"heading and sonar angle cancel", 2, 3, half_pi, -half_pi, 8},
      {"up into the circle", 5, 2, half_pi, 0, 4},
      {"down, the circle behind", 5, 2, -half_pi, 0, 2},
      {"up into the circle, heading down", 5, 2, -half_pi, pi, 4},
  };
  ctx_.state.p_inlier = 1.0;  // genuine readings only
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auv& a = install(ctx_, reference);
    a.x = c.x;
    a.y = c.y;
    a.theta = c.theta;
    a.alpha = c.alpha;
    const sonar_reading r = a.step(ctx_.state, ctx_.rng, ctx_.ctrl, 0, 0);
    EXPECT_EQ(r.flag, 1);
    EXPECT_NEAR(r.d, c.range, noise_bound + 1e-9);
    EXPECT_EQ(r.theta, c.theta);
    EXPECT_EQ(r.alpha, c.alpha);
  }
}

// ------------------------------------------------------------- drawing

void setup_frames(test_support::test_run& ctx) {
  ctx.frame(true_view_pane).setup(ctx.panes[true_view_pane], 0, 10, 0, 10);
  ctx.frame(range_pane).setup(ctx.panes[range_pane], 0, 16.3, 0, 12);
  ctx.frame(x_pane).setup(ctx.panes[x_pane], 0, 16.3, 0, 10);
  ctx.frame(y_pane).setup(ctx.panes[y_pane], 0, 16.3, 0, 10);
  ctx.frame(heading_pane).setup(ctx.panes[heading_pane], 0, 16.3, -4, 4);
  ctx.frame(speed_pane).setup(ctx.panes[speed_pane], 0, 16.3, -1, 2);
  ctx.frame(plane_pane).setup(ctx.panes[plane_pane], 0, 10, 0, 10);
}

// A black pixel within two pixels of the world point: the hull and the
// curves' discs are a few pixels across.
bool black_near(test_support::test_run& ctx, pane_id id, double wx, double wy) {
  return test_support::color_near(ctx.frame(id), wx, wy, clBlack, 2);
}

bool white_at(test_support::test_run& ctx, pane_id id, double wx, double wy) {
  return test_support::color_near(ctx.frame(id), wx, wy, clWhite, 0);
}

TEST_F(AuvTest, DrawnStepMarksTheTrueViewAndTheTimePanes) {
  test_support::test_run ctx(true);
  setup_frames(ctx);
  auv& a = install(ctx, reference);
  // Distinct values, so that a curve plotted on the wrong pane shows.
  a.x = 3;
  a.y = 6;
  a.theta = 0.5;
  a.v = 1.5;
  ctx.state.t = 1.0;
  // Left over from an earlier step: the true view is cleared first.
  ctx.frame(true_view_pane).disc(8, 3, clRed, 3);
  ASSERT_FALSE(white_at(ctx, true_view_pane, 8, 3));

  const sonar_reading r = a.step(ctx.state, ctx.rng, ctx.ctrl, 0, 0);
  EXPECT_TRUE(white_at(ctx, true_view_pane, 8, 3));
  EXPECT_TRUE(black_near(ctx, true_view_pane, 3, 6));  // the hull
  EXPECT_TRUE(black_near(ctx, range_pane, 1.0, r.d));
  EXPECT_TRUE(black_near(ctx, x_pane, 1.0, 3));
  EXPECT_TRUE(black_near(ctx, y_pane, 1.0, 6));
  EXPECT_TRUE(black_near(ctx, heading_pane, 1.0, 0.5));
  EXPECT_TRUE(black_near(ctx, speed_pane, 1.0, 1.5));
  EXPECT_TRUE(black_near(ctx, plane_pane, 3, 6));
  // The time curves and the plane pane are not cleared: marks accumulate.
  const double x_before = a.x;
  const double y_before = a.y;
  ctx.state.t = 5.0;
  a.step(ctx.state, ctx.rng, ctx.ctrl, 0, 0);
  EXPECT_TRUE(black_near(ctx, x_pane, 1.0, 3));
  EXPECT_TRUE(black_near(ctx, x_pane, 5.0, x_before));
  EXPECT_TRUE(black_near(ctx, plane_pane, 3, 6));
  EXPECT_TRUE(black_near(ctx, plane_pane, x_before, y_before));
}

TEST_F(AuvTest, NullPanesGiveTheNumbersOfADrawnRun) {
  test_support::test_run drawn(true);
  setup_frames(drawn);
  test_support::test_run headless(false);
  setup_frames(headless);
  install(drawn, reference);
  install(headless, reference);
  for (int k = 1; k <= 400; ++k) {
    drawn.state.t = drawn.state.t + drawn.state.dt;
    headless.state.t = headless.state.t + headless.state.dt;
    const double u1 = (k / 50) % 2 == 0 ? 0.0 : 0.2;
    const double u2 = 0.2 - u1;
    const sonar_reading a = drawn.vehicle.step(drawn.state, drawn.rng, drawn.ctrl, u1, u2);
    const sonar_reading b =
        headless.vehicle.step(headless.state, headless.rng, headless.ctrl, u1, u2);
    SCOPED_TRACE(k);
    expect_same(a, b);
    ASSERT_EQ(drawn.rng.state, headless.rng.state);
  }
  EXPECT_EQ(drawn.vehicle.x, headless.vehicle.x);
  EXPECT_EQ(drawn.vehicle.y, headless.vehicle.y);
  EXPECT_EQ(drawn.vehicle.theta, headless.vehicle.theta);
  EXPECT_EQ(drawn.vehicle.v, headless.vehicle.v);
  EXPECT_EQ(drawn.vehicle.alpha, headless.vehicle.alpha);
  // The vehicle did move: the comparison covers the integration too.
  EXPECT_NE(drawn.vehicle.x, 2.0);
}

TEST_F(AuvTest, BeamMeetingNothingGivesAnInfiniteRange) {
  test_support::test_run ctx(true);
  setup_frames(ctx);
  install(ctx, {"0.5", "0.25", "2", "1.5", "0"});
  ctx.state.p_inlier = 1.0;
  const sonar_reading genuine = ctx.vehicle.step(ctx.state, ctx.rng, ctx.ctrl, 0.1, 0.2);
  EXPECT_EQ(genuine.flag, 1);
  EXPECT_EQ(genuine.d, inf);
  ctx.state.p_inlier = -1.0;
  const sonar_reading outlier = ctx.vehicle.step(ctx.state, ctx.rng, ctx.ctrl, 0.1, 0.2);
  EXPECT_EQ(outlier.flag, 0);
  EXPECT_GE(outlier.d, 1 - noise_bound);
  EXPECT_LE(outlier.d, 11 + noise_bound);
  EXPECT_TRUE(black_near(ctx, true_view_pane, 2, 2));
}

}  // namespace
}  // namespace psse
