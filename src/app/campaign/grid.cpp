/*
 * Turns the axes of a campaign, given as text or as values, into checked lists, and maps a run's
 * index to its place in the grid. The parse_ functions split and convert text, the checked_ ones
 * take values already typed, and both throw option_error for what they refuse. check_grid_values
 * then checks the assembled grid and holds its run count to max_runs. After that, point_at decodes
 * an index below size() into one value per axis, and request_at lays that point over the grid's
 * base request. Seeds vary fastest and folders slowest.
 */
#include "app/campaign/grid.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <set>

#include "app/run/readings_file.h"
#include "config/failure.h"
#include "config/number_text.h"
#include "observer/setting_rules.h"

namespace psse {

namespace {

// Keeps empty parts: an empty text gives one empty part, and "1,,2" gives three. The number
// readers below refuse an empty part, so a stray comma in a list of numbers is an error and not
// skipped.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = text.find(separator, from);
    // With no separator left, `at` is npos and the length is far too large; substr cuts it at the
    // end of the text.
    parts.push_back(text.substr(from, at - from));
    if (at == std::string::npos) return parts;
    from = at + 1;
  }
}

// The whole text as a finite number, or false: no sign but "-", no blank,
// no tail.
bool whole_double(const std::string& text, double& value) {
  const char* end = text.data() + text.size();
  const auto [stop, ec] = std::from_chars(text.data(), end, value);
  // from_chars also reads "inf" and "nan", which isfinite turns down. Comparing `stop` with `end`
  // refuses a tail, as in "20m".
  return ec == std::errc() && stop == end && std::isfinite(value);
}

// The type sets the range: for an unsigned Int a minus sign is refused, and a number too large for
// Int fails through `ec` instead of wrapping.
template <typename Int>
bool whole_integer(const std::string& text, Int& value) {
  const char* end = text.data() + text.size();
  const auto [stop, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && stop == end;
}

std::string in_quotes(const std::string& text) { return "\"" + text + "\""; }

// a × b, or nothing past max_runs.
std::optional<std::size_t> bounded_product(std::size_t a, std::size_t b) {
  // Dividing the limit avoids a product that could overflow before it is compared. With a limit of
  // 10, 4 × 3 is refused because 4 > 10 / 3 = 3. A zero factor gives 0.
  if (b != 0 && a > max_runs / b) return std::nullopt;
  return a * b;
}

// Distinct values of an axis, each checked by `check`, in the order given.
template <typename Value, typename Check>
std::vector<Value> distinct_values(const char* option, const std::vector<Value>& given,
                                   const std::vector<std::string>& texts, Check check) {
  if (given.empty()) throw option_error(option, "at least one value is needed");
  std::vector<Value> values;
  for (std::size_t i = 0; i < given.size(); ++i) {
    check(given[i]);
    // Compares values, not spellings, so "0.5" and "0.50" are the same value given twice. The
    // message quotes texts[i], so `texts` must run parallel to `given`.
    if (std::find(values.begin(), values.end(), given[i]) != values.end()) {
      throw option_error(option, texts[i] + " is given twice");
    }
    values.push_back(given[i]);
  }
  return values;
}

// Metres as the command line writes them, each checked by `check`.
std::vector<double> parse_metres(const char* option, const std::string& text,
                                 void (*check)(double)) {
  // An empty text still yields one part, which whole_double refuses, so the list handed on has at
  // least one value.
  const std::vector<std::string> texts = split(text, ',');
  std::vector<double> given;
  for (const std::string& v : texts) {
    double metres = 0;
    if (!whole_double(v, metres)) {
      throw option_error(option,
                         "expected metres from 0 to 10 separated by commas, found " + in_quotes(v));
    }
    given.push_back(metres);
  }
  return distinct_values(option, given, texts, check);
}

std::vector<double> checked_metres(const char* option, const std::vector<double>& given,
                                   void (*check)(double)) {
  std::vector<std::string> texts;
  // These values came without text, so one is made for the message about a repeated value.
  for (double v : given) texts.push_back(round_trip(v));
  return distinct_values(option, given, texts, check);
}

constexpr const char* shard_expected = "expected I/N with 1 <= I <= N, such as 2/4, found ";

}  // namespace

// Two set estimators are equal whatever their settings hold, since the settings belong to the
// particle filter.
bool operator==(const estimator_config& a, const estimator_config& b) {
  if (a.particles != b.particles) return false;
  if (!a.particles) return true;
  const particle_settings &x = a.settings, &y = b.settings;
  return x.count == y.count && x.noise_xy == y.noise_xy && x.noise_theta == y.noise_theta &&
         x.noise_v == y.noise_v && x.range_floor == y.range_floor;
}

// The one spelling that estimator_config_of_text takes back: the names, their order and the number
// format all count. Changing any of them makes texts written earlier unreadable.
std::string estimator_config_text(const estimator_config& e) {
  if (!e.particles) return "set";
  const particle_settings& p = e.settings;
  return "particles:" + std::to_string(p.count) + ":noise_xy=" + round_trip(p.noise_xy) +
         ":noise_theta=" + round_trip(p.noise_theta) + ":noise_v=" + round_trip(p.noise_v) +
         ":range_floor=" + round_trip(p.range_floor);
}

std::optional<estimator_config> estimator_config_of_text(const std::string& text) {
  if (text == "set") return estimator_config{};
  const std::vector<std::string> parts = split(text, ':');
  estimator_config e{true, {}};
  // Six parts: the kind, the count and the four named settings.
  if (parts.size() != 6 || parts[0] != "particles" || !whole_integer(parts[1], e.settings.count)) {
    return std::nullopt;
  }
  for (std::size_t i = 2; i < parts.size(); ++i) {
    const std::size_t equals = parts[i].find('=');
    double value = 0;
    if (equals == std::string::npos || !whole_double(parts[i].substr(equals + 1), value)) {
      return std::nullopt;
    }
    // A setting refused with option_error gives no value, like other malformed text, so the caller
    // has one failure to handle.
    try {
      set_particle_setting(e.settings, parts[i].substr(0, equals), value);
    } catch (const option_error&) {
      return std::nullopt;
    }
  }
  // Writing the result again and comparing catches what the loop lets through: settings in another
  // order, or one named twice while another is left at its default.
  if (estimator_config_text(e) != text) return std::nullopt;
  return e;
}

bool operator==(const recorded_source& a, const recorded_source& b) {
  return a.file == b.file && a.run == b.run;
}

// Keeps the order of the files and, within each, of its runs. Each entry holds the run's own
// number from the file, not its position in this list.
std::vector<recorded_source> recorded_runs_of(const std::vector<std::filesystem::path>& given) {
  std::vector<recorded_source> runs;
  for (const std::filesystem::path& file : readings_files(given)) {
    for (const recorded_run& r : read_readings(file, run_dt).runs) runs.push_back({file, r.run});
  }
  return runs;
}

// A single particle filter counts as an axis too. Only a lone set estimator does not.
bool campaign_grid::has_estimator_axis() const {
  return estimators.size() != 1 || estimators.front().particles;
}

run_request campaign_grid::shared_request() {
  run_request r;
  r.save_results = false;
  r.draw = false;
  return r;
}

// Multiplies without an overflow check. The bounded count is made in check_grid_values, which has
// to pass first.
std::size_t campaign_grid::size() const {
  std::size_t n = folders.size() * groups_per_settings() * seeds.size();
  for (const setting_axis& axis : settings) n *= axis.values.size();
  return n;
}

// An axis with one value still counts when that value is not the default, so a grid run only with
// a map error of 0.5 answers true.
bool campaign_grid::has_recovery_axes() const {
  const auto only = [](const auto& values, const auto& value) {
    return values.size() == 1 && values.front() == value;
  };
  return !only(recoveries, recovery_rule::none) || !only(range_tolerances, 0.0) ||
         !only(map_errors, 0.0);
}

// Throws for the first value refused, and looks at the run count only after every value has been
// checked. An invalid value is therefore reported before a grid that is too large.
void check_grid_values(const campaign_grid& grid) {
  check_run_request(grid.base);
  for (double p : grid.p_inliers) check_p_inlier(p);
  // Called for what they throw on an empty list, a repeated value or one out of range; the lists
  // they return are not needed.
  checked_range_tolerances(grid.range_tolerances);
  checked_map_errors(grid.map_errors);
  if (grid.recoveries.empty()) throw option_error("recovery", "at least one value is needed");
  if (grid.estimators.empty()) throw option_error("estimators", "at least one value is needed");
  for (const estimator_config& e : grid.estimators) check_particle_settings(e.settings);
  // Once a product passes the limit, n is empty and stays so, and the remaining factors are
  // skipped. An axis added to the grid needs its factor here as well as in point_at.
  std::optional<std::size_t> n = bounded_product(grid.folders.size(), grid.p_inliers.size());
  if (n) n = bounded_product(*n, grid.seeds.size());
  for (std::size_t axis : {grid.recoveries.size(), grid.range_tolerances.size(),
                           grid.map_errors.size(), grid.estimators.size()}) {
    if (n) n = bounded_product(*n, axis);
  }
  for (const setting_axis& axis : grid.settings) {
    // parse_setting checks the name but not the range of the values, so they are checked here, one
    // at a time.
    for (double v : axis.values) check_overrides({{axis.name, v}});
    if (n) n = bounded_product(*n, axis.values.size());
  }
  if (!n) {
    const std::string axes = grid.has_recovery_axes()
                                 ? "settings × recovery rules × range tolerances × map errors × "
                                 : "settings × ";
    throw failure(failure_kind::bad_input, "the grid (folders × " + axes +
                                               "p_inlier values × seeds) has more than " +
                                               std::to_string(max_runs) + " runs");
  }
}

// Reads the index as a number whose digits are the axes: each remainder picks a value and each
// quotient passes on to the next axis. With 3 seeds, 2 estimators and 2 p_inlier values, index 7
// gives seed 7 % 3 = 1, group 7 / 3 = 2, estimator 2 % 2 = 0 and then p_inlier 1 % 2 = 1, all
// counted from 0. Every axis needs at least one value, or the remainder divides by zero.
// Reordering the axes changes which run an index means.
grid_point point_at(const campaign_grid& grid, std::size_t index) {
  grid_point point;
  point.index = index;
  std::size_t rest = index;
  point.seed = grid.seeds[rest % grid.seeds.size()];
  rest /= grid.seeds.size();
  // With the seed divided out, runs that differ only in their seed share this number.
  point.group = rest;
  point.estimator = grid.estimators[rest % grid.estimators.size()];
  rest /= grid.estimators.size();
  point.p_inlier = grid.p_inliers[rest % grid.p_inliers.size()];
  rest /= grid.p_inliers.size();
  point.map_error = grid.map_errors[rest % grid.map_errors.size()];
  rest /= grid.map_errors.size();
  point.range_tolerance = grid.range_tolerances[rest % grid.range_tolerances.size()];
  rest /= grid.range_tolerances.size();
  point.recovery = grid.recoveries[rest % grid.recoveries.size()];
  rest /= grid.recoveries.size();
  // What is left here depends on the folder and the setting overrides alone, so runs that share
  // both share this number.
  point.settings_group = rest;
  point.overrides.resize(grid.settings.size());
  // Goes from the last setting to the first, so the last one given varies fastest. The test comes
  // before the decrement takes effect, which lets the unsigned `s` reach 0 and stop.
  for (std::size_t s = grid.settings.size(); s-- > 0;) {
    const setting_axis& axis = grid.settings[s];
    point.overrides[s] = {axis.name, axis.values[rest % axis.values.size()]};
    rest /= axis.values.size();
  }
  // The last quotient is the folder's position, within `folders` as long as the index is below
  // size().
  point.folder = rest;
  return point;
}

// The point's overrides replace those of the base request; they are not merged with them.
run_request request_at(const campaign_grid& grid, const grid_point& point) {
  run_request r = grid.base;
  r.dir = grid.folders[point.folder];
  r.seed = point.seed;
  r.p_inlier = point.p_inlier;
  r.overrides = point.overrides;
  r.recovery = point.recovery;
  r.range_tolerance = point.range_tolerance;
  r.map_error = point.map_error;
  // A particle point runs the set estimator beside the filter. A set point leaves the estimators
  // as the base request has them.
  if (point.estimator.particles) {
    r.estimators = run_estimators::set_and_particles;
    r.particles = point.estimator.settings;
  }
  return r;
}

std::vector<std::uint32_t> parse_seeds(const std::string& text) {
  const std::string expected =
      "expected seeds from 0 to 4294967295 such as 1-1000 or 1,5,10-12, found " + in_quotes(text);
  std::vector<std::uint32_t> seeds;
  std::set<std::uint32_t> seen;
  for (const std::string& part : split(text, ',')) {
    const std::vector<std::string> ends = split(part, '-');
    std::uint32_t first = 0, last = 0;
    // A single seed has one part, so front and back are the same and "7" is the range 7 to 7. "-5"
    // splits into an empty part and "5", and the empty one is refused.
    if (ends.size() > 2 || !whole_integer(ends.front(), first) ||
        !whole_integer(ends.back(), last)) {
      throw option_error("seeds", expected);
    }
    if (first > last) throw option_error("seeds", "the range " + part + " runs backwards");
    // A range holds last - first + 1 seeds; leaving out the + 1 and using >= avoids overflow for
    // 0-4294967295. With room for 2 more, 1-2 passes (1 >= 2 is false) and 1-3 does not. This runs
    // before the loop, so a huge range is refused without being listed, and the size stays within
    // max_seeds, so the subtraction cannot wrap.
    if (last - first >= max_seeds - seeds.size()) {
      throw option_error("seeds", "at most " + std::to_string(max_seeds) + " seeds");
    }
    // The counter is 64 bits wide because a 32-bit one would wrap to 0 after 4294967295 and the
    // loop would not end.
    for (std::uint64_t s = first; s <= last; ++s) {
      // Catches overlaps between parts as well, such as the 3 in "1-5,3".
      if (!seen.insert(static_cast<std::uint32_t>(s)).second) {
        throw option_error("seeds", "seed " + std::to_string(s) + " is given twice");
      }
      seeds.push_back(static_cast<std::uint32_t>(s));
    }
  }
  return seeds;
}

std::vector<std::uint32_t> checked_seeds(const std::vector<long long>& given) {
  if (given.empty()) throw option_error("seeds", "at least one seed is needed");
  if (given.size() > max_seeds) {
    throw option_error("seeds", "at most " + std::to_string(max_seeds) + " seeds");
  }
  std::vector<std::uint32_t> seeds;
  std::set<long long> seen;
  for (long long s : given) {
    // Has to come before the cast to 32 bits, which would turn 4294967296 into 0.
    if (s < seed_rule.min || s > seed_rule.max) {
      throw option_error("seeds",
                         "expected seeds from 0 to 4294967295, found " + std::to_string(s));
    }
    if (!seen.insert(s).second) {
      throw option_error("seeds", "seed " + std::to_string(s) + " is given twice");
    }
    seeds.push_back(static_cast<std::uint32_t>(s));
  }
  return seeds;
}

// Splits at the first "=", so "m=20,30" gives the name m and the values 20 and 30. "m=" leaves one
// empty value, which is refused, so the axis has at least one value.
setting_axis parse_setting(const std::string& text) {
  const std::size_t equals = text.find('=');
  if (equals == std::string::npos) {
    throw option_error("overrides",
                       "expected NAME=V1,V2,... such as m=20,30, found " + in_quotes(text));
  }
  setting_axis axis{text.substr(0, equals), {}};
  check_setting_name(axis.name);
  for (const std::string& v : split(text.substr(equals + 1), ',')) {
    double value = 0;
    if (!whole_double(v, value)) {
      throw option_error("overrides",
                         axis.name + " takes numbers separated by commas, found " + in_quotes(v));
    }
    if (std::find(axis.values.begin(), axis.values.end(), value) != axis.values.end()) {
      throw option_error("overrides", axis.name + " = " + v + " is given twice");
    }
    axis.values.push_back(value);
  }
  return axis;
}

std::vector<double> parse_p_inliers(const std::string& text) {
  std::vector<double> values;
  for (const std::string& v : split(text, ',')) {
    double p = 0;
    if (!whole_double(v, p)) {
      throw option_error("p_inlier",
                         "expected numbers from 0 to 1 separated by commas, found " + in_quotes(v));
    }
    // The range is checked before the search for repeats, so a value out of range is reported as
    // such even when given twice.
    check_p_inlier(p);
    if (std::find(values.begin(), values.end(), p) != values.end()) {
      throw option_error("p_inlier", v + " is given twice");
    }
    values.push_back(p);
  }
  return values;
}

// Puts the recorded runs in place of the seeds, numbered from 1, so that size() and point_at work
// unchanged and each recording is estimated once per combination of the other axes. The map errors
// must already be in the grid, as they are tested here.
void use_recorded_readings(campaign_grid& grid, const std::vector<std::filesystem::path>& readings,
                           bool seeds_given) {
  if (seeds_given) throw option_error("seeds", "is not for recorded readings, each estimated once");
  if (grid.map_errors != std::vector<double>{0}) {
    throw option_error("map_error", "is not for recorded readings: their basin is what it was");
  }
  grid.recorded = recorded_runs_of(readings);
  grid.seeds.clear();
  for (std::size_t i = 1; i <= grid.recorded.size(); ++i) {
    grid.seeds.push_back(static_cast<std::uint32_t>(i));
  }
}

// Depends on the estimators, which must be in the grid before this is asked.
std::vector<recovery_rule> default_recoveries(const campaign_grid& grid) {
  return {grid.has_estimator_axis() ? recovery_rule::hold_relocalise : recovery_rule::none};
}

std::vector<recovery_rule> parse_recoveries(const std::string& text) {
  const std::vector<std::string> texts = split(text, ',');
  std::vector<recovery_rule> given;
  for (const std::string& name : texts) given.push_back(recovery_from_text(name));
  // The check does nothing, as recovery_from_text has already turned each name into a rule. What
  // remains is to refuse repeats.
  return distinct_values("recovery", given, texts, [](recovery_rule) {});
}

// Unlike split text, this list can be empty, and distinct_values refuses that.
std::vector<recovery_rule> checked_recoveries(const std::vector<std::string>& names) {
  std::vector<recovery_rule> given;
  for (const std::string& name : names) given.push_back(recovery_from_text(name));
  return distinct_values("recovery", given, names, [](recovery_rule) {});
}

std::vector<double> parse_range_tolerances(const std::string& text) {
  return parse_metres("range_tolerance", text, check_range_tolerance);
}

std::vector<double> parse_map_errors(const std::string& text) {
  return parse_metres("map_error", text, check_map_error);
}

std::vector<double> checked_range_tolerances(const std::vector<double>& metres) {
  return checked_metres("range_tolerance", metres, check_range_tolerance);
}

std::vector<double> checked_map_errors(const std::vector<double>& metres) {
  return checked_metres("map_error", metres, check_map_error);
}

shard parse_shard(const std::string& text) {
  const std::vector<std::string> parts = split(text, '/');
  shard s;
  // The number of parts is tested first, so parts[1] is read only when it exists. Shards count
  // from 1: "4/4" is the last of four and "0/4" is refused.
  if (parts.size() != 2 || !whole_integer(parts[0], s.index) || !whole_integer(parts[1], s.count) ||
      s.count == 0 || s.index == 0 || s.index > s.count) {
    throw option_error("shard", shard_expected + in_quotes(text));
  }
  return s;
}

shard checked_shard(long long index, long long count) {
  // Tested while still signed: cast to std::size_t first, a negative index would become a huge
  // positive one.
  if (count < 1 || index < 1 || index > count) {
    throw option_error(
        "shard", shard_expected + in_quotes(std::to_string(index) + "/" + std::to_string(count)));
  }
  return {static_cast<std::size_t>(index), static_cast<std::size_t>(count)};
}

// Builds every combination of particle counts and settings, then places them where "particles"
// stands among the kinds. The counts and the setting names are examined even when only "set" is
// asked for.
std::vector<estimator_config> checked_estimators(
    const std::vector<std::string>& kinds, const std::vector<long long>& particle_counts,
    const std::vector<std::pair<std::string, std::vector<double>>>& particle_sets) {
  if (kinds.empty()) throw option_error("estimators", "at least one value is needed");
  if (particle_counts.empty()) throw option_error("particles", "at least one value is needed");
  // Starts from one filter with default settings, so a setting that is not given keeps its default
  // in every combination.
  std::vector<estimator_config> filters{estimator_config{true, {}}};
  // Replaces each filter by one copy per value. Counts 100 and 500 with noise_xy 0.001 and 0.002
  // grow 1 filter to 2 and then 4: 100 with 0.001, 100 with 0.002, 500 with 0.001, 500 with 0.002.
  // An empty `values` would leave no filters, which is why empty lists are refused before each
  // call.
  const auto grow = [&filters](const auto& values, auto put) {
    std::vector<estimator_config> more;
    for (const estimator_config& f : filters) {
      for (const auto& v : values) {
        estimator_config e = f;
        put(e.settings, v);
        more.push_back(e);
      }
    }
    filters = std::move(more);
  };
  std::vector<long long> counts;
  for (long long n : particle_counts) {
    check_count(particles_rule, n);
    if (std::find(counts.begin(), counts.end(), n) != counts.end()) {
      throw option_error("particles", std::to_string(n) + " is given twice");
    }
    counts.push_back(n);
  }
  grow(counts, [](particle_settings& p, long long n) { p.count = n; });
  std::vector<std::string> named;
  for (const auto& [name, values] : particle_sets) {
    // A second list for the same name would overwrite the first in every copy and leave identical
    // filters.
    if (std::find(named.begin(), named.end(), name) != named.end()) {
      throw option_error("particle_settings", name + " is set twice");
    }
    named.push_back(name);
    if (values.empty()) throw option_error("particle_settings", name + " has no value");
    grow(values, [&name](particle_settings& p, double v) { set_particle_setting(p, name, v); });
  }
  std::vector<estimator_config> estimators;
  for (const std::string& kind : kinds) {
    const bool particles = kind == "particles";
    if (!particles && kind != "set") {
      throw option_error(
          "estimators", "expected set and particles separated by commas, found " + in_quotes(kind));
    }
    // Comparing the kind is enough, since all the filters are added together the first time
    // "particles" comes up.
    const bool seen =
        std::any_of(estimators.begin(), estimators.end(),
                    [&](const estimator_config& e) { return e.particles == particles; });
    if (seen) throw option_error("estimators", kind + " is given twice");
    if (!particles) {
      estimators.push_back({});
      continue;
    }
    for (const estimator_config& f : filters) {
      // Checks the finished combination, after every setting has been put in.
      check_particle_settings(f.settings);
      estimators.push_back(f);
    }
  }
  return estimators;
}

// Only converts text and refuses what is malformed or repeated within a list; the rules on counts,
// names and kinds are applied by checked_estimators.
std::vector<estimator_config> parse_estimators(const std::string& kinds,
                                               const std::string& particle_counts,
                                               const std::vector<std::string>& particle_sets) {
  std::vector<long long> counts;
  for (const std::string& n : split(particle_counts, ',')) {
    long long count = 0;
    if (!whole_integer(n, count)) {
      throw option_error("particles",
                         "expected whole numbers separated by commas, found " + in_quotes(n));
    }
    counts.push_back(count);
  }
  std::vector<std::pair<std::string, std::vector<double>>> sets;
  for (const std::string& text : particle_sets) {
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos) {
      throw option_error(
          "particle_settings",
          "expected NAME=V1,V2,... such as noise_xy=0.001,0.002, found " + in_quotes(text));
    }
    std::vector<double> values;
    for (const std::string& v : split(text.substr(equals + 1), ',')) {
      double value = 0;
      if (!whole_double(v, value)) {
        throw option_error(
            "particle_settings",
            text.substr(0, equals) + " takes numbers separated by commas, found " + in_quotes(v));
      }
      // Two equal values would give two identical filters for each combination of the rest.
      if (std::find(values.begin(), values.end(), value) != values.end()) {
        throw option_error("particle_settings",
                           text.substr(0, equals) + " = " + v + " is given twice");
      }
      values.push_back(value);
    }
    // A vector of pairs keeps the settings in the order given, which sets the order of the
    // filters, and lets a repeated name through to the check that reports it.
    sets.emplace_back(text.substr(0, equals), std::move(values));
  }
  return checked_estimators(split(kinds, ','), counts, sets);
}

}  // namespace psse
