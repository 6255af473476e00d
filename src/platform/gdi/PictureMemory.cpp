/*
 * Makes zeroed pixel buffers and charges them to a chain of nested budget accounts. Each
 * PictureBudget creates an account linked to the one open before it, and that account becomes the
 * thread's open one. A PixelBuffer made while an account is open charges its bytes up the chain
 * before it allocates. It keeps a shared reference to that account and releases the bytes from the
 * same chain when cleared, so an account lives on after its budget closes while buffers still hold
 * it. ScenePictureBudget reads the limit from the environment.
 */
#include "PictureMemory.h"

#include "GraphicsErrors.h"

#include "platform/core/HugePages.h"

#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <utility>

namespace kinovaly {

namespace detail {

// Used and Peak are atomic because a buffer may be freed on a thread other than the one that
// charged it. Outer links to the enclosing account and keeps it alive.
struct BudgetAccount {
  std::int64_t Limit = 0;
  std::atomic<std::int64_t> Used{0};
  std::atomic<std::int64_t> Peak{0};
  std::shared_ptr<BudgetAccount> Outer;
};

} // namespace detail

namespace {

using detail::BudgetAccount;

constexpr std::int64_t MiB = std::int64_t{1} << 20;
constexpr std::int64_t MaxBudgetMiB = std::int64_t{1} << 20;

// The innermost open account of this thread; null while no budget is open.
thread_local std::shared_ptr<BudgetAccount> openBudget;

std::string Amount(std::int64_t bytes) {
  return bytes % MiB == 0 ? std::to_string(bytes / MiB) + " MiB" : std::to_string(bytes) + " bytes";
}

// Subtracts from the account and each outer one up to, but not including, end. The default nullptr
// walks the whole chain.
void Release(BudgetAccount* account, std::int64_t bytes, const BudgetAccount* end = nullptr) {
  for (; account != end; account = account->Outer.get()) {
    account->Used -= bytes;
  }
}

// Charges `bytes` to the account and every one around it; a refusal leaves none charged.
void Charge(BudgetAccount* account, std::int64_t bytes) {
  for (BudgetAccount* current = account; current != nullptr; current = current->Outer.get()) {
    // The add comes before the check, so a refusal must undo it on every account from the first
    // one through current; passing current's Outer as the end makes Release stop just after
    // current.
    const std::int64_t used = current->Used += bytes;
    if (used > current->Limit) {
      Release(account, bytes, current->Outer.get());
      throw EOutOfResources("Out of system resources: a picture of " + std::to_string(bytes) +
                            " bytes would take the decoded pictures past their budget of " +
                            Amount(current->Limit) + " (" + ScenePictureBudgetVariable +
                            " allows more)");
    }
    // The compare-exchange loop raises Peak to used only while used is still higher; a failed
    // exchange reloads peak and tries again.
    std::int64_t peak = current->Peak;
    while (used > peak && !current->Peak.compare_exchange_weak(peak, used)) {
    }
  }
}

} // namespace

PixelBuffer::PixelBuffer(std::size_t words) {
  // Zero words gives an empty buffer with no charge and no account, so Clear then releases
  // nothing.
  if (words == 0) {
    return;
  }
  const auto bytes = static_cast<std::int64_t>(words * sizeof(std::uint32_t));
  if (openBudget) {
    // Charging comes first, so a refusal throws before any memory is taken.
    Charge(openBudget.get(), bytes);
  }
  auto* memory = static_cast<std::uint32_t*>(std::calloc(words, sizeof(std::uint32_t)));
  if (memory == nullptr) {
    // The charge is given back when calloc fails, so a failed buffer leaves every budget as it
    // was.
    if (openBudget) {
      Release(openBudget.get(), bytes);
    }
    throw std::bad_alloc();
  }
  // Fresh memory from calloc is not written yet; memory it reuses already has its pages.
  AdviseHugePages(memory, words * sizeof(std::uint32_t));
  words_ = memory;
  size_ = words;
  // Remembering the account lets Clear release from exactly the chain that was charged, even after
  // that budget has closed or on another thread.
  account_ = openBudget;
}

// Delegating to the sizing constructor charges the copy to the budget open on the copying thread,
// not to the source's account.
PixelBuffer::PixelBuffer(const PixelBuffer& other) : PixelBuffer(other.size_) {
  if (size_ != 0) {
    std::memcpy(words_, other.words_, size_ * sizeof(std::uint32_t));
  }
}

PixelBuffer& PixelBuffer::operator=(const PixelBuffer& other) {
  // The copy is built first and then move-assigned, so a copy that throws leaves this buffer
  // unchanged.
  if (this != &other) {
    *this = PixelBuffer(other);
  }
  return *this;
}

PixelBuffer::PixelBuffer(PixelBuffer&& other) noexcept
    : words_(std::exchange(other.words_, nullptr)), size_(std::exchange(other.size_, 0)),
      account_(std::move(other.account_)) {}

PixelBuffer& PixelBuffer::operator=(PixelBuffer&& other) noexcept {
  if (this != &other) {
    // Clear gives back this buffer's own charge before it takes over the other buffer's memory and
    // account.
    Clear();
    words_ = std::exchange(other.words_, nullptr);
    size_ = std::exchange(other.size_, 0);
    account_ = std::move(other.account_);
  }
  return *this;
}

PixelBuffer::~PixelBuffer() { Clear(); }

void PixelBuffer::Clear() {
  if (account_) {
    Release(account_.get(), static_cast<std::int64_t>(size_ * sizeof(std::uint32_t)));
    account_.reset();
  }
  std::free(words_);
  words_ = nullptr;
  size_ = 0;
}

std::int64_t ScenePictureBudget() {
  const char* text = std::getenv(ScenePictureBudgetVariable);
  if (text == nullptr) {
    return DefaultScenePictureBudget;
  }
  const std::string_view value(text);
  std::int64_t mebibytes = 0;
  // The end check rejects trailing text and the range check rejects zero or negative values. For
  // example, "512" gives 512 MiB, which is 536870912 bytes, while "512MB" falls back to the
  // default.
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), mebibytes);
  if (error == std::errc() && end == value.data() + value.size() && mebibytes >= 1 &&
      mebibytes <= MaxBudgetMiB) {
    return mebibytes * MiB;
  }
  // The warning is printed only for the first bad value; later calls return the default without a
  // message.
  static bool warned = false;
  if (!warned) {
    std::fprintf(stderr,
                 "kinovaly: %s=\"%s\" is not a number of MiB from 1 to %lld; the budget for "
                 "decoded pictures stays at %s\n",
                 ScenePictureBudgetVariable, text, static_cast<long long>(MaxBudgetMiB),
                 Amount(DefaultScenePictureBudget).c_str());
    warned = true;
  }
  return DefaultScenePictureBudget;
}

// outer_ keeps the previously open account so that the destructor can restore it. The new account
// also links to it, so charges climb through both.
PictureBudget::PictureBudget(std::int64_t limitBytes)
    : account_(std::make_shared<BudgetAccount>()), outer_(openBudget) {
  account_->Limit = limitBytes;
  account_->Outer = outer_;
  openBudget = account_;
}

// Restores the previous open account. This budget's account lives on as long as buffers charged to
// it hold it.
PictureBudget::~PictureBudget() { openBudget = std::move(outer_); }

std::int64_t PictureBudget::Limit() const { return account_->Limit; }
std::int64_t PictureBudget::Used() const { return account_->Used; }
std::int64_t PictureBudget::Peak() const { return account_->Peak; }

} // namespace kinovaly
