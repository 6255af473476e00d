// The BMP Suite: good files must match their reference pictures exactly, questionable ones
// must load with a sensible size or be rejected, bad ones must be rejected.
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/GraphicsErrors.h"
#include "support/TestPictures.h"
#include "support/TestSupport.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>

namespace kinovaly {
namespace {

namespace fs = std::filesystem;

// Gives nullopt when the shared test data or its bmpsuite folder is missing, so the fixture can
// skip instead of fail.
std::optional<fs::path> SuiteDir() {
  const auto data = test::SharedTestData();
  if (!data || !fs::is_directory(*data / "bmpsuite")) {
    return std::nullopt;
  }
  return *data / "bmpsuite";
}

// reference/map.txt: "g/name.bmp|ref.png,ref2.png" per line.
std::map<std::string, std::vector<std::string>> ReferenceMap(const fs::path& suite) {
  // Keys are the text before '|', such as "g/name.bmp", and values are the comma-separated names
  // after it. Lines without '|' are skipped, empty names are dropped and a repeated key keeps its
  // last line. If map.txt cannot be opened, getline fails at once and the map is empty.
  std::map<std::string, std::vector<std::string>> map;
  std::ifstream in(suite / "reference" / "map.txt");
  std::string line;
  while (std::getline(in, line)) {
    const auto bar = line.find('|');
    if (bar == std::string::npos) {
      continue;
    }
    std::vector<std::string> references;
    std::stringstream list(line.substr(bar + 1));
    std::string name;
    while (std::getline(list, name, ',')) {
      if (!name.empty()) {
        references.push_back(name);
      }
    }
    map[line.substr(0, bar)] = references;
  }
  return map;
}

// Only ".bmp" files are kept. They are sorted because directory_iterator gives no fixed order, so
// runs report in the same order.
std::vector<fs::path> FilesIn(const fs::path& dir) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() == ".bmp") {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

class BmpSuiteTest : public ::testing::Test {
protected:
  void SetUp() override {
    suite_ = SuiteDir();
    if (!suite_) {
      // GTEST_SKIP in SetUp keeps the test body from running, so the bodies may use *suite_
      // without a check.
      GTEST_SKIP() << "the BMP Suite is not at ../shared/testdata/bmpsuite";
    }
    references_ = ReferenceMap(*suite_);
  }

  std::vector<std::string> ReferencesOf(const fs::path& file) const {
    // Built from the folder name and the file name, matching the "g/name.bmp" keys of map.txt. A
    // file with no entry gets an empty list.
    const auto found =
        references_.find(file.parent_path().filename().string() + "/" + file.filename().string());
    return found == references_.end() ? std::vector<std::string>{} : found->second;
  }

  std::optional<fs::path> suite_;
  std::map<std::string, std::vector<std::string>> references_;
};

TEST_F(BmpSuiteTest, GoodFilesMatchTheirReferencesExactly) {
  const auto files = FilesIn(*suite_ / "g");
  // Keeps an empty folder from passing with nothing checked.
  ASSERT_FALSE(files.empty());
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    Bitmap bitmap;
    ASSERT_NO_THROW(bitmap.LoadFromFile(file));
    const auto references = ReferencesOf(file);
    ASSERT_FALSE(references.empty());
    // Any one of the acceptable renderings will do; report against the first.
    bool matched = false;
    for (const std::string& reference : references) {
      auto expected = test::LoadPng(*suite_ / "reference" / reference);
      // Sizes are checked first, so only a reference of the same size is compared pixel by pixel.
      if (expected->Width() == bitmap.Width() && expected->Height() == bitmap.Height() &&
          test::SamePicture(bitmap, *expected, "bmpsuite_" + file.stem().string())) {
        matched = true;
      }
    }
    if (!matched) {
      // No reference matched, so this comparison against the first one records the failure.
      EXPECT_TRUE(test::SamePicture(bitmap, *test::LoadPng(*suite_ / "reference" / references[0]),
                                    "bmpsuite_" + file.stem().string()));
    }
  }
}

TEST_F(BmpSuiteTest, QuestionableFilesLoadSensiblyOrFailCleanly) {
  for (const fs::path& file : FilesIn(*suite_ / "q")) {
    SCOPED_TRACE(file.filename().string());
    Bitmap bitmap;
    try {
      bitmap.LoadFromFile(file);
    } catch (const EInvalidGraphic& e) {
      // A rejection only counts when it gives a reason.
      EXPECT_NE(std::string(e.what()), "") << "rejected without a reason";
      continue;
    }
    EXPECT_FALSE(bitmap.Empty());
    const auto references = ReferencesOf(file);
    if (!references.empty()) {
      // Only the size of the first reference is checked. The pixels of a questionable file are not
      // compared.
      auto expected = test::LoadPng(*suite_ / "reference" / references[0]);
      EXPECT_EQ(bitmap.Width(), expected->Width());
      EXPECT_EQ(bitmap.Height(), expected->Height());
    }
  }
}

TEST_F(BmpSuiteTest, BadFilesAreRejected) {
  // Density in pixels per metre means nothing to a screen picture, so files whose only fault
  // is an absurd density load like any other.
  const std::set<std::string> loadable = {"baddens1.bmp", "baddens2.bmp"};
  for (const fs::path& file : FilesIn(*suite_ / "b")) {
    SCOPED_TRACE(file.filename().string());
    Bitmap bitmap;
    if (loadable.count(file.filename().string()) != 0) {
      // These two must load, and both are 127 pixels wide.
      EXPECT_NO_THROW(bitmap.LoadFromFile(file));
      EXPECT_EQ(bitmap.Width(), 127);
      continue;
    }
    try {
      bitmap.LoadFromFile(file);
      ADD_FAILURE() << "a bad file loaded";
    } catch (const EInvalidGraphic& e) {
      // Any other file must raise with the bitmap error prefix in its message.
      EXPECT_NE(std::string(e.what()).find("Bitmap image is not valid: "), std::string::npos);
    }
  }
}

} // namespace
} // namespace kinovaly
