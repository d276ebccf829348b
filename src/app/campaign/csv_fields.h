// Lines of the campaign's CSV files, written and read back field by field:
// numbers so that they read back as the same value, blanks for what is
// absent, text quoted when it holds a comma, a quote or a line end.
#pragma once

#include <charconv>
#include <cstddef>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "app/run/trace_csv.h"

namespace psse {

class csv_line {
 public:
  template <typename Number>
  csv_line& add(Number value) {
    if constexpr (std::is_floating_point_v<Number>) {
      return field(round_trip(value));
    } else {
      return field(std::to_string(value));
    }
  }
  template <typename Number>
  csv_line& add(const std::optional<Number>& value) {
    return value ? add(*value) : field("");
  }
  csv_line& add_text(const std::string& text);
  const std::string& text() const { return text_; }

  // The names a csv_reader has too, so that one list of columns serves
  // both ways.
  template <typename Value>
  csv_line& column(const Value& value) {
    return add(value);
  }
  csv_line& text_column(const std::string& text) { return add_text(text); }

 private:
  csv_line& field(const std::string& f);
  std::string text_;
  bool first_ = true;
};

class csv_reader {
 public:
  explicit csv_reader(const std::string& line);

  template <typename Number>
  csv_reader& get(Number& value) {
    const std::string* f = next();
    if (f == nullptr) return *this;
    const char* end = f->data() + f->size();
    const auto [stop, ec] = std::from_chars(f->data(), end, value);
    if (f->empty() || ec != std::errc() || stop != end) ok_ = false;
    return *this;
  }
  template <typename Number>
  csv_reader& get(std::optional<Number>& value) {
    if (at_ < fields_.size() && fields_[at_].empty()) {
      ++at_;
      value.reset();
      return *this;
    }
    Number v{};
    get(v);
    value = v;
    return *this;
  }
  csv_reader& get_text(std::string& text);

  template <typename Value>
  csv_reader& column(Value& value) {
    return get(value);
  }
  csv_reader& text_column(std::string& text) { return get_text(text); }
  // Every field read, each well formed, none left over.
  bool complete() const { return ok_ && at_ == fields_.size(); }

 private:
  const std::string* next();
  std::vector<std::string> fields_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

}  // namespace psse
