// The tools' reader of scene records against the authoring side's writers and the player's
// own readers: what it reads writes back to the same bytes at every version, and it fails on
// exactly the bodies the player fails on.

#include "tools/extract/SceneRecordReader.h"
#include "tools/extract/SavedScene.h"

#include "ExtractFixtures.h"
#include "engine/SceneFixtures.h"

#include "platform/core/MemoryStream.h"
#include "scenefile/SceneVersion.h"
#include "tools/authoring/ContainerWriter.h"
#include "tools/scenewriter/RecordWriters.h"

#include <gtest/gtest.h>

namespace kinovaly {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Body(const SceneRecord& scene, int version) {
  MemoryStream body;
  WriteSceneBody(body, scene, version);
  return body.TakeBytes();
}

// A container at `version` around the body as it is given, cut short or not.
Bytes Container(const Bytes& body, int version) {
  MemoryStream file;
  ContainerOptions options;
  options.VersionIndex = version;
  WriteSceneContainer(file, body, options);
  return file.TakeBytes();
}

class SceneRecordReaderTest : public testing::Test {
protected:
  void SetUp() override {
    if (const std::string missing = test::MissingMediaTools(); !missing.empty()) {
      GTEST_SKIP() << missing;
    }
  }
};

TEST_F(SceneRecordReaderTest, WhatItReadsWritesBackTheSameBodyAtEveryVersion) {
  for (int version = 1; version <= NewestSceneVersion; ++version) {
    SCOPED_TRACE("version " + std::to_string(version));
    const Bytes body = Body(test::EveryMediaSaver(version).Scene, version);
    MemoryViewStream stream(body);
    const SceneRecord read = ReadSceneRecord(stream, version);
    EXPECT_EQ(stream.Position(), stream.Size()) << "the whole body is read";
    EXPECT_EQ(Body(read, version), body);
  }
}

TEST_F(SceneRecordReaderTest, TheNewestVersionGivesBackEveryRecord) {
  SceneRecord expected = test::EveryMediaSaver(16).Scene;
  // Blocks of versions 12 and 14 alone.
  expected.Sprites[0].Frames[0].Block24 = {};
  expected.Sprites[0].Frames[1].Block24 = {};
  expected.Block81.clear();
  const Bytes body = Body(expected, 16);
  MemoryViewStream stream(body);
  EXPECT_TRUE(ReadSceneRecord(stream, 16) == expected);
}

// The container's own fields come back too: version, compression, parameters, preview.
TEST_F(SceneRecordReaderTest, TheContainerGivesBackItsOptionsAndPreview) {
  for (const bool compressed : {true, false}) {
    const SaverDescription saver = test::EveryMediaSaver(16, compressed);
    MemoryStream file;
    ContainerOptions options;
    options.Compressed = compressed;
    options.Preview = saver.Preview;
    options.RingBufferSize = saver.RingBufferSize;
    options.LookaheadSize = saver.LookaheadSize;
    WriteSceneContainer(file, Body(saver.Scene, 16), options);
    file.SetPosition(0);
    const SaverDescription read = ReadSceneContainerRecords(file);
    EXPECT_EQ(read.VersionIndex, 16);
    EXPECT_EQ(read.Compressed, compressed);
    EXPECT_EQ(read.Preview, saver.Preview);
    EXPECT_EQ(read.RingBufferSize, 2048);
    EXPECT_EQ(read.LookaheadSize, 18);
    EXPECT_EQ(SceneVersionIndex(), NewestSceneVersion);
  }
}

// Cut anywhere, a body fails here exactly where the player's load fails, so extract takes
// apart what the player plays and refuses what it refuses.
TEST_F(SceneRecordReaderTest, ABodyCutShortFailsWhereThePlayerFails) {
  for (const int version : {2, 12, 14, 16}) {
    const Bytes body = Body(test::EveryMediaSaver(version).Scene, version);
    int failures = 0;
    for (std::size_t length = 0; length < body.size(); length += 1 + length / 16) {
      SCOPED_TRACE("version " + std::to_string(version) + ", body cut to " +
                   std::to_string(length) + " of " + std::to_string(body.size()) + " bytes");
      const Bytes file = Container(Bytes(body.begin(), body.begin() + length), version);
      test::BoxRecorder quiet;
      const bool playerFails = test::LoadScene(file)->LoadFailed;
      bool readerFails = false;
      try {
        MemoryViewStream stream(file);
        ReadSceneContainerRecords(stream);
      } catch (const Exception&) {
        readerFails = true;
      }
      EXPECT_EQ(readerFails, playerFails);
      failures += readerFails ? 1 : 0;
    }
    EXPECT_GT(failures, 0) << "some cuts fall inside a picture or sound";
  }
}

} // namespace
} // namespace kinovaly
