// psse new and psse --version, run as the program itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_process.h"
#include "app/files/build_info.h"
#include "app/run/scenario_folder.h"
#include "observer/simd_dispatch.h"
#include "test_text.h"

namespace psse {
namespace {

namespace fs = std::filesystem;
using test_support::bundled_scenario;
using test_support::contains;
using test_support::process_result;
using test_support::read_file;
using test_support::test_folder;

// The complete content of a new configuration folder: the first test compares for equality, so a
// file that psse new starts to write must be added here.
const char* const scenario_files[] = {"auv.txt", "controller.txt", "observer.txt"};

// Every file under the folder with its bytes: what a refused command must
// leave as it was.
std::map<std::string, std::string> contents(const fs::path& folder) {
  std::map<std::string, std::string> found;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    // Names relative to the folder let two folders in different places compare equal.
    const std::string name = fs::relative(e.path(), folder).string();
    // Folders and dangling links have no bytes to read; the fixed text still records that the name
    // is there.
    found[name] = e.is_regular_file() ? read_file(e.path()) : std::string("(not a file)");
  }
  return found;
}

class NewCommand : public ::testing::Test {
 protected:
  // Replaces out_ at each call, so out_ belongs to the latest command.
  process_result psse(const std::vector<std::string>& args) {
    const process_result r = test_support::run_psse(args, err_path(), out_path());
    out_ = read_file(out_path());
    return r;
  }
  fs::path err_path() const { return logs_.path() / "err.txt"; }
  fs::path out_path() const { return logs_.path() / "out.txt"; }
  // The logs have a folder of their own, so listings of work_ show only what the tests and
  // commands put there.
  test_folder logs_, work_;
  std::string out_;
};

TEST_F(NewCommand, WritesTheBundledConfigurationThatRunsAsTheBundledOne) {
  const fs::path folder = work_.path() / "mine";
  const process_result made = psse({"new", folder.string()});
  ASSERT_EQ(made.exit_status, 0) << made.err;
  EXPECT_TRUE(contains(out_, folder.string())) << out_;
  EXPECT_TRUE(contains(out_, "psse run --dir " + folder.string())) << out_;
  std::map<std::string, std::string> expected;
  for (const char* f : scenario_files) expected[f] = read_file(bundled_scenario() / f);
  EXPECT_EQ(contents(folder), expected);
  // Nothing left beside it either.
  EXPECT_EQ(std::distance(fs::directory_iterator(work_.path()), fs::directory_iterator()), 1);

  // The same run from both folders, each with its own output folder; equal logs show that the copy
  // behaves as the bundled configuration.
  for (const auto& [dir, out] : {std::pair{folder, work_.path() / "from-new"},
                                 std::pair{bundled_scenario(), work_.path() / "from-bundled"}}) {
    const process_result r =
        psse({"run", "--dir", dir.string(), "--out", out.string(), "--no-draw"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
  }
  const std::string info = read_file(work_.path() / "from-new" / "info.txt");
  // Two empty texts would be equal as well, so this check is needed beside the comparison.
  EXPECT_FALSE(info.empty());
  EXPECT_EQ(info, read_file(work_.path() / "from-bundled" / "info.txt"));
}

// Whatever holds the folder's name, but an empty folder, is left as it was.
TEST_F(NewCommand, RefusesAnythingButANewOrEmptyFolder) {
  const fs::path mine = work_.path() / "mine";
  ASSERT_EQ(psse({"new", mine.string()}).exit_status, 0);
  test_support::write_file(work_.path() / "plain", "a file\n");
  fs::create_directory(work_.path() / "hidden");
  // A hidden file alone makes the folder not empty.
  test_support::write_file(work_.path() / "hidden" / ".keep", "");
  // The link's target does not exist, so a check that follows links would take the name as free.
  fs::create_symlink(work_.path() / "nowhere", work_.path() / "dangling");
  const auto before = contents(work_.path());
  for (const char* name : {"mine", "plain", "hidden", "dangling"}) {
    const fs::path target = work_.path() / name;
    const process_result r = psse({"new", target.string()});
    EXPECT_EQ(r.exit_status, 2) << name;
    EXPECT_TRUE(contains(r.err, target.string() + ": ")) << r.err;
    EXPECT_TRUE(out_.empty()) << out_;
  }
  EXPECT_EQ(contents(work_.path()), before);

  const fs::path empty = work_.path() / "empty";
  fs::create_directory(empty);
  // The trailing slash leaves the last component of the path empty, yet the folder must be filled
  // like one made from nothing.
  const process_result r = psse({"new", empty.string() + "/"});
  ASSERT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(contents(empty), contents(mine));
}

TEST(VersionFlag, SaysTheVersionThenTheBuildAndTheVectorPaths) {
  test_folder logs;
  const process_result r =
      test_support::run_psse({"--version"}, logs.path() / "err.txt", logs.path() / "out.txt");
  ASSERT_EQ(r.exit_status, 0) << r.err;
  std::istringstream out(read_file(logs.path() / "out.txt"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(out, line);) lines.push_back(line);
  // Ends the test here if the count is wrong, as the checks below index the lines.
  ASSERT_EQ(lines.size(), 5u);
  // The literal pins the number itself, and the next check ties it to psse_version; a new version
  // needs the literal changed.
  EXPECT_EQ(lines[0], "psse 0.4.0");
  EXPECT_EQ(lines[0], std::string("psse ") + psse_version);
  EXPECT_EQ(lines[1], std::string("build type: ") + psse_build_type);
  EXPECT_TRUE(lines[2].starts_with("compiler: GNU ") || lines[2].starts_with("compiler: Clang "))
      << lines[2];
  std::string paths = "vector paths here:";
  for (chain_path p : chain_paths_here()) paths += std::string(" ") + chain_path_name(p);
  EXPECT_EQ(lines[3], paths);
  // The space after the name keeps a longer name with the same beginning from passing.
  EXPECT_TRUE(lines[4].starts_with(std::string("a run takes: ") +
                                   chain_path_name(default_chain_path(chain_paths_here())) + " "))
      << lines[4];
}

}  // namespace
}  // namespace psse
