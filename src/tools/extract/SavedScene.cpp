/*
 * Reads a saver file's scene container into a SaverDescription. ReadSavedScene opens the file and
 * positions it with LocateScene. ReadSceneContainerRecords then reads the container, the scene
 * body and the preview.
 */
#include "SavedScene.h"

#include "SceneRecordReader.h"

#include "platform/core/FileStream.h"
#include "scenefile/SaverTrailer.h"
#include "scenefile/SceneContainer.h"
#include "scenefile/SceneVersion.h"

namespace kinovaly {

namespace {

// The record readers consult the version while a container is read; afterwards it is the
// newest again, whatever happened.
class VersionRestorer {
public:
  VersionRestorer() = default;
  // Runs on every exit from the read, thrown or not, so a failed read leaves no older version set
  // for the readers that follow.
  ~VersionRestorer() { SetSceneVersionIndex(NewestSceneVersion); }
  VersionRestorer(const VersionRestorer&) = delete;
  VersionRestorer& operator=(const VersionRestorer&) = delete;
};

} // namespace

SaverDescription ReadSceneContainerRecords(Stream& input) {
  VersionRestorer restorer;
  SceneContainer container = ReadSceneContainer(input);

  SaverDescription saver;
  saver.VersionIndex = container.VersionIndex();
  saver.Compressed = container.Compressed();
  // Without container parameters, both sizes keep their SaverDescription defaults.
  if (const auto& parameters = container.Parameters()) {
    saver.RingBufferSize = parameters->RingBufferSize;
    saver.LookaheadSize = parameters->LookaheadSize;
  }
  saver.Scene = ReadSceneRecord(container.Body(), saver.VersionIndex);
  if (const auto& preview = container.Preview()) {
    ByteBlock& bytes = saver.Preview.emplace(static_cast<std::size_t>(preview->Size));
    // The preview is read after the body by seeking to its stored position, which leaves the
    // stream there.
    input.SetPosition(preview->Position);
    input.ReadBuffer(bytes.data(), bytes.size());
  }
  return saver;
}

SaverDescription ReadSavedScene(const std::filesystem::path& path) {
  FileStream file = FileStream::OpenRead(path);
  LocateScene(file);
  return ReadSceneContainerRecords(file);
}

} // namespace kinovaly
