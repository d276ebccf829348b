#include "app/run/experiment.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/files/result_files.h"
#include "app/run/scenario_folder.h"
#include "config/config_reader.h"
#include "observer/thread_team.h"

namespace psse {
namespace {

using psse::test_support::scenario_folder;

TEST(Experiment, ConfigurationErrorAtStartLeavesTheEarlierFilesAsTheyWere) {
  scenario_folder folder;
  folder.write_small(3, 1, "", 0);
  run_context ctx(true);
  experiment ex(ctx, {folder.path(), folder.path()});
  ex.open();
  const start_result first = ex.start();
  ASSERT_TRUE(first.write_errors.empty());
  const std::string log = folder.read("info.txt");
  const std::string bitmap = folder.read("Rsivia.bmp");
  const std::uint32_t generator = ctx.rng.state;

  folder.write("auv.txt", "12\n1\n7.5\n");  // ends before p4
  EXPECT_THROW(ex.start(), config_error);
  EXPECT_EQ(folder.read("info.txt"), log);
  EXPECT_EQ(folder.read("Rsivia.bmp"), bitmap);
  EXPECT_EQ(ctx.rng.state, generator);  // the failed vehicle drew nothing
  EXPECT_FALSE(std::filesystem::exists(folder.path() / ".info.txt.psse-tmp"));
}

TEST(Experiment, ErrorMessagesNameFileAndLine) {
  scenario_folder folder;
  folder.write_small(3, 1, "g 1 2\n", 1);
  run_context ctx(false);
  experiment ex(ctx, {folder.path(), folder.path()});
  try {
    ex.open();
    FAIL() << "a short entry line must be refused";
  } catch (const config_error& e) {
    EXPECT_EQ(e.line(), 2);
    EXPECT_NE(std::string(e.what()).find("controller.txt:2:"), std::string::npos) << e.what();
  }
}

TEST(Experiment, DrawnRunWritesElevenNonBlankBitmapsAtThePaneSizes) {
  scenario_folder folder;
  folder.write_small(4, 4, "g 6 3 0.7\n", 1);
  run_context ctx(true);
  experiment ex(ctx, {folder.path(), folder.path()});
  ex.open();
  start_options options;
  options.png = true;
  options.run.max_steps = 100;
  ASSERT_TRUE(ex.start(options).write_errors.empty());
  for (const pane_entry& entry : pane_layout) {
    QImage image;
    ASSERT_TRUE(image.load(QString::fromStdString((folder.path() / entry.bitmap).string())))
        << entry.bitmap;
    EXPECT_EQ(image.width(), entry.width) << entry.bitmap;
    EXPECT_EQ(image.height(), entry.height) << entry.bitmap;
    bool drawn = false;
    for (int y = 0; y < image.height() && !drawn; ++y) {
      for (int x = 0; x < image.width() && !drawn; ++x)
        drawn = image.pixel(x, y) != qRgb(255, 255, 255);
    }
    EXPECT_TRUE(drawn) << entry.bitmap << " is blank";
    std::filesystem::path png = folder.path() / entry.bitmap;
    png.replace_extension(".png");
    EXPECT_TRUE(std::filesystem::exists(png)) << png;
  }
}

// The result files in a folder, and every hidden file the saves use.
std::map<std::string, std::string> results_in(const scenario_folder& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(folder.path())) {
    const std::string name = e.path().filename().string();
    if (!name.ends_with(".txt") || name == "info.txt" || name.starts_with(".")) {
      files[name] = e.is_directory() ? "<folder>" : folder.read(name);
    }
  }
  return files;
}

TEST(Experiment, FailedBitmapWriteKeepsThePreviousSetAndNamesTheFile) {
  scenario_folder folder;
  folder.write_small(3, 1, "", 0);
  run_context ctx(true);
  experiment ex(ctx, {folder.path(), folder.path()});
  ex.open();
  ASSERT_TRUE(ex.start().write_errors.empty());
  // A folder where the save puts a temporary makes that one bitmap fail.
  std::filesystem::create_directory(folder.path() / ".Rxy.bmp.psse-tmp");
  const auto before = results_in(folder);
  ASSERT_EQ(before.size(), 13u);  // info.txt, the eleven bitmaps, the obstacle
  const start_result second = ex.start();
  EXPECT_EQ(second.write_errors, std::vector<std::string>{(folder.path() / "Rxy.bmp").string() +
                                                          ": cannot be written: Is a directory"});
  EXPECT_EQ(results_in(folder), before);
}

// Opening and starting both complete first what a killed save left, even
// when the configuration they then read is bad.
TEST(Experiment, InterruptedSaveIsCompletedBeforeTheConfigurationIsRead) {
  const std::function<void(experiment&)> actions[] = {[](experiment& ex) { ex.open(); },
                                                      [](experiment& ex) { ex.start(); }};
  for (const auto& act : actions) {
    scenario_folder folder;
    folder.write_small(3, 1, "", 0);
    run_context ctx(false);
    experiment ex(ctx, {folder.path(), folder.path()});
    ex.open();
    ASSERT_TRUE(ex.start().write_errors.empty());
    // A save that committed, then could not put its file in place.
    file_ops ops = posix_file_ops();
    ops.rename = [rename = ops.rename](const char* from, const char* to) {
      if (std::string(to).ends_with("info.txt")) {
        errno = EIO;
        return -1;
      }
      return rename(from, to);
    };
    const std::string committed_log = "k = 99\r\n";
    ASSERT_EQ(
        write_result_set({folder.path(), {"info.txt"}}, {{"info.txt", committed_log}}, ops).size(),
        1u);

    folder.write("auv.txt", "12\n1\n7.5\n");  // ends before p4
    EXPECT_THROW(act(ex), config_error);
    const std::map<std::string, std::string> completed = {{"info.txt", committed_log}};
    EXPECT_EQ(results_in(folder), completed);  // and no record or temporary
  }
}

TEST(Experiment, NullPanesGiveTheSameNumbersAsDrawnOnes) {
  scenario_folder folder;
  folder.write_small(6, 2, "g 6 3 0.7\ng 6 7 0.7\n", 2);
  auto trace_of = [&](bool drawing) {
    run_context ctx(drawing);
    experiment ex(ctx, {folder.path(), folder.path()});
    ex.open();
    std::vector<double> numbers;
    start_options options;
    options.run.max_steps = 300;
    options.run.on_step = [&](const step_record& r) {
      numbers.insert(numbers.end(), {r.x, r.y, r.theta, r.v, r.reading.d, r.u1, r.u2});
      for (int i = 1; i <= r.obs->estimate.dim(); ++i) {
        numbers.push_back(r.obs->estimate[i].inf);
        numbers.push_back(r.obs->estimate[i].sup);
      }
    };
    ex.start(options);
    return numbers;
  };
  EXPECT_EQ(trace_of(true), trace_of(false));
}

// The threads of the estimators' teams in this process, as the system
// lists them.
int team_threads() {
  int n = 0;
  for (const auto& t : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(t.path() / "comm");
    std::string name;
    std::getline(comm, name);
    n += name == team_thread_name;
  }
  return n;
}

// A run on several threads has its team through its tracking steps and
// ends it with the run; a run on one thread starts none (a campaign's runs
// are on one each).
TEST(Experiment, EstimatorThreadsLiveAsLongAsTheirRun) {
  scenario_folder folder;
  folder.copy_bundled();
  for (const int threads : {1, 4}) {
    run_context ctx(false);
    experiment ex(ctx, {folder.path(), folder.path(), false});
    ex.open();
    start_options options;
    options.threads = threads;
    options.run.max_steps = 80;  // the start-up phase's 51 steps, then tracking
    std::set<int> during;
    options.run.on_step = [&](const step_record& r) {
      if (r.tracking) during.insert(team_threads());
    };
    ex.start(options);
    EXPECT_EQ(during, std::set<int>{threads - 1}) << threads << " threads";
    EXPECT_EQ(team_threads(), 0) << threads << " threads";
  }
}

}  // namespace
}  // namespace psse
