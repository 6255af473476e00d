// Pixel buffers and the budgets they are charged to.
#include "platform/gdi/PictureMemory.h"
#include "platform/gdi/GraphicsErrors.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kinovaly {
namespace {

// Budget figures are in bytes, while PixelBuffer sizes count 4-byte words, so PixelBuffer(16 *
// KiB) is charged 64 KiB.
constexpr std::int64_t KiB = 1024;

TEST(PictureMemory, BuffersAreZeroedAndCopiesAreTheirOwn) {
  // 1000 words, all zero on creation.
  PixelBuffer buffer(1000);
  ASSERT_EQ(buffer.Size(), 1000u);
  EXPECT_TRUE(
      std::all_of(buffer.Data(), buffer.Data() + 1000, [](std::uint32_t w) { return w == 0; }));
  buffer.Data()[999] = 7;
  // The copy has its own storage: writing 8 into it leaves the original's 7.
  PixelBuffer copy = buffer;
  copy.Data()[999] = 8;
  EXPECT_EQ(buffer.Data()[999], 7u);
  PixelBuffer moved = std::move(copy);
  EXPECT_EQ(moved.Data()[999], 8u);
  // A moved-from buffer reports size 0.
  EXPECT_EQ(copy.Size(), 0u);
  moved.Clear();
  EXPECT_EQ(moved.Data(), nullptr);
}

TEST(PictureMemory, ABudgetRefusesWhatWouldPassItAndTakesBackWhatIsFreed) {
  // The buffers created below are charged to this budget while it exists, as Used shows.
  PictureBudget budget(100 * KiB);
  PixelBuffer first(16 * KiB); // 64 KiB
  EXPECT_EQ(budget.Used(), 64 * KiB);
  // Another 64 KiB would make 128 KiB, past the 100 KiB limit, so the constructor throws; the
  // message gives the request and the limit in bytes.
  try {
    PixelBuffer second(16 * KiB);
    ADD_FAILURE() << "128 KiB fitted a budget of 100 KiB";
  } catch (const EOutOfResources& error) {
    EXPECT_NE(std::string(error.what()).find("a picture of 65536 bytes"), std::string::npos)
        << error.what();
    EXPECT_NE(std::string(error.what()).find("budget of 102400 bytes"), std::string::npos)
        << error.what();
  }
  EXPECT_EQ(budget.Used(), 64 * KiB) << "a refused buffer stays uncharged";
  EXPECT_THROW(PixelBuffer copy(first), EOutOfResources) << "a copy is charged too";
  first.Clear();
  EXPECT_EQ(budget.Used(), 0);
  // After Clear gave back the first 64 KiB, 25 KiB words make exactly 100 KiB.
  PixelBuffer again(25 * KiB);
  EXPECT_EQ(budget.Used(), 100 * KiB) << "exactly the limit fits";
  EXPECT_EQ(budget.Peak(), 100 * KiB);
}

TEST(PictureMemory, NestedBudgetsAreAllChargedAndOutliveTheirScope) {
  PictureBudget outer(1024 * KiB);
  PixelBuffer kept;
  {
    PictureBudget inner(64 * KiB);
    // 32 KiB, charged to both the inner and the outer budget.
    kept = PixelBuffer(8 * KiB);
    EXPECT_EQ(inner.Used(), 32 * KiB);
    EXPECT_EQ(outer.Used(), 32 * KiB);
    // 9 KiB words are 36 KiB; on top of the 32 KiB already used that makes 68 KiB, past the inner
    // 64 KiB limit though well inside the outer one.
    EXPECT_THROW(PixelBuffer(9 * KiB), EOutOfResources) << "the inner limit holds";
    EXPECT_EQ(outer.Used(), 32 * KiB) << "nothing stays charged to the outer one";
  }
  // 400 KiB, charged only to the outer budget, on top of the 32 KiB still kept.
  PixelBuffer later(100 * KiB);
  EXPECT_EQ(outer.Used(), 432 * KiB) << "the inner budget is closed";
  kept.Clear(); // gives back to both, though the inner one is closed
  EXPECT_EQ(outer.Used(), 400 * KiB);
  EXPECT_EQ(outer.Peak(), 432 * KiB);
}

// The variable gives the budget in MiB; in these cases only a whole number from 1 to 1048576 (MiB
// << 20 bytes) is taken, and anything else gives 1024 MiB.
TEST(PictureMemory, TheSceneBudgetComesFromTheEnvironment) {
  constexpr std::int64_t MiB = 1024 * KiB;
  const struct {
    const char* value; // nullptr: unset
    std::int64_t budget;
  } cases[] = {
      {nullptr, 1024 * MiB},
      {"2048", 2048 * MiB},
      {"1", MiB},
      {"1048576", MiB << 20},
      {"0", 1024 * MiB},
      {"-5", 1024 * MiB},
      {"12x", 1024 * MiB},
      {"", 1024 * MiB},
      {"1048577", 1024 * MiB},
      {"99999999999999999999", 1024 * MiB},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.value != nullptr ? row.value : "unset");
    test::ScopedEnv env(ScenePictureBudgetVariable, row.value);
    // Whatever ScenePictureBudget writes to standard error is captured and dropped.
    testing::internal::CaptureStderr();
    EXPECT_EQ(ScenePictureBudget(), row.budget);
    testing::internal::GetCapturedStderr();
  }
}

} // namespace
} // namespace kinovaly
