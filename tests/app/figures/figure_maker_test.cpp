/*
 * Checks which Python interpreter and module path are chosen for the figures, given where the
 * program lies. Each test builds a small install tree under a temporary root and asks about
 * bin/psse in it. A package under the prefix comes first, then an interpreter beside the program,
 * then the build tree's package.
 */
#include "app/figures/figure_maker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace psse {
namespace {

namespace fs = std::filesystem;

class FiguresPython : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name keeps the tests' folders apart, and anything left there by an earlier run is
    // removed before the tree is built.
    root_ = fs::temp_directory_path() /
            ("psse_figures_python_" +
             std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "bin");
  }
  void TearDown() override { fs::remove_all(root_); }

  void touch(const fs::path& relative) {
    fs::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative) << "\n";
  }

  fs::path root_;
};

TEST_F(FiguresPython, InstalledPackageBesideTheProgramIsTakenFromThePrefix) {
  touch("lib/python3/dist-packages/psse/__init__.py");
  // A venv's interpreter beside it does not matter: the prefix holds the package.
  touch("bin/python3");
  // The program file itself is never created: the choice rests on what lies around its path.
  const figures_python where = figures_python_for(root_ / "bin" / "psse");
  EXPECT_EQ(where.module_path, (root_ / "lib/python3/dist-packages").string());
  EXPECT_NE(where.module_path.find(root_.string()), std::string::npos);
}

TEST_F(FiguresPython, VirtualEnvironmentTakesItsOwnInterpreterAndNoPath) {
  touch("bin/python3");
  const figures_python where = figures_python_for(root_ / "bin" / "psse");
  EXPECT_EQ(where.interpreter, (root_ / "bin" / "python3").string());
  // An empty module path means that nothing is added, leaving the interpreter to find the package
  // in its own environment.
  EXPECT_EQ(where.module_path, "");
}

TEST_F(FiguresPython, ElsewhereTheBuildTreesPackage) {
  const figures_python where = figures_python_for(root_ / "bin" / "psse");
  EXPECT_EQ(where.module_path.find(root_.string()), std::string::npos);
  EXPECT_FALSE(where.module_path.empty());
  // An empty program path is accepted and gives the same fallback as a folder with nothing in it.
  EXPECT_EQ(figures_python_for(fs::path()).module_path, where.module_path);
}

}  // namespace
}  // namespace psse
