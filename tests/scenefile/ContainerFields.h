#pragma once
// Builds the bytes of a container field by field, for tests that need containers the
// authoring side would never write.

#include "platform/core/BinaryIO.h"
#include "platform/core/MemoryStream.h"
#include "scenefile/SceneVersion.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace kinovaly::test {

class ContainerFields {
public:
  ContainerFields& Byte(std::uint8_t value) {
    WriteByte(stream_, value);
    return *this;
  }
  ContainerFields& Int32(std::int32_t value) {
    WriteInt32(stream_, value);
    return *this;
  }
  ContainerFields& ShortString(std::string_view value) {
    WriteShortString(stream_, value);
    return *this;
  }
  ContainerFields& Raw(const std::vector<std::uint8_t>& bytes) {
    stream_.WriteBuffer(bytes.data(), bytes.size());
    return *this;
  }
  ContainerFields& Raw(std::string_view bytes) {
    stream_.WriteBuffer(bytes.data(), bytes.size());
    return *this;
  }
  // The compressed flag and the signature of a version.
  ContainerFields& Header(bool compressed, int version) {
    return Byte(compressed ? 1 : 0).ShortString(SceneVersionSignatures.at(version - 1));
  }
  // The two compression parameters.
  ContainerFields& Parameters() { return Int32(4096).Int32(60); }
  // A chunk: its stored length and bytes.
  ContainerFields& Chunk(const std::vector<std::uint8_t>& stored) {
    return Int32(static_cast<std::int32_t>(stored.size())).Raw(stored);
  }

  std::vector<std::uint8_t> Bytes() const { return stream_.Bytes(); }
  std::int64_t Size() const { return stream_.Size(); }

private:
  MemoryStream stream_;
};

} // namespace kinovaly::test
