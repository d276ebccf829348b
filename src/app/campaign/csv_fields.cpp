/*
 * Joins values into one CSV line, quoting text only where it must be, and splits such a line back
 * into fields that are then handed out in order.
 */
#include "app/campaign/csv_fields.h"

namespace psse {

csv_line& csv_line::field(const std::string& f) {
  if (!first_) text_ += ',';
  first_ = false;
  text_ += f;
  return *this;
}

csv_line& csv_line::add_text(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return field(text);
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return field(quoted + "\"");
}

csv_reader::csv_reader(const std::string& line) {
  std::string f;
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c != '"') {
        f += c;
      } else if (i + 1 < line.size() && line[i + 1] == '"') {
        f += '"';
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields_.push_back(f);
      f.clear();
    } else {
      f += c;
    }
  }
  // A quote still open at the end marks the line as malformed. No comma follows the last field, so
  // it is added here, and an empty line counts as one empty field.
  if (quoted) ok_ = false;
  fields_.push_back(f);
}

const std::string* csv_reader::next() {
  // Asking past the last field makes complete() false.
  if (at_ >= fields_.size()) {
    ok_ = false;
    return nullptr;
  }
  return &fields_[at_++];
}

csv_reader& csv_reader::get_text(std::string& text) {
  if (const std::string* f = next()) text = *f;
  return *this;
}

}  // namespace psse
