/*
 * Checks config_reader from the outside: the value lines it yields, the numbers it scans from them
 * and the wording of its errors. Most tests write exact bytes into a folder owned by the fixture,
 * open a reader on that file and either drain it line by line or call the read functions in file
 * order, since each successful call moves the reader on. Failures are observed through
 * config_error, whose line, file and text are compared with what the written bytes imply. Tests of
 * unopenable or unsuitable files expect that error from the constructor itself, and the locale
 * test at the end makes its own folder instead of using the fixture.
 */
#include "config/config_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <climits>
#include <filesystem>
#include <fstream>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "test_folder.h"
#include "test_locale.h"
#include "test_text.h"

namespace psse {
namespace {

namespace fs = std::filesystem;

using test_support::contains;

// Turns every LF into CR LF.
std::string crlf(const std::string& text) {
  // A CR goes in front of every LF whatever precedes it, so the input must use bare LF: "a\n"
  // becomes "a\r\n", but "a\r\n" would become "a\r\r\n".
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// A value line as the reader hands it over, with the physical line number and
// whether it is the remainder of a longer line, both as its errors report them.
struct value_line {
  std::string text;
  int number = 0;
  bool remainder = false;
  // All three members take part, so comparing vectors of lines also checks the numbers and the
  // remainder flags. A row that leaves out the flag expects false.
  bool operator==(const value_line&) const = default;
};

// Lets GoogleTest print readable lines when two vectors differ. It has to be in the same namespace
// as value_line to be found by argument-dependent lookup.
std::ostream& operator<<(std::ostream& os, const value_line& l) {
  return os << "{\"" << l.text << "\", line " << l.number << (l.remainder ? ", remainder}" : "}");
}

// Drains the reader into records. The line number is taken from an error, so each line is made to
// fail on purpose and the exception is read for its details. This relies on the reader being able
// to carry on after fail() has thrown.
std::vector<value_line> read_all(config_reader& in) {
  std::vector<value_line> lines;
  while (in.next_line()) {
    value_line l{in.line()};
    try {
      // If this did not throw, number would stay 0 and the comparison with the expected lines
      // would fail, as physical lines count from 1.
      in.fail("probe");
    } catch (const config_error& e) {
      l.number = e.line();
      // The message mentions the 255 character limit just for a piece that continues a longer
      // line, so that phrase serves as the flag.
      l.remainder = contains(e.what(), "255 characters");
    }
    lines.push_back(l);
  }
  return lines;
}

// Each test writes its files into a fresh folder of its own.
class ConfigReaderTest : public ::testing::Test {
 protected:
  // Binary mode keeps CR, LF and other bytes as given, and truncation lets a loop reuse the
  // default name for each case. The stream closes on return, so the contents are flushed before a
  // reader opens the path.
  fs::path write(const std::string& contents, const std::string& name = "settings.txt") {
    const fs::path path = folder_ / name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
    return path;
  }

  psse::test_support::test_folder temp_;
  // Initialised from temp_, so it must stay declared after it: members are constructed in order of
  // declaration.
  const fs::path folder_ = temp_.path();
};

// ------------------------------------------------------------------ lines

const std::string mixed_file =
    "% heading\n"            // 1
    "1 first\n"              // 2
    "\n"                     // 3
    "   \t \n"               // 4
    "%\n"                    // 5
    " % not a comment\n"     // 6
    "2 % a remark\n"         // 7
    "%% another comment\n"   // 8
    "\t3\n"                  // 9
    "% trailing comment\n"   // 10
    "last without newline";  // 11

const std::vector<value_line> mixed_file_lines = {{"1 first", 2},
                                                  {" % not a comment", 6},
                                                  {"2 % a remark", 7},
                                                  {"\t3", 9},
                                                  {"last without newline", 11}};

TEST_F(ConfigReaderTest, SkipsCommentsAndBlankLinesAndKeepsPhysicalLineNumbers) {
  config_reader in(write(mixed_file));
  EXPECT_EQ(read_all(in), mixed_file_lines);
  // The end stays the end.
  EXPECT_FALSE(in.next_line());
  EXPECT_FALSE(in.next_line());
}

TEST_F(ConfigReaderTest, CrLfLineEndsReadAsLf) {
  // The expected lines are the same as for LF, so the CR must be gone from the text as well as not
  // disturbing the numbering.
  config_reader in(write(crlf(mixed_file)));
  EXPECT_EQ(read_all(in), mixed_file_lines);

  // A lone CR LF is a blank line and a comment keeps its "%".
  config_reader only_blank(write("\r\n  \r\n%x\r\n", "blank.txt"));
  EXPECT_FALSE(only_blank.next_line());
}

// A line of n characters with no white space, so that every piece of it is a
// value line.
std::string long_line(std::size_t n) {
  std::string s;
  // The digits repeat every 10 characters, and 255 is not a multiple of 10: the second piece
  // starts with '5', not '0'. A cut in the wrong place therefore changes the text and not just its
  // length.
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('0' + i % 10);
  return s;
}

TEST_F(ConfigReaderTest, LinesLongerThan255CharactersContinueOnTheNextLine) {
  // The lengths lie on both sides of one and two full pieces. With 255 characters and CR LF a
  // single piece is still expected, so the CR must not count towards the limit.
  for (const std::size_t n : {1u, 254u, 255u, 256u, 300u, 510u, 511u, 800u}) {
    for (const bool windows : {false, true}) {
      SCOPED_TRACE(std::to_string(n) + (windows ? " characters, CR LF" : " characters, LF"));
      const std::string text = long_line(n);
      const std::string contents = "% first\n" + text + "\nnext\n";
      config_reader in(write(windows ? crlf(contents) : contents));

      std::vector<value_line> expected;
      for (std::size_t start = 0; start < n; start += 255) {
        expected.push_back({text.substr(start, 255), 2, start > 0});
      }
      expected.push_back({"next", 3});
      EXPECT_EQ(read_all(in), expected);
    }
  }
}

TEST_F(ConfigReaderTest, RemainderOfALongLineIsJudgedAsALineOfItsOwn) {
  std::string comment(255, '-');  // a comment of exactly 255 characters
  comment[0] = '%';
  std::string contents;
  contents += comment + "42 tail\n";  // 1: remainder is a value
  contents += comment + "% more\n";   // 2: remainder is a comment
  contents += comment + "     \t\n";  // 3: remainder is blank
  contents += '7';
  // With the '7' the line has 301 characters: the first piece is the 7 and 254 spaces, and the 46
  // spaces left over are skipped as blank.
  contents += std::string(300, ' ') + "\n";  // 4: blank remainder
  config_reader in(write(contents));
  std::string seven(255, ' ');
  seven[0] = '7';
  const std::vector<value_line> expected = {{"42 tail", 1, true}, {seven, 4, false}};
  EXPECT_EQ(read_all(in), expected);
}

// ---------------------------------------------------------------- numbers

TEST_F(ConfigReaderTest, ReadDoubleScansTheLeadingNumberAndAllowsARemarkAfterIt) {
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"3.5", 3.5},
      {"  -2.25 metres", -2.25},
      {"\t+4", 4},
      {".5", 0.5},
      {"5.", 5},
      {"7 % remark", 7},
      {"2\tremark", 2},
      {"-1E-2", -0.01},
      {"0x1p3", 8},  // hexadecimal,
                     // as strtod
                     // reads it
      {"1e308", 1e308},
      {"1e-310", 1e-310},  // subnormal, still finite
      {"1e-400", 0},       // below the smallest subnormal: rounds to zero
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    config_reader in(write(std::string(c.text) + "\n"));
    // Catching here turns an unexpected error into a failure that shows its message, and lets the
    // remaining cases run.
    try {
      EXPECT_EQ(in.read_double("v"), c.value);
    } catch (const config_error& e) {
      ADD_FAILURE() << e.what();
    }
  }
}

TEST_F(ConfigReaderTest, NumberRunningIntoOtherCharactersIsATypoNotARemark) {
  // Each would read as a plausible number if its tail were a remark.
  for (const char* text :
       {"5O", "3,5", "7..5", "1e", "0x", "1e3x", "2.5e+", "12abc", "1.5.3", "4%", "-2-3"}) {
    // The range of -100 to 100 used below holds the leading integer of every text, such as 12 in
    // "12abc", so a rejection can't be put down to the range.
    for (const bool integer : {false, true}) {
      SCOPED_TRACE(std::string(text) + (integer ? " as an integer" : " as a number"));
      config_reader in(write(std::string("% c\n") + text + " remark\n"));
      try {
        // The result is discarded; the conditional just selects which call has to throw.
        integer ? in.read_int("m", -100, 100) : in.read_double("m");
        ADD_FAILURE() << "accepted";
      } catch (const config_error& e) {
        // The whole message is compared. The quoted text ends at the white space, so "remark" must
        // not appear in it, and the comment line in front makes the value line number 2.
        EXPECT_EQ(std::string(e.what()), in.file_name() + ":2: expected " +
                                             (integer ? "an integer" : "a number") +
                                             " (m), found \"" + text + '"');
      }
    }
  }
}

TEST_F(ConfigReaderTest, ReadDoubleRejectsWhatIsNotAFiniteNumber) {
  const struct {
    const char* text;
    const char* found;
    bool finite_expected;  // a number was there, but not a finite one
  } cases[] = {
      {"abc def", "\"abc\"", false}, {" % 5", "\"%\"", false},
      {"+-1", "\"+-1\"", false},     {"- 1", "\"-\"", false},
      {"+ 1", "\"+\"", false},       {"e5", "\"e5\"", false},
      {".", "\".\"", false},         {"nan", "\"nan\"", true},
      {"-nan", "\"-nan\"", true},    {"NaN remark", "\"NaN\"", true},
      {"inf", "\"inf\"", true},      {"-Infinity", "\"-Infinity\"", true},
      {"1e999", "\"1e999\"", true},  {"-1e999", "\"-1e999\"", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const fs::path path = write(std::string("% comment\n") + c.text + "\n");
    config_reader in(path);
    try {
      const double v = in.read_double("v");
      ADD_FAILURE() << "read " << v;
    } catch (const config_error& e) {
      EXPECT_EQ(e.line(), 2);
      const std::string what = e.what();
      EXPECT_TRUE(contains(what, "(v)")) << what;
      EXPECT_TRUE(contains(what, std::string("found ") + c.found)) << what;
      // Checked in both directions: "1e999" must be reported as not finite, while "abc" must not
      // be, since no number was found there.
      EXPECT_EQ(contains(what, "finite"), c.finite_expected) << what;
    }
  }
}

TEST_F(ConfigReaderTest, ReadIntScansLikeStrtolInBaseTen) {
  // "007" is 7 because base ten gives a leading zero no octal meaning, and -1000 sits on the lower
  // bound, which is inclusive.
  const struct {
    const char* text;
    int value;
  } cases[] = {
      {"42", 42}, {"  -7 steps", -7}, {"+9", 9},    {"007", 7},
      {"-0", 0},  {"\t\t8", 8},       {"10 %", 10}, {"-1000", -1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    config_reader in(write(std::string(c.text) + "\n"));
    EXPECT_EQ(in.read_int("n", -1000, 1000), c.value);
  }

  // Both ends of int must be accepted when they are also the bounds, each from a line of its own.
  config_reader extremes(write("2147483647\n-2147483648\n"));
  EXPECT_EQ(extremes.read_int("n", INT_MIN, INT_MAX), INT_MAX);
  EXPECT_EQ(extremes.read_int("n", INT_MIN, INT_MAX), INT_MIN);
}

TEST_F(ConfigReaderTest, ReadIntRejectsNonIntegersAndValuesOutOfRange) {
  // The first rows are not integers, though their values would fit: "12.7" must not be cut to 12,
  // nor "3e2" read as 300. The later rows are integers outside the range, the last one too big
  // even for 64 bits, and the message must quote them as written.
  const struct {
    const char* text;
    int min, max;
    const char* found;
  } cases[] = {
      {"abc", 0, 10, "\"abc\""},
      {".5", 0, 10, "\".5\""},
      {"- 3", 0, 10, "\"-\""},
      {"+-3", -10, 10, "\"+-3\""},
      {"x12", 0, 10, "\"x12\""},
      {"12.7", 0, 100, "\"12.7\""},
      {"3e2", 0, 1000, "\"3e2\""},
      {"0x1F", 0, 100, "\"0x1F\""},
      {"11", 0, 10, "\"11\""},
      {"-1", 0, 10, "\"-1\""},
      {"2147483648", INT_MIN, INT_MAX, "\"2147483648\""},
      {"-2147483649", INT_MIN, INT_MAX, "\"-2147483649\""},
      {"99999999999999999999999", INT_MIN, INT_MAX, "\"99999999999999999999999\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    config_reader in(write(std::string("\n\n") + c.text + "\n"));
    try {
      const int v = in.read_int("n", c.min, c.max);
      ADD_FAILURE() << "read " << v;
    } catch (const config_error& e) {
      EXPECT_EQ(e.line(), 3);
      const std::string what = e.what();
      EXPECT_TRUE(contains(what, "(n)")) << what;
      EXPECT_TRUE(contains(what, std::string("found ") + c.found)) << what;
    }
  }
}

TEST_F(ConfigReaderTest, ReadDoublesScansSeveralNumbersOfOneLine) {
  config_reader in(write("1 2 3 rest\n1\t-2   +3.5\n% c\n1 2\n1 2 x\n"));
  // The number of names sets how many numbers are read, here three. What follows the third on the
  // line, such as "rest", is ignored.
  const char* const names[] = {"x", "y", "r"};
  EXPECT_EQ(in.read_doubles("circle 1", names), (std::array<double, 3>{1, 2, 3}));
  EXPECT_EQ(in.read_doubles("circle 2", names), (std::array<double, 3>{1, -2, 3.5}));
  // The missing number, then the word standing where it should be.
  for (const auto& [line, found] : {std::pair{4, ""}, std::pair{5, "found \"x\""}}) {
    try {
      in.read_doubles("circle 3", names);
      ADD_FAILURE() << "no error on line " << line;
    } catch (const config_error& e) {
      EXPECT_EQ(e.line(), line);
      EXPECT_TRUE(contains(e.what(), "circle 3 r")) << e.what();
      EXPECT_TRUE(contains(e.what(), found)) << e.what();
    }
  }
}

// --------------------------------------------------------------- messages

TEST_F(ConfigReaderTest, MessageNamesTheFileTheLineAndWhatWasExpected) {
  config_reader in(write("% settings\n20\n% c\n\nabc def\n", "observer.txt"));
  EXPECT_EQ(fs::path(in.file_name()).filename(), "observer.txt");
  EXPECT_EQ(in.read_int("m", 0, 10000), 20);
  try {
    in.read_double("y_max");
    ADD_FAILURE() << "no error";
  } catch (const config_error& e) {
    EXPECT_EQ(e.line(), 5);
    EXPECT_EQ(e.file(), in.file_name());
    EXPECT_EQ(std::string(e.what()), e.file() + ":5: expected a number (y_max), found \"abc\"");
  }
}

TEST_F(ConfigReaderTest, RemainderOfALongLineIsSaidInTheMessage) {
  config_reader in(write("% c\n5" + std::string(254, ' ') + "abc\n"));
  EXPECT_EQ(in.read_int("m", 0, 10), 5);
  try {
    in.read_int("q", 0, 10);
    ADD_FAILURE() << "no error";
  } catch (const config_error& e) {
    EXPECT_EQ(e.line(), 2);
    EXPECT_TRUE(contains(e.what(), "(q), found \"abc\"")) << e.what();
    EXPECT_TRUE(contains(e.what(), "255 characters")) << e.what();
  }
}

TEST_F(ConfigReaderTest, EndOfFileIsReportedOnePastTheLastLine) {
  // The expected number is the count of physical lines plus one. A last line without a newline
  // counts, trailing comments and blanks count, and 300 characters cut into two pieces count once:
  // the long case has two lines and reports 3.
  const struct {
    const char* name;
    std::string contents;
    int line;
  } cases[] = {
      {"empty", "", 1},
      {"one line", "5\n", 2},
      {"no final newline", "5", 2},
      {"trailing comment and blank", "5\n% c\n\n", 4},
      {"only comments", "% a\n% b\n% c\n", 4},
      {"CR LF", "5\r\n% c\r\n", 3},
      {"long last line", "5\n" + long_line(300) + "\n", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    config_reader in(write(c.contents));
    // Uses up the value lines, so that the read below meets the end of the file and has to throw.
    while (in.next_line()) {
    }
    try {
      in.read_int("q", 0, 10);
      ADD_FAILURE() << "no error";
    } catch (const config_error& e) {
      EXPECT_EQ(e.line(), c.line);
      EXPECT_TRUE(contains(e.what(), "(q)")) << e.what();
      EXPECT_TRUE(contains(e.what(), "end")) << e.what();
    }
  }
}

TEST_F(ConfigReaderTest, MissingOrUnreadableFileIsAnError) {
  for (const fs::path& path : {folder_ / "absent.txt", folder_ / "no_folder" / "absent.txt"}) {
    SCOPED_TRACE(path.string());
    try {
      config_reader in(path);
      ADD_FAILURE() << "opened";
    } catch (const config_error& e) {
      EXPECT_EQ(e.line(), 0);
      EXPECT_TRUE(contains(e.what(), "absent.txt")) << e.what();
      EXPECT_EQ(fs::path(e.file()).filename(), "absent.txt");
    }
  }

  // On Linux a folder can be opened for reading and fails only when read, so a successful open is
  // not enough to accept a path.
  fs::create_directories(folder_ / "folder.txt");
  try {
    config_reader in(folder_ / "folder.txt");
    ADD_FAILURE() << "a folder was read as a file";
  } catch (const config_error& e) {
    EXPECT_EQ(e.line(), 0);
    EXPECT_TRUE(contains(e.what(), "folder.txt")) << e.what();
  }
}

TEST_F(ConfigReaderTest, OnlyRegularFilesOfBoundedSizeAreRead) {
  const fs::path fifo = folder_ / "fifo.txt";
  // An assertion that ends the test, since the first case is meaningless without the pipe.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path zero_link = folder_ / "zero.txt";
  // The link itself is an ordinary directory entry, so the reader has to judge its target.
  // /dev/zero never ends, and reading it to the end would not finish. The message must still name
  // the link.
  fs::create_symlink("/dev/zero", zero_link);
  const fs::path huge = folder_ / "huge.txt";
  std::ofstream(huge).close();
  fs::resize_file(huge, config_reader::max_file_size + 1);  // sparse: takes no disk space

  const struct {
    fs::path path;
    std::string reason;
  } cases[] = {
      {fifo, "named pipe"},  // opening must not wait for a writer
      {zero_link, "device"},
      {"/dev/null", "device"},
      {huge, std::to_string(config_reader::max_file_size + 1) + " bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string());
    try {
      config_reader in(c.path);
      ADD_FAILURE() << "read";
    } catch (const config_error& e) {
      EXPECT_EQ(e.line(), 0);
      EXPECT_TRUE(contains(e.what(), c.path.filename().string())) << e.what();
      EXPECT_TRUE(contains(e.what(), c.reason)) << e.what();
    }
  }

  // Exactly at the bound is still a file to read.
  fs::resize_file(huge, config_reader::max_file_size);
  config_reader largest(huge);
  EXPECT_TRUE(largest.next_line());  // its NUL bytes form one long value line
}

TEST_F(ConfigReaderTest, ByteOrderMarkAtTheStartIsSkipped) {
  // The literal is split after the mark because a hexadecimal escape takes in all hex digits that
  // follow: "\xBF5" would be one escape, not a byte and the digit 5.
  config_reader in(
      write("\xEF\xBB\xBF"
            "5 first value\n6\n"));
  EXPECT_EQ(in.read_int("m", 0, 10), 5);
  EXPECT_EQ(in.read_int("q", 0, 10), 6);
  // Only at the very start: elsewhere it is text that is not a number.
  config_reader later(
      write("5\n\xEF\xBB\xBF"
            "6\n"));
  EXPECT_EQ(later.read_int("m", 0, 10), 5);
  EXPECT_THROW(later.read_int("q", 0, 10), config_error);
}

TEST_F(ConfigReaderTest, WarningNamesTheFileAndTheCurrentLine) {
  config_reader in(write("% c\n5\n6\n", "controller.txt"));
  in.read_int("n", 0, 10);
  EXPECT_EQ(in.warning("odd"), in.file_name() + ":2: warning: odd");
  EXPECT_EQ(in.warning("odd", true), in.file_name() + ": warning: odd");
}

}  // namespace
}  // namespace psse

namespace psse {
namespace {

// The window's toolkit sets the process locale from the user's settings: a
// file must read the same under a decimal comma.
TEST(ConfigReaderLocale, NumbersReadTheSameUnderADecimalCommaLocale) {
  test_support::test_folder folder;
  folder.write("values.txt", "0.5\n-2.25e3 remark\n");
  // Under such a locale strtod stops at the point: "0.5" would give 0 and "-2.25e3" would give -2.
  // The locale is set before the reader is constructed, so opening and reading both happen under
  // it.
  test_support::comma_locale locale;
  // Without a suitable locale on the machine the test is skipped, not passed, as it would prove
  // nothing.
  if (!locale.active()) GTEST_SKIP() << "no locale with a decimal comma installed";
  config_reader in(folder.path() / "values.txt");
  EXPECT_EQ(in.read_double("a"), 0.5);
  EXPECT_EQ(in.read_double("b"), -2250.0);
}

}  // namespace
}  // namespace psse
