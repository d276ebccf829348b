#include "app/campaign/grid.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <set>

namespace psse {

namespace {

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = text.find(separator, from);
    parts.push_back(text.substr(from, at - from));
    if (at == std::string::npos) return parts;
    from = at + 1;
  }
}

// The whole text as a number, or false: no sign but "-", no blank, no tail.
bool whole_double(const std::string& text, double& value) {
  const char* end = text.data() + text.size();
  const auto [stop, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && stop == end && std::isfinite(value);
}

template <typename Int>
bool whole_integer(const std::string& text, Int& value) {
  const char* end = text.data() + text.size();
  const auto [stop, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && stop == end;
}

bool is_whole_setting(const std::string& name) {
  return name == "m" || name == "q" || name == "budget_startup" || name == "budget_tracking";
}

// Far beyond any campaign; a typo such as 1-10000000 stops here, not in
// hours of runs.
constexpr std::size_t max_seeds = 1000000;

std::string in_quotes(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

std::size_t campaign_grid::size() const {
  std::size_t n = folders.size() * p_inliers.size() * seeds.size();
  for (const setting_axis& axis : settings) n *= axis.values.size();
  return n;
}

grid_point point_at(const campaign_grid& grid, std::size_t index) {
  grid_point point;
  point.index = index;
  std::size_t rest = index;
  point.seed = grid.seeds[rest % grid.seeds.size()];
  rest /= grid.seeds.size();
  point.group = rest;
  point.p_inlier = grid.p_inliers[rest % grid.p_inliers.size()];
  rest /= grid.p_inliers.size();
  point.overrides.resize(grid.settings.size());
  for (std::size_t s = grid.settings.size(); s-- > 0;) {
    const setting_axis& axis = grid.settings[s];
    point.overrides[s] = {axis.name, axis.values[rest % axis.values.size()]};
    rest /= axis.values.size();
  }
  point.folder = rest;
  return point;
}

std::vector<std::uint32_t> parse_seeds(const std::string& text) {
  const std::string expected =
      "--seeds: expected seeds from 0 to 4294967295 such as 1-1000 or 1,5,10-12, found " +
      in_quotes(text);
  std::vector<std::uint32_t> seeds;
  std::set<std::uint32_t> seen;
  for (const std::string& part : split(text, ',')) {
    const std::vector<std::string> ends = split(part, '-');
    std::uint32_t first = 0, last = 0;
    if (ends.size() > 2 || !whole_integer(ends.front(), first) ||
        !whole_integer(ends.back(), last)) {
      throw grid_error(expected);
    }
    if (first > last) throw grid_error("--seeds: the range " + part + " runs backwards");
    if (last - first >= max_seeds - seeds.size()) {
      throw grid_error("--seeds: at most " + std::to_string(max_seeds) + " seeds");
    }
    for (std::uint64_t s = first; s <= last; ++s) {
      if (!seen.insert(static_cast<std::uint32_t>(s)).second) {
        throw grid_error("--seeds: seed " + std::to_string(s) + " is given twice");
      }
      seeds.push_back(static_cast<std::uint32_t>(s));
    }
  }
  return seeds;
}

setting_axis parse_setting(const std::string& text) {
  const std::size_t equals = text.find('=');
  if (equals == std::string::npos) {
    throw grid_error("--set: expected NAME=V1,V2,... such as m=20,30, found " + in_quotes(text));
  }
  setting_axis axis{text.substr(0, equals), {}};
  const auto* known = std::find(std::begin(setting_names), std::end(setting_names), axis.name);
  if (known == std::end(setting_names)) {
    std::string names;
    for (const char* n : setting_names) names += std::string(names.empty() ? "" : ", ") + n;
    throw grid_error("--set: " + in_quotes(axis.name) + " is no setting of observer.txt that a "
                     "campaign varies (" + names + ")");
  }
  for (const std::string& v : split(text.substr(equals + 1), ',')) {
    double value = 0;
    long long whole = 0;
    const bool ok = is_whole_setting(axis.name) ? whole_integer(v, whole) : whole_double(v, value);
    if (!ok) {
      throw grid_error("--set " + axis.name + ": expected " +
                       (is_whole_setting(axis.name) ? "whole numbers" : "numbers") +
                       " separated by commas, found " + in_quotes(v));
    }
    if (is_whole_setting(axis.name)) {
      if (whole < std::numeric_limits<int>::min() || whole > std::numeric_limits<int>::max()) {
        throw grid_error("--set " + axis.name + ": " + v + " is out of range");
      }
      value = static_cast<double>(whole);
    }
    if (std::find(axis.values.begin(), axis.values.end(), value) != axis.values.end()) {
      throw grid_error("--set " + axis.name + ": " + v + " is given twice");
    }
    axis.values.push_back(value);
  }
  return axis;
}

std::vector<double> parse_p_inliers(const std::string& text) {
  std::vector<double> values;
  for (const std::string& v : split(text, ',')) {
    double p = 0;
    if (!whole_double(v, p) || p < 0 || p > 1) {
      throw grid_error("--p-inlier: expected probabilities from 0 to 1 separated by commas, found " +
                       in_quotes(v));
    }
    if (std::find(values.begin(), values.end(), p) != values.end()) {
      throw grid_error("--p-inlier: " + v + " is given twice");
    }
    values.push_back(p);
  }
  return values;
}

shard parse_shard(const std::string& text) {
  const std::vector<std::string> parts = split(text, '/');
  shard s;
  if (parts.size() != 2 || !whole_integer(parts[0], s.index) || !whole_integer(parts[1], s.count) ||
      s.count == 0 || s.index == 0 || s.index > s.count) {
    throw grid_error("--shard: expected I/N with 1 <= I <= N, such as 2/4, found " + in_quotes(text));
  }
  return s;
}

}  // namespace psse
