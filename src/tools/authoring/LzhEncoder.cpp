// Matching with hash chains and one step of lazy evaluation: at each position the longest
// earlier occurrence (within the 4096-byte window, at most ChainLimit candidates) is found,
// and a match is put off by one literal when the next position has a longer one.
//
// The window starts as the decoder's does, with 4036 spaces, so leading runs of spaces can
// be matched from the start.

#include "LzhEncoder.h"

#include "LzhStreamWriter.h"
#include "scenefile/LzwTables.h"

#include <algorithm>
#include <climits>
#include <stdexcept>
#include <string>

namespace kinovaly {

namespace {

using namespace lzh;

constexpr unsigned HashBits = 15;
constexpr unsigned ChainLimit = 256;

struct Found {
  unsigned Distance = 0;
  unsigned Length = 0;
};

class Matcher {
public:
  // `text` is the initial window followed by the data.
  explicit Matcher(const std::vector<std::uint8_t>& text)
      : text_(text), head_(std::size_t{1} << HashBits, -1), previous_(text.size(), -1) {}

  // Adds every position before `end` that starts three bytes.
  void InsertUpTo(std::size_t end) {
    for (; inserted_ < end; ++inserted_) {
      if (inserted_ + MinMatch <= text_.size()) {
        const unsigned h = Hash(inserted_);
        previous_[inserted_] = head_[h];
        head_[h] = static_cast<std::int32_t>(inserted_);
      }
    }
  }

  // The longest match for `at`; every position before it must have been inserted.
  Found Find(std::size_t at) const {
    Found best;
    const std::size_t longest = std::min<std::size_t>(MaxMatch, text_.size() - at);
    if (longest < MinMatch) {
      return best;
    }
    std::int32_t candidate = head_[Hash(at)];
    for (unsigned tries = 0; candidate >= 0 && tries < ChainLimit; ++tries) {
      const auto from = static_cast<std::size_t>(candidate);
      const std::size_t distance = at - from;
      if (distance > RingSize) {
        break;
      }
      unsigned length = 0;
      while (length < longest && text_[from + length] == text_[at + length]) {
        ++length;
      }
      if (length > best.Length) {
        best = {static_cast<unsigned>(distance), length};
        if (length == longest) {
          break;
        }
      }
      candidate = previous_[from];
    }
    if (best.Length < MinMatch) {
      best = {};
    }
    return best;
  }

private:
  unsigned Hash(std::size_t at) const {
    return ((unsigned{text_[at]} << 10) ^ (unsigned{text_[at + 1]} << 5) ^ text_[at + 2]) &
           ((1u << HashBits) - 1);
  }

  const std::vector<std::uint8_t>& text_;
  std::vector<std::int32_t> head_;     // the latest position of each hash
  std::vector<std::int32_t> previous_; // the position before it with the same hash
  std::size_t inserted_ = 0;
};

} // namespace

std::vector<std::uint8_t> LzhEncode(std::span<const std::uint8_t> data) {
  if (data.size() > INT32_MAX) {
    throw std::invalid_argument("An LZH chunk holds at most " + std::to_string(INT32_MAX) +
                                " bytes, not " + std::to_string(data.size()));
  }
  std::vector<std::uint8_t> text(InitialSpaces + data.size());
  std::fill_n(text.begin(), InitialSpaces, ' ');
  std::copy(data.begin(), data.end(), text.begin() + InitialSpaces);

  LzhStreamWriter writer(static_cast<std::int32_t>(data.size()));
  Matcher matcher(text);
  std::size_t at = InitialSpaces;
  matcher.InsertUpTo(at);
  Found current = matcher.Find(at);
  while (at < text.size()) {
    if (current.Length >= MinMatch && current.Length < MaxMatch) {
      matcher.InsertUpTo(at + 1);
      const Found next = matcher.Find(at + 1);
      if (next.Length > current.Length) {
        writer.Literal(text[at]);
        ++at;
        current = next;
        continue;
      }
    }
    if (current.Length >= MinMatch) {
      writer.Match(current.Distance, current.Length);
      at += current.Length;
    } else {
      writer.Literal(text[at]);
      ++at;
    }
    matcher.InsertUpTo(at);
    current = matcher.Find(at);
  }
  return writer.Finish();
}

} // namespace kinovaly
