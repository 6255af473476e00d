#include "SceneChunks.h"

#include "Lzw.h"
#include "LzwTables.h"
#include "SceneContainer.h"

#include "platform/core/BinaryIO.h"
#include "platform/core/Errors.h"
#include "platform/core/HugePages.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <exception>
#include <limits>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace kinovaly {

namespace {

std::atomic<unsigned> chunkThreadsSet{0}; // 0: as many as the machine has cores

std::string ChunkName(std::int32_t index, std::int32_t count) {
  return "chunk " + std::to_string(index + 1) + " of " + std::to_string(count);
}

// Reads a chunk's stored length and checks that the chunk fits the work buffer and the
// stream.
std::int32_t ReadChunkLength(Stream& input, std::int32_t index, std::int32_t count) {
  const std::int32_t length = DemandInt32(input);
  if (length < 0 || length > MaxChunkSize || length > input.Remaining()) {
    throw EReadError(ChunkName(index, count) + ": " + std::to_string(length) +
                     " bytes stored, at most " + std::to_string(MaxChunkSize) + " allowed and " +
                     std::to_string(input.Remaining()) + " left");
  }
  return length;
}

// A chunk that adds bytes to the body, and where they go.
struct ChunkPlace {
  std::int32_t Index;        // its number in the file, from 0
  std::int64_t StoredAt;     // where its stored bytes begin in the stream
  std::int32_t StoredLength; // how many there are
  std::size_t BodyOffset;    // where its first byte goes in the body
  std::size_t Size;          // the bytes it declares (LZH) or stores
};

struct ChunkPlan {
  std::int32_t Count = 0;         // chunks in the file, empty ones included
  std::vector<ChunkPlace> Places; // the chunks that add bytes, in file order
  std::size_t BodySize = 0;       // the bytes they declare or store
  std::size_t OverrunRoom = 0;    // room for what last matches may add past declared sizes
  std::size_t LargestStored = 0;  // the most bytes one of them stores
  std::int64_t End = 0;           // the stream position behind the last chunk
};

// The pass over the chunk headers: every stored length, and every declared size against the
// chunk limit and what the chunk's code can give, before anything is allocated.
ChunkPlan PlanChunks(Stream& input, std::int32_t count, bool lzh) {
  ChunkPlan plan;
  plan.Count = count;
  std::size_t bodySize = 0;
  std::size_t overrunRoom = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int32_t length = ReadChunkLength(input, i, count);
    const std::int64_t storedAt = input.Position();
    std::int64_t size = length;
    if (lzh && length > 0) {
      std::array<std::uint8_t, 4> header{};
      const std::size_t got = input.Read(header.data(), std::min<std::size_t>(length, 4));
      const std::int32_t declared = LzhDecodedSize(std::span(header).first(got));
      try {
        CheckLzhDecodedSize(declared, static_cast<std::size_t>(length), MaxChunkSize);
      } catch (const ElzhException& e) {
        throw ElzhException(ChunkName(i, count) + ": " + e.what());
      }
      size = std::max(declared, 0);
      if (size > 0) {
        overrunRoom += std::min<std::size_t>(lzh::MaxMatch - 1, MaxChunkSize - size);
      }
    }
    if (size > 0) {
      plan.Places.push_back({i, storedAt, length, bodySize, static_cast<std::size_t>(size)});
      plan.LargestStored = std::max(plan.LargestStored, static_cast<std::size_t>(length));
      bodySize += static_cast<std::size_t>(size);
    }
    if (bodySize + overrunRoom > static_cast<std::size_t>(MaxSceneBodySize)) {
      throw EReadError("The chunks of the scene add up to more than " +
                       std::to_string(MaxSceneBodySize) + " bytes");
    }
    input.SetPosition(storedAt + length);
  }
  plan.BodySize = bodySize;
  plan.OverrunRoom = overrunRoom;
  plan.End = input.Position();
  return plan;
}

// Decodes the LZH chunks of a plan into the body, on as many threads as it is given. Threads
// take the chunks in file order; the stream is read under a lock, one chunk's stored bytes at
// a time. Once a chunk has failed, the chunks behind it are left alone, but those before it
// are still decoded, so that the error of the first faulty chunk is the one raised.
class ChunkDecoder {
public:
  ChunkDecoder(Stream& input, const ChunkPlan& plan, std::uint8_t* body)
      : input_(input), plan_(plan), body_(body) {}

  // Decodes until no chunk is left; what fails is kept for Finish. Never throws.
  void Work() {
    std::vector<std::uint8_t> stored;
    for (;;) {
      const std::size_t k = next_.fetch_add(1);
      if (k >= plan_.Places.size() || k > firstFailed_.load()) {
        return;
      }
      try {
        Decode(k, stored);
      } catch (...) {
        Fail(k, std::current_exception());
      }
    }
  }

  // After every thread has ended: raises the first chunk's error, or puts the bytes that last
  // matches added past declared sizes in their places. Returns the size of the body.
  std::size_t Finish() {
    if (error_) {
      std::rethrow_exception(error_);
    }
    std::sort(overruns_.begin(), overruns_.end(),
              [](const Overrun& a, const Overrun& b) { return a.Place < b.Place; });
    std::size_t shift = 0; // what the chunks before the current one add
    for (const Overrun& overrun : overruns_) {
      shift += overrun.Bytes.size();
    }
    const std::size_t size = plan_.BodySize + shift;
    // From the back, each chunk moves up by the bytes added before it, followed by its own.
    auto overrun = overruns_.rbegin();
    for (std::size_t k = plan_.Places.size(); k-- > 0 && shift > 0;) {
      const ChunkPlace& place = plan_.Places[k];
      const bool added = overrun != overruns_.rend() && overrun->Place == k;
      if (added) {
        shift -= overrun->Bytes.size();
      }
      std::uint8_t* const target = body_ + place.BodyOffset + shift;
      if (shift > 0) {
        std::memmove(target, body_ + place.BodyOffset, place.Size);
      }
      if (added) {
        std::copy(overrun->Bytes.begin(), overrun->Bytes.end(), target + place.Size);
        ++overrun;
      }
    }
    return size;
  }

private:
  struct Overrun {
    std::size_t Place;
    std::vector<std::uint8_t> Bytes;
  };

  void Decode(std::size_t k, std::vector<std::uint8_t>& stored) {
    const ChunkPlace& place = plan_.Places[k];
    stored.reserve(plan_.LargestStored); // once: the buffer never grows by steps
    stored.resize(static_cast<std::size_t>(place.StoredLength));
    {
      const std::lock_guard lock(inputLock_);
      input_.SetPosition(place.StoredAt);
      input_.ReadBuffer(stored.data(), stored.size());
    }
    std::array<std::uint8_t, lzh::MaxMatch - 1> overrun{};
    const std::size_t room =
        std::min<std::size_t>(overrun.size(), static_cast<std::size_t>(MaxChunkSize) - place.Size);
    std::size_t added = 0;
    try {
      added = LzhDecodeSplit(stored, std::span(body_ + place.BodyOffset, place.Size),
                             std::span(overrun).first(room));
    } catch (const ElzhException& e) {
      throw ElzhException(ChunkName(place.Index, plan_.Count) + ": " + e.what());
    }
    if (added > 0) {
      const std::lock_guard lock(resultLock_);
      overruns_.push_back(
          {k, {overrun.begin(), overrun.begin() + static_cast<std::ptrdiff_t>(added)}});
    }
  }

  void Fail(std::size_t k, std::exception_ptr error) {
    const std::lock_guard lock(resultLock_);
    if (k < firstFailed_.load()) {
      firstFailed_.store(k);
      error_ = std::move(error);
    }
  }

  Stream& input_;
  const ChunkPlan& plan_;
  std::uint8_t* body_;
  std::mutex inputLock_;
  std::atomic<std::size_t> next_{0};
  std::atomic<std::size_t> firstFailed_{std::numeric_limits<std::size_t>::max()};
  std::mutex resultLock_; // guards error_ and overruns_
  std::exception_ptr error_;
  std::vector<Overrun> overruns_;
};

std::size_t DecodeChunks(Stream& input, const ChunkPlan& plan, std::uint8_t* body) {
  ChunkDecoder decoder(input, plan, body);
  const std::size_t threads = std::min<std::size_t>(ChunkThreads(), plan.Places.size());
  {
    std::vector<std::jthread> helpers;
    try {
      helpers.reserve(threads);
      for (std::size_t t = 1; t < threads; ++t) {
        helpers.emplace_back([&decoder] { decoder.Work(); });
      }
    } catch (const std::exception&) {
      // Fewer threads than asked for only make the work slower.
    }
    decoder.Work();
  }
  return decoder.Finish();
}

} // namespace

unsigned ChunkThreads() {
  const unsigned set = chunkThreadsSet.load();
  return set > 0 ? set : std::max(1u, std::thread::hardware_concurrency());
}

ScopedChunkThreads::ScopedChunkThreads(unsigned count)
    : previous_(chunkThreadsSet.exchange(std::max(count, 1u))) {}

ScopedChunkThreads::~ScopedChunkThreads() { chunkThreadsSet.store(previous_); }

ChunkedBody ReadSceneChunks(Stream& input, bool lzh) {
  const std::int32_t count = DemandInt32(input);
  if (count <= 0) {
    return {};
  }
  CheckRecordCount(input, count, 4, "chunks");
  const ChunkPlan plan = PlanChunks(input, count, lzh);

  ChunkedBody body;
  body.Bytes = std::make_unique_for_overwrite<std::uint8_t[]>(plan.BodySize + plan.OverrunRoom);
  AdviseHugePages(body.Bytes.get(), plan.BodySize + plan.OverrunRoom);
  if (lzh) {
    body.Size = DecodeChunks(input, plan, body.Bytes.get());
  } else {
    for (const ChunkPlace& place : plan.Places) {
      input.SetPosition(place.StoredAt);
      input.ReadBuffer(body.Bytes.get() + place.BodyOffset, place.Size);
    }
    body.Size = plan.BodySize;
  }
  input.SetPosition(plan.End);
  return body;
}

} // namespace kinovaly
