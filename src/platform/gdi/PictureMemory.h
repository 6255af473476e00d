#pragma once
// Memory for the pixels of pictures, and budgets that limit what decoded pictures may take.
//
// A PixelBuffer is taken zeroed from the system (calloc). A large block then costs neither
// time nor memory for the pages that nobody writes: the system hands them out zeroed on first
// use. Filling the block with zeros instead touches every page, so that a picture of 65535 ×
// 4095 pixels costs its full 256 MiB and a noticeable time even when its file describes only a
// few pixels.
//
// While a PictureBudget is open on a thread, every PixelBuffer made on that thread is charged
// to it, and to every budget around it, before its memory is taken; freeing the buffer gives
// the bytes back, on whatever thread. A buffer that would take any of them past its limit is
// refused with EOutOfResources. Without an open budget only the layer's limits per picture
// apply (MaxBitmapBytes).

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kinovaly {

namespace detail {
struct BudgetAccount;
}

class PixelBuffer {
public:
  PixelBuffer() = default;
  // `words` 32-bit words, all zero. Raises EOutOfResources past a budget, std::bad_alloc when
  // the system has no memory for it.
  explicit PixelBuffer(std::size_t words);
  // A copy is charged to the budgets open where it is made.
  PixelBuffer(const PixelBuffer& other);
  PixelBuffer& operator=(const PixelBuffer& other);
  PixelBuffer(PixelBuffer&& other) noexcept;
  PixelBuffer& operator=(PixelBuffer&& other) noexcept;
  ~PixelBuffer();

  std::uint32_t* Data() { return words_; }
  const std::uint32_t* Data() const { return words_; }
  std::size_t Size() const { return size_; } // in words
  // Frees the memory; the buffer is then empty.
  void Clear();

private:
  std::uint32_t* words_ = nullptr;
  std::size_t size_ = 0;
  std::shared_ptr<detail::BudgetAccount> account_; // charged with the buffer; null when none
};

// The decoded pictures of a scene may take this much by default.
inline constexpr std::int64_t DefaultScenePictureBudget = std::int64_t{1} << 30;
// The variable that sets the scene budget, in MiB.
inline constexpr const char* ScenePictureBudgetVariable = "KINOVALY_PICTURE_BUDGET_MB";

// The budget for the decoded pictures of one scene: $KINOVALY_PICTURE_BUDGET_MB mebibytes
// when that variable holds a whole number from 1 to 1048576, else DefaultScenePictureBudget
// (with a warning on standard error when the variable is set to something else).
std::int64_t ScenePictureBudget();

class PictureBudget {
public:
  // Opens a budget of `limitBytes` on this thread until it is destroyed. Budgets nest; they
  // must be closed in the reverse order of opening.
  explicit PictureBudget(std::int64_t limitBytes);
  ~PictureBudget();
  PictureBudget(const PictureBudget&) = delete;
  PictureBudget& operator=(const PictureBudget&) = delete;

  std::int64_t Limit() const;
  // Bytes of the buffers charged to this budget that are not yet freed, and the most they
  // have been since it opened.
  std::int64_t Used() const;
  std::int64_t Peak() const;

private:
  std::shared_ptr<detail::BudgetAccount> account_;
  std::shared_ptr<detail::BudgetAccount> outer_; // open before this one; restored on close
};

} // namespace kinovaly
