/*
 * Runs whole experiments on small scenarios written into a temporary folder, which serves as both
 * input and output folder, and checks the files and numbers they leave. A run context is made
 * first, then the experiment on it, then open() and start(), and each of the last two can refuse a
 * bad input file by throwing config_error. Failed writes come back in the start result instead, so
 * the tests look there for them. The context's flag chooses between drawn and null panes, and its
 * random generator is state that lasts from one start to the next.
 */
#include "app/experiment.h"

#include <gtest/gtest.h>

#include <QImage>

#include "app/config_reader.h"
#include "app/scenario_folder.h"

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
  // Taken after the first start, which may itself have drawn numbers, so that the comparison below
  // covers the refused start alone.
  const std::uint32_t generator = ctx.rng.state;

  // Rewritten after open() has succeeded: the vehicle file is read by start(), so a second start
  // on the same experiment meets the new text.
  folder.write("auv.txt", "12\n1\n7.5\n");  // ends before p4
  EXPECT_THROW(ex.start(), config_error);
  EXPECT_EQ(folder.read("info.txt"), log);
  EXPECT_EQ(folder.read("Rsivia.bmp"), bitmap);
  EXPECT_EQ(ctx.rng.state, generator);  // the failed vehicle drew nothing
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "info.txt.partial"));
}

TEST(Experiment, ErrorMessagesNameFileAndLine) {
  scenario_folder folder;
  // The entry stops after two numbers, where the drawn runs below give three, and open() already
  // refuses it, before any start.
  folder.write_small(3, 1, "g 1 2\n", 1);
  run_context ctx(false);
  experiment ex(ctx, {folder.path(), folder.path()});
  try {
    ex.open();
    // FAIL() returns from the test and throws nothing, so the handler below sees only what open()
    // threw.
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
    // Both loops stop at the first pixel that is not opaque white; one such pixel is enough to
    // count the pane as drawn.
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

TEST(Experiment, FailedBitmapWriteKeepsThePreviousSetAndNamesTheFile) {
  scenario_folder folder;
  folder.write_small(3, 1, "", 0);
  run_context ctx(true);
  experiment ex(ctx, {folder.path(), folder.path()});
  ex.open();
  ASSERT_TRUE(ex.start().write_errors.empty());
  const std::string first_sivia = folder.read("Rsivia.bmp");
  // A folder where a temporary file must go makes that one bitmap fail.
  std::filesystem::create_directory(folder.path() / "Rxy.bmp.partial");
  // The folder made above blocks one temporary file. The start still returns normally, and a
  // bitmap other than the blocked one must also keep its earlier bytes, because the set is
  // replaced together or not at all.
  const start_result second = ex.start();
  ASSERT_FALSE(second.write_errors.empty());
  EXPECT_NE(second.write_errors[0].find("Rxy.bmp"), std::string::npos) << second.write_errors[0];
  EXPECT_EQ(folder.read("Rsivia.bmp"), first_sivia);
}

TEST(Experiment, NullPanesGiveTheSameNumbersAsDrawnOnes) {
  scenario_folder folder;
  folder.write_small(6, 2, "g 6 3 0.7\ng 6 7 0.7\n", 2);
  // Each call builds its own context and experiment, so the second run does not carry on from the
  // generator state the first one left.
  auto trace_of = [&](bool drawing) {
    run_context ctx(drawing);
    experiment ex(ctx, {folder.path(), folder.path()});
    ex.open();
    std::vector<double> numbers;
    start_options options;
    options.run.max_steps = 300;
    options.run.on_step = [&](const step_record& r) {
      numbers.insert(numbers.end(), {r.x, r.y, r.theta, r.v, r.reading.d, r.u1, r.u2});
      // The estimate's components are numbered from 1 to dim() inclusive; both bounds of each are
      // kept, so a box that differs on one side shows.
      for (int i = 1; i <= r.obs->estimate.dim(); ++i) {
        numbers.push_back(r.obs->estimate[i].inf);
        numbers.push_back(r.obs->estimate[i].sup);
      }
    };
    ex.start(options);
    return numbers;
  };
  // Exact equality with no tolerance: drawing may not change a single recorded number, nor the
  // count of steps. A NaN would fail too, as it is unequal to itself.
  EXPECT_EQ(trace_of(true), trace_of(false));
}

}  // namespace
}  // namespace psse
