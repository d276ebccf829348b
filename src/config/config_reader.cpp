#include "config/config_reader.h"

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string_view>

namespace psse {

namespace {

std::string located(const std::string& file, int line, const std::string& message) {
  if (line <= 0) return file + ": " + message;
  return file + ":" + std::to_string(line) + ": " + message;
}

bool is_blank(const std::string& s) {
  for (unsigned char c : s) {
    if (!std::isspace(c)) return false;
  }
  return true;
}

// The text a number was expected in, for the message: the next word.
std::string found_word(const std::string& line, std::size_t pos) {
  while (pos < line.size() && std::isspace(static_cast<unsigned char>(line[pos]))) ++pos;
  std::size_t end = pos;
  while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end]))) ++end;
  if (pos == end) return "nothing";
  std::string word = "\"";
  word.append(line, pos, std::min<std::size_t>(end - pos, 40));
  word += '"';
  return word;
}

// A value ends at white space or at the end of its line: "5O", "3,5" and
// "7..5" are typos to report, not a number followed by a remark.
bool ends_a_value(const char* end) {
  return *end == '\0' || std::isspace(static_cast<unsigned char>(*end));
}

// Leading blanks and a plus sign are allowed before an integer, as the
// scanning format of these files allows them.
const char* integer_start(const std::string& line, std::size_t pos) {
  const char* p = line.c_str() + pos;
  while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p))) ++p;
  if (*p == '+' && p[1] != '-' && p[1] != '+') ++p;
  return p;
}

// Numbers are read as in the "C" locale whatever the process's locale: a
// window's toolkit may switch the decimal separator.
locale_t c_numeric_locale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

constexpr std::string_view utf8_byte_order_mark = "\xEF\xBB\xBF";

std::string file_kind(mode_t mode) {
  if (S_ISDIR(mode)) return "it is a folder, not a file";
  if (S_ISFIFO(mode)) return "it is a named pipe, not a regular file";
  if (S_ISSOCK(mode)) return "it is a socket, not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a regular file";
  return "it is not a regular file";
}

struct file_descriptor {
  int fd;
  ~file_descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// The whole of a regular file. Opening does not wait (a named pipe would
// block until a writer comes) and the kind and size are checked before a
// byte is read, so no file can hang the reader or exhaust its memory.
std::string read_regular_file(const std::filesystem::path& path, const std::string& name) {
  const file_descriptor file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  if (file.fd < 0) {
    throw config_error(name, 0, std::string("cannot be opened: ") + std::strerror(errno));
  }
  struct stat info {};
  if (::fstat(file.fd, &info) != 0) {
    throw config_error(name, 0, std::string("cannot be read: ") + std::strerror(errno));
  }
  if (!S_ISREG(info.st_mode))
    throw config_error(name, 0, "cannot be read: " + file_kind(info.st_mode));
  const auto size = static_cast<std::uintmax_t>(info.st_size);
  if (size > config_reader::max_file_size) {
    throw config_error(name, 0,
                       "cannot be read: it holds " + std::to_string(size) +
                           " bytes, more than a configuration file may (" +
                           std::to_string(config_reader::max_file_size) + ")");
  }
  std::string contents;
  contents.reserve(static_cast<std::size_t>(size));
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(file.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw config_error(name, 0, std::string("cannot be read: ") + std::strerror(errno));
    if (n == 0) break;
    // A file that grows while it is read is held to the same bound.
    if (contents.size() + static_cast<std::size_t>(n) > config_reader::max_file_size) {
      throw config_error(name, 0,
                         "cannot be read: it grows beyond " +
                             std::to_string(config_reader::max_file_size) + " bytes");
    }
    contents.append(buffer, static_cast<std::size_t>(n));
  }
  return contents;
}

}  // namespace

config_error::config_error(const std::string& file, int line, const std::string& message)
    : failure(failure_kind::bad_input, located(file, line, message), file), line_(line) {}

config_reader::config_reader(const std::filesystem::path& path)
    : file_name_(path.lexically_normal().string()) {
  std::string contents = read_regular_file(path, file_name_);
  // A byte-order mark is what some editors put first; it is not part of a line.
  if (contents.starts_with(utf8_byte_order_mark)) contents.erase(0, utf8_byte_order_mark.size());

  std::istringstream text(std::move(contents));
  std::string physical;
  int number = 0;
  while (std::getline(text, physical)) {
    ++number;
    if (!physical.empty() && physical.back() == '\r') physical.pop_back();
    // A longer line is cut into pieces, each read as a line of its own.
    std::size_t start = 0;
    do {
      std::string piece = physical.substr(start, max_line_length);
      const bool continuation = start > 0;
      start += max_line_length;
      if (piece.empty() || piece[0] == '%' || is_blank(piece)) continue;
      lines_.push_back({std::move(piece), number, continuation});
    } while (start < physical.size());
  }
  last_line_number_ = number;
}

bool config_reader::next_line() {
  if (started_ && current_ < lines_.size()) ++current_;
  started_ = true;
  return current_ < lines_.size();
}

const std::string& config_reader::line() const {
  return started_ && current_ < lines_.size() ? lines_[current_].text : no_line_;
}

void config_reader::require_line(const std::string& what) {
  if (!next_line()) {
    throw config_error(file_name_, last_line_number_ + 1,
                       "expected " + what + ", but the file ends here");
  }
}

void config_reader::fail(const std::string& message) const {
  if (current_ >= lines_.size()) throw config_error(file_name_, last_line_number_, message);
  const value_line& l = lines_[current_];
  std::string full = message;
  if (l.continuation) full += " (on the remainder of a line longer than 255 characters)";
  throw config_error(file_name_, l.number, full);
}

std::string config_reader::warning(const std::string& message, bool whole_file) const {
  int line = 0;
  if (!whole_file) line = current_ < lines_.size() ? lines_[current_].number : last_line_number_;
  return located(file_name_, line, "warning: " + message);
}

double config_reader::scan_double(std::size_t& pos, const std::string& what) const {
  const std::string& text = line();
  const char* first = text.c_str() + pos;
  char* end = nullptr;
  // Underflow gives a tiny or zero value, as the scanning format would; an
  // overflow gives an infinity, refused below with nan and inf.
  const double value = strtod_l(first, &end, c_numeric_locale());
  if (end == first) fail("expected a number (" + what + "), found " + found_word(text, pos));
  if (!ends_a_value(end)) fail("expected a number (" + what + "), found " + found_word(text, pos));
  if (!std::isfinite(value)) {
    fail("expected a finite number (" + what + "), found " + found_word(text, pos));
  }
  pos = static_cast<std::size_t>(end - text.c_str());
  return value;
}

int config_reader::scan_int(std::size_t& pos, const std::string& what, int min, int max) const {
  const std::string& text = line();
  const char* first = integer_start(text, pos);
  const char* last = text.c_str() + text.size();
  long long value = 0;
  const auto [end, ec] = std::from_chars(first, last, value);
  if (end == first || !ends_a_value(end)) {
    fail("expected an integer (" + what + "), found " + found_word(text, pos));
  }
  if (ec != std::errc() || value < min || value > max) {
    fail("expected an integer from " + std::to_string(min) + " to " + std::to_string(max) + " (" +
         what + "), found " + found_word(text, pos));
  }
  pos = static_cast<std::size_t>(end - text.c_str());
  return static_cast<int>(value);
}

void config_reader::override_value(const std::string& what, double value,
                                   const std::string& origin) {
  overrides_[what] = {value, origin};
}

int config_reader::read_int(const std::string& what, int min, int max) {
  require_line("an integer (" + what + ")");
  std::size_t pos = 0;
  const int read = scan_int(pos, what, min, max);
  const auto o = overrides_.find(what);
  if (o == overrides_.end()) return read;
  const double v = o->second.value;
  if (!(v >= min && v <= max) || v != static_cast<double>(static_cast<long long>(v))) {
    fail(o->second.origin + ": expected an integer from " + std::to_string(min) + " to " +
         std::to_string(max) + " (" + what + ")");
  }
  return static_cast<int>(v);
}

double config_reader::read_double(const std::string& what) {
  require_line("a number (" + what + ")");
  std::size_t pos = 0;
  const double read = scan_double(pos, what);
  const auto o = overrides_.find(what);
  if (o == overrides_.end()) return read;
  if (!std::isfinite(o->second.value)) fail(o->second.origin + ": expected a finite number");
  return o->second.value;
}

}  // namespace psse
