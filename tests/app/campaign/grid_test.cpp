/*
 * Checks how option text and typed values become the axes of a campaign, and how a flat index
 * picks one run out of their product. The parsers fill the axes of a campaign_grid, point_at
 * splits an index into one value per axis, and request_at turns that point into the request for a
 * run. Seeds vary fastest, so neighbouring points that differ just in their seed share a group.
 * Many refusals are compared by their full message, which makes the wording itself part of the
 * tested behaviour. Each test builds its own grid, so no state passes between them.
 */
#include "app/campaign/grid.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "config/failure.h"

namespace psse {
namespace {

using seeds = std::vector<std::uint32_t>;

TEST(GridParsing, SeedLists) {
  EXPECT_EQ(parse_seeds("7"), seeds{7});
  EXPECT_EQ(parse_seeds("1-4"), (seeds{1, 2, 3, 4}));
  // The list keeps the order it was written in, with ranges expanded in place: 9 stays ahead of 1
  // and 2 instead of being sorted behind them.
  EXPECT_EQ(parse_seeds("9,1-2,5"), (seeds{9, 1, 2, 5}));
  EXPECT_EQ(parse_seeds("0,4294967295"), (seeds{0, 4294967295u}));
  // Both ends of a range belong to it, so 1-1000 gives 1000 seeds and not 999.
  EXPECT_EQ(parse_seeds("1-1000").size(), 1000u);
}

TEST(GridParsing, SettingsAndProbabilities) {
  const setting_axis m = parse_setting("m=20,30,50");
  EXPECT_EQ(m.name, "m");
  EXPECT_EQ(m.values, (std::vector<double>{20, 30, 50}));
  EXPECT_EQ(parse_setting("p2=0.5,1e-3").values, (std::vector<double>{0.5, 0.001}));
  EXPECT_EQ(parse_setting("q=-1").values,
            std::vector<double>{-1});  // refused by the observer's checks
  EXPECT_EQ(parse_p_inliers("0.5,0.6,1"), (std::vector<double>{0.5, 0.6, 1}));
  // The shard's own number starts at 1 while point indices start at 0. With 4 shards, shard 2
  // takes the points that leave remainder 1: 1 and 5 are held, 2 is not.
  const shard s = parse_shard("2/4");
  EXPECT_EQ(s.index, 2u);
  EXPECT_EQ(s.count, 4u);
  EXPECT_TRUE(s.holds(1));
  EXPECT_TRUE(s.holds(5));
  EXPECT_FALSE(s.holds(2));
}

// One row of the table below: option picks the parser, text is what it is given, and message is
// the complete text of the expected error, including the option's name in front.
struct refusal {
  std::string option, text, message;
};

TEST(GridParsing, MalformedOptionsSayWhatIsExpected) {
  const std::string seeds_expected =
      "seeds: expected seeds from 0 to 4294967295 such as 1-1000 or 1,5,10-12, found ";
  const refusal cases[] = {
      {"seeds", "", seeds_expected + "\"\""},
      {"seeds", "1-", seeds_expected + "\"1-\""},
      {"seeds", "1-2-3", seeds_expected + "\"1-2-3\""},
      {"seeds", "a", seeds_expected + "\"a\""},
      {"seeds", "-3", seeds_expected + "\"-3\""},
      {"seeds", "4294967296", seeds_expected + "\"4294967296\""},
      {"seeds", "1,,2", seeds_expected + "\"1,,2\""},
      {"seeds", "5-3", "seeds: the range 5-3 runs backwards"},
      {"seeds", "1-3,2", "seeds: seed 2 is given twice"},
      {"seeds", "0-4294967295", "seeds: at most 1000000 seeds"},
      {"set", "m", "overrides: expected NAME=V1,V2,... such as m=20,30, found \"m\""},
      {"set", "r=1",
       "overrides: \"r\" is not a setting of observer.txt (m, q, budget_startup, "
       "budget_tracking, p2, p3, p4)"},
      {"set", "m=5O", "overrides: m takes numbers separated by commas, found \"5O\""},
      {"set", "m=", "overrides: m takes numbers separated by commas, found \"\""},
      {"set", "p3=1,x", "overrides: p3 takes numbers separated by commas, found \"x\""},
      {"set", "p3=inf", "overrides: p3 takes numbers separated by commas, found \"inf\""},
      {"set", "q=3,3", "overrides: q = 3 is given twice"},
      {"p-inlier", "1.5", "p_inlier: must be a number from 0 to 1"},
      {"p-inlier", "0,5",  // a decimal comma reads as two values
       "p_inlier: must be a number from 0 to 1"},
      {"p-inlier", "x", "p_inlier: expected numbers from 0 to 1 separated by commas, found \"x\""},
      {"p-inlier", "0.5,0.5", "p_inlier: 0.5 is given twice"},
      {"recovery", "hold", "recovery: must be one of none, hold-relocalise, escalate"},
      {"recovery", "none,", "recovery: must be one of none, hold-relocalise, escalate"},
      {"recovery", "escalate,none,escalate", "recovery: escalate is given twice"},
      {"range-tolerance", "10.5", "range_tolerance: must be a number of metres from 0 to 10"},
      {"range-tolerance", "-0.1", "range_tolerance: must be a number of metres from 0 to 10"},
      {"range-tolerance", "0.05m",
       "range_tolerance: expected metres from 0 to 10 separated by commas, found \"0.05m\""},
      {"map-error", "nan",
       "map_error: expected metres from 0 to 10 separated by commas, found "
       "\"nan\""},
      {"map-error", "0.03,0.030", "map_error: 0.030 is given twice"},  // the same metres
      {"shard", "0/4", "shard: expected I/N with 1 <= I <= N, such as 2/4, found \"0/4\""},
      {"shard", "5/4", "shard: expected I/N with 1 <= I <= N, such as 2/4, found \"5/4\""},
      {"shard", "1/0", "shard: expected I/N with 1 <= I <= N, such as 2/4, found \"1/0\""},
      {"shard", "2", "shard: expected I/N with 1 <= I <= N, such as 2/4, found \"2\""},
  };
  for (const refusal& c : cases) {
    // All rows share the assertions below, so the trace puts the option and its text into a
    // failure's output to tell which row broke.
    SCOPED_TRACE("--" + c.option + " " + c.text);
    try {
      // The option names are matched by hand. A row whose name fits none of these branches calls
      // no parser and ends at the "accepted" failure, so a new option needs its own branch here.
      if (c.option == "seeds") parse_seeds(c.text);
      if (c.option == "set") parse_setting(c.text);
      if (c.option == "p-inlier") parse_p_inliers(c.text);
      if (c.option == "shard") parse_shard(c.text);
      if (c.option == "recovery") parse_recoveries(c.text);
      if (c.option == "range-tolerance") parse_range_tolerances(c.text);
      if (c.option == "map-error") parse_map_errors(c.text);
      // Reached when the parser returned normally. Without it, a malformed text that is accepted
      // would pass the test unnoticed, as the comparison sits in the handler.
      ADD_FAILURE() << "accepted";
    } catch (const option_error& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
}

// Treats the index as a number with mixed digits, the seed being the lowest digit and the folder
// the highest. The sizes 2, 2, 3, 2 and 2 give 48 points, and dividing by the 2 seeds leaves 24
// groups.
TEST(Grid, PointsRunFolderThenSettingsThenProbabilityThenSeed) {
  campaign_grid grid;
  grid.folders = {"a", "b"};
  grid.settings = {parse_setting("m=20,30"), parse_setting("q=5,6,7")};
  grid.p_inliers = {0.5, 0.6};
  grid.seeds = {11, 12};
  ASSERT_EQ(grid.size(), 2u * 2 * 3 * 2 * 2);
  EXPECT_EQ(grid.groups(), 24u);
  // Index 1 + 2·(1 + 2·(2 + 3·(1 + 2·1))): seed 12, p 0.6, q 7, m 30, b.
  const grid_point p = point_at(grid, 1 + 2 * (1 + 2 * (2 + 3 * (1 + 2 * 1))));
  EXPECT_EQ(p.seed, 12u);
  EXPECT_EQ(p.p_inlier, 0.6);
  // This has to stop the test on a mismatch, since the lines after it index into overrides.
  ASSERT_EQ(p.overrides.size(), 2u);
  EXPECT_EQ(p.overrides[0].name, "m");
  EXPECT_EQ(p.overrides[0].value, 30);
  EXPECT_EQ(p.overrides[1].name, "q");
  EXPECT_EQ(p.overrides[1].value, 7);
  EXPECT_EQ(p.folder, 1u);
  // The nested index works out as 47, the last point, and 47 / 2 = 23 is the last of the 24
  // groups.
  EXPECT_EQ(p.group, p.index / 2);
  const grid_point first = point_at(grid, 0);
  EXPECT_EQ(first.seed, 11u);
  EXPECT_EQ(first.folder, 0u);
  EXPECT_EQ(first.overrides[1].value, 5);
}

// The recovery's axes vary between the settings and p_inlier: each value
// of them is a group of its own, and the runs of a folder × settings read
// the same files whatever their rule.
TEST(Grid, RecoveryAxesVaryBetweenTheSettingsAndTheProbability) {
  campaign_grid grid;
  grid.folders = {"a", "b"};
  grid.settings = {parse_setting("m=20,30")};
  grid.recoveries = parse_recoveries("none,escalate");
  grid.range_tolerances = parse_range_tolerances("0,0.05");
  grid.map_errors = parse_map_errors("0,0.03,0.1");
  grid.p_inliers = {0.5, 0.6};
  grid.seeds = {11, 12};
  ASSERT_EQ(grid.size(), 2u * 2 * 2 * 2 * 3 * 2 * 2);
  // Counts the groups within one folder and one choice of settings: 2 recoveries × 2 tolerances ×
  // 3 map errors × 2 probabilities = 24. Seeds are left out because they vary inside a group.
  EXPECT_EQ(grid.groups_per_settings(), 2u * 2 * 3 * 2);
  EXPECT_TRUE(grid.has_recovery_axes());
  // Seed 12, p 0.6, map error 0.1, tolerance 0.05, escalate, m 30, folder b.
  const std::size_t index = 1 + 2 * (1 + 2 * (2 + 3 * (1 + 2 * (1 + 2 * (1 + 2 * 1)))));
  // The index comes to 191, the last of 192 points, so each axis must yield its last value. Its
  // group is 191 / 2 = 95, and its settings group is 191 / (24 × 2) = 3.
  const grid_point p = point_at(grid, index);
  EXPECT_EQ(p.seed, 12u);
  EXPECT_EQ(p.p_inlier, 0.6);
  EXPECT_EQ(p.map_error, 0.1);
  EXPECT_EQ(p.range_tolerance, 0.05);
  EXPECT_EQ(p.recovery, recovery_rule::escalate);
  EXPECT_EQ(p.overrides.at(0).value, 30);
  EXPECT_EQ(p.folder, 1u);
  EXPECT_EQ(p.settings_group, 3u);  // b × m = 30
  EXPECT_EQ(p.group, index / 2);
  const run_request r = request_at(grid, p);
  EXPECT_EQ(r.recovery, recovery_rule::escalate);
  EXPECT_EQ(r.range_tolerance, 0.05);
  EXPECT_EQ(r.map_error, 0.1);
  EXPECT_EQ(r.p_inlier, 0.6);
  EXPECT_EQ(r.dir, "b");
  // The next map error is the next group, of the same settings.
  const grid_point next = point_at(grid, 2 * 2 * 3);
  EXPECT_EQ(next.settings_group, 0u);
  EXPECT_EQ(next.range_tolerance, 0.05);
  // Point 48 lies just past the 24 groups of 2 seeds that belong to the first settings, so here
  // the settings group moves on to 1.
  EXPECT_EQ(point_at(grid, 2 * 2 * 3 * 2 * 2).settings_group, 1u);

  // Given as a run's defaults, the axes are not there.
  campaign_grid plain;
  plain.recoveries = parse_recoveries("none");
  plain.range_tolerances = parse_range_tolerances("0");
  EXPECT_FALSE(plain.has_recovery_axes());
  // A second value on a single one of the three axes is enough to make the recovery axes count as
  // present.
  plain.map_errors = {0, 0.03};
  EXPECT_TRUE(plain.has_recovery_axes());
}

// The grid's size is a product of its axes' sizes: 2^64 runs must not wrap
// to an empty campaign, and far fewer are refused already.
TEST(Grid, SizeIsBoundedWithoutOverflow) {
  campaign_grid grid;
  grid.folders = {"a"};
  grid.seeds = {1};
  // Four axes of 2^16 values multiply to 2^64, which a 64-bit unsigned product would reduce to 0.
  // A plain comparison of that product with the limit would then let the grid through.
  std::vector<double> many(1 << 16);
  for (std::size_t i = 0; i < many.size(); ++i) many[i] = static_cast<double>(i);
  for (const char* name : {"p3", "p4", "budget_tracking", "budget_startup"}) {
    grid.settings.push_back({name, many});
  }
  try {
    check_grid_values(grid);
    ADD_FAILURE() << "accepted";
  } catch (const failure& e) {
    EXPECT_EQ(e.kind(), failure_kind::bad_input);
    EXPECT_NE(std::string(e.what()).find("more than 10000000 runs"), std::string::npos);
  }
  grid.settings.resize(1);
  grid.settings[0].values.resize(153);  // 153 × 65536 > 10^7
  grid.seeds = parse_seeds("1-65536");
  EXPECT_THROW(check_grid_values(grid), failure);
  // 153 × 65000 = 9945000 stays under the limit of 10000000, so the same grid passes once its
  // seeds are cut.
  grid.seeds.resize(65000);
  EXPECT_NO_THROW(check_grid_values(grid));
}

TEST(Grid, TypedValuesGetTheCommandLinesChecks) {
  EXPECT_EQ(checked_seeds({0, 4294967295LL}), (seeds{0, 4294967295u}));
  // The values arrive wider than a seed. Narrowed to 32 bits before the range check, 4294967296
  // would become 0 and pass for a valid seed.
  EXPECT_THROW(checked_seeds({4294967296LL}), option_error);
  EXPECT_THROW(checked_seeds({3, 3}), option_error);
  EXPECT_THROW(checked_seeds({}), option_error);
  EXPECT_EQ(checked_recoveries({"hold-relocalise", "none"}),
            (std::vector<recovery_rule>{recovery_rule::hold_relocalise, recovery_rule::none}));
  EXPECT_EQ(checked_map_errors({0, 0.03}), (std::vector<double>{0, 0.03}));
  const struct {
    // The rows call different functions with differently typed lists, so each call is wrapped to
    // give the loop one common signature.
    std::function<void()> call;
    std::string message;
  } refused[] = {
      {[] {
         checked_recoveries({"none", "none"});
       },
       "recovery: none is given twice"},
      {[] { checked_recoveries({"Escalate"}); },
       "recovery: must be one of none, hold-relocalise, escalate"},
      {[] { checked_recoveries({}); }, "recovery: at least one value is needed"},
      {[] {
         checked_range_tolerances({0, 11});
       },
       "range_tolerance: must be a number of metres from 0 to 10"},
      {[] {
         checked_map_errors({0.5, 0.5});
       },
       "map_error: 0.5 is given twice"},
      {[] { checked_map_errors({}); }, "map_error: at least one value is needed"},
  };
  for (const auto& c : refused) {
    try {
      c.call();
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const option_error& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
  EXPECT_EQ(checked_shard(2, 4).index, 2u);
  // The pairs cover an index below 1, an index above the count, and a count of zero.
  for (const auto& [i, n] : {std::pair{0LL, 4LL}, std::pair{5LL, 4LL}, std::pair{1LL, 0LL}}) {
    try {
      checked_shard(i, n);
      ADD_FAILURE() << i << "/" << n;
    } catch (const option_error& e) {
      EXPECT_EQ(e.option(), "shard");
    }
  }
}

}  // namespace
}  // namespace psse

namespace psse {
namespace {

// The set estimator takes neither a particle count nor a filter setting, so it appears once, while
// the filter is multiplied out: 1 + 2 counts × 2 noise values = 5. The noise varies faster than
// the count.
TEST(GridEstimators, TheFilterForEveryCountAndSettingTheSetOnce) {
  const std::vector<estimator_config> e =
      parse_estimators("set,particles", "1000,10000", {"noise_xy=0.001,0.003"});
  ASSERT_EQ(e.size(), 5u);
  EXPECT_FALSE(e[0].particles);
  const long long counts[] = {1000, 1000, 10000, 10000};
  const double noise[] = {0.001, 0.003, 0.001, 0.003};
  // Starts at 1 because entry 0 is the set estimator, hence the i - 1 into the expected tables:
  // entry 3 is 10000 particles with noise 0.001.
  for (std::size_t i = 1; i < e.size(); ++i) {
    EXPECT_TRUE(e[i].particles);
    EXPECT_EQ(e[i].settings.count, counts[i - 1]);
    EXPECT_EQ(e[i].settings.noise_xy, noise[i - 1]);
    // A setting that was not named in the options keeps the value of a default-constructed
    // particle_settings.
    EXPECT_EQ(e[i].settings.range_floor, particle_settings{}.range_floor);
    // Each reads back from the name the campaign's files give it.
    EXPECT_EQ(estimator_config_of_text(estimator_config_text(e[i])), e[i]);
  }
  EXPECT_EQ(parse_estimators("particles,set", "50", {}).size(), 2u);
  // Text that does not describe a configuration gives a result that tests as false instead of
  // throwing, unlike the option parsers.
  EXPECT_FALSE(estimator_config_of_text("particles:10:noise_xy=1"));
  EXPECT_FALSE(estimator_config_of_text("kalman"));
}

TEST(GridEstimators, MalformedEstimatorOptionsSayWhatIsExpected) {
  struct case_ {
    const char *kinds, *counts, *set, *message;
  };
  const case_ cases[] = {
      {"set,kalman", "10", "",
       "estimators: expected set and particles separated by commas, "
       "found \"kalman\""},
      {"set,set", "10", "", "estimators: set is given twice"},
      {"particles", "0", "", "particles: must be a whole number from 1 to 10000000"},
      {"particles", "10,x", "",
       "particles: expected whole numbers separated by commas, found "
       "\"x\""},
      {"particles", "10,10", "", "particles: 10 is given twice"},
      {"particles", "10", "noise_xy=-1",
       "particle_settings: noise_xy must be a number from 0 "
       "to 1 (-1 given)"},
      {"particles", "10", "wind=1",
       "particle_settings: \"wind\" is not a setting of the "
       "particle filter (noise_xy, noise_theta, noise_v, "
       "range_floor)"},
      {"particles", "10", "noise_v",
       "particle_settings: expected NAME=V1,V2,... such as "
       "noise_xy=0.001,0.002, found \"noise_v\""},
  };
  for (const case_& c : cases) {
    std::vector<std::string> sets;
    // An empty string in the table stands for no setting at all. Passing it on would hand the
    // parser a list with one blank entry, which is a different input from an empty list.
    if (*c.set != '\0') sets.push_back(c.set);
    try {
      parse_estimators(c.kinds, c.counts, sets);
      ADD_FAILURE() << c.kinds << " " << c.counts << " " << c.set;
    } catch (const option_error& e) {
      // The expected message is a plain char pointer here, so the conversion to std::string makes
      // this compare the characters and not two addresses.
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST(GridEstimators, AFilterPointRunsBothEstimatorsOnTheSameRun) {
  campaign_grid grid;
  grid.folders = {"f"};
  grid.seeds = {3, 4};
  grid.estimators = parse_estimators("set,particles", "100", {});
  ASSERT_EQ(grid.size(), 4u);
  EXPECT_EQ(grid.groups(), 2u);
  // Seeds vary faster than estimators: points 0 and 1 are the set estimator with seeds 3 and 4,
  // points 2 and 3 the filter with the same seeds. Points 1 and 3 therefore both have seed 4.
  const grid_point set = point_at(grid, 1), filter = point_at(grid, 3);
  EXPECT_EQ(set.seed, filter.seed);
  EXPECT_EQ(request_at(grid, set).estimators, run_estimators::set);
  const run_request both = request_at(grid, filter);
  EXPECT_EQ(both.estimators, run_estimators::set_and_particles);
  EXPECT_EQ(both.particles.count, 100);
}

}  // namespace
}  // namespace psse
