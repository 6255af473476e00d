/*
 * Turns each medium's stored name into a file name for the extract folder. BareName trims and
 * converts the stored text, ExtensionOf and the FileKind decide the ending, and CutUtf8 bounds the
 * stem. Name then numbers the candidate until its lower-cased key is free. takenKeys_ and files_
 * grow together, except that reserved keys have no file.
 */
#include "MediaFileNames.h"

#include "platform/core/AnsiText.h"
#include "platform/core/TempFiles.h"

#include <algorithm>
#include <cstring>

namespace kinovaly {

namespace {

// Linux takes file names of up to 255 bytes; the stem stays well below, leaving room for a
// number that makes it unique and for the extension.
constexpr std::size_t MaxStemBytes = 200;

// Folds only the ASCII letters A–Z, so names that differ in case outside them count as distinct.
std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return lower;
}

// The extension of a name, dot included: the last dot followed by one to five letters or
// digits ("Mr. Fish" has none). Empty when there is none.
std::string_view ExtensionOf(std::string_view name) {
  // "clip.avi" gives ".avi". ".avi" alone (dot at 0) gives none, and so does "Mr. Fish", because
  // ". Fish" holds a space. "a.jpeg7x" also gives none, because six characters follow the dot.
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos || dot == 0) {
    return {};
  }
  const std::string_view extension = name.substr(dot);
  const bool plain =
      extension.size() >= 2 && extension.size() <= 6 &&
      std::all_of(extension.begin() + 1, extension.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
      });
  return plain ? extension : std::string_view();
}

bool IsKindExtension(std::string_view extension, const FileKind& kind) {
  const std::string lower = Lower(extension);
  return lower == kind.Extension ||
         std::find(kind.Aliases.begin(), kind.Aliases.end(), lower) != kind.Aliases.end();
}

// Cuts UTF-8 text to at most `limit` bytes without splitting a character.
std::string CutUtf8(std::string text, std::size_t limit) {
  if (text.size() <= limit) {
    return text;
  }
  std::size_t end = limit;
  // Steps back over UTF-8 continuation bytes, so the cut falls on a character's first byte. With
  // limit 200 and a two-byte character at bytes 199–200, text[200] is a continuation byte, end
  // becomes 199, and the whole character is dropped.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
    --end;
  }
  text.resize(end);
  return text;
}

// The stored name as a bare UTF-8 file name without leading dots or spaces and without
// trailing spaces; empty when nothing is left.
std::string BareName(std::string_view storedName) {
  std::string bare = BareFileName(storedName);
  // A SafeFallbackName result from a stored name that was not literally SafeFallbackName counts as
  // no name, so the caller's fallback stem is used.
  if (bare == SafeFallbackName && storedName != SafeFallbackName) {
    return {};
  }
  const std::size_t first = bare.find_first_not_of(". ");
  const std::size_t last = bare.find_last_not_of(' ');
  if (first == std::string::npos) {
    return {};
  }
  return AnsiToUtf8(std::string_view(bare).substr(first, last - first + 1));
}

bool StartsWith(std::span<const std::uint8_t> bytes, std::size_t offset, std::string_view text) {
  return bytes.size() >= offset + text.size() &&
         std::memcmp(bytes.data() + offset, text.data(), text.size()) == 0;
}

} // namespace

FileKind BitmapKind() { return {".bmp", {".dib"}}; }
FileKind JpegKind() { return {".jpg", {".jpeg", ".jpe", ".jfif"}}; }
FileKind GifKind() { return {".gif", {}}; }
FileKind AviKind() { return {".avi", {}}; }

FileKind SniffedKind(std::span<const std::uint8_t> bytes) {
  if (StartsWith(bytes, 0, "RIFF")) {
    if (StartsWith(bytes, 8, "WAVE")) {
      return {".wav", {".wave"}};
    }
    if (StartsWith(bytes, 8, "RMID")) {
      return {".rmi", {".mid", ".midi"}};
    }
    if (StartsWith(bytes, 8, "AVI ")) {
      return AviKind();
    }
  }
  if (StartsWith(bytes, 0, "MThd")) {
    return {".mid", {".midi", ".rmi", ".kar"}};
  }
  // Either an ID3 tag or an MPEG audio frame sync. A JPEG's second byte, 0xD8, fails the second
  // test (0xD8 & 0xE0 is 0xC0), so JPEG files reach their own check below.
  if (StartsWith(bytes, 0, "ID3") ||
      (bytes.size() >= 2 && bytes[0] == 0xFF && (bytes[1] & 0xE0) == 0xE0)) {
    return {".mp3", {".mp2", ".mpa"}};
  }
  if (StartsWith(bytes, 0, "OggS")) {
    return {".ogg", {".oga"}};
  }
  if (StartsWith(bytes, 0, "\xFF\xD8\xFF")) {
    return JpegKind();
  }
  if (StartsWith(bytes, 0, "GIF8")) {
    return GifKind();
  }
  if (StartsWith(bytes, 0, "BM")) {
    return BitmapKind();
  }
  if (StartsWith(bytes, 0, "\x89PNG")) {
    return {".png", {}};
  }
  return {};
}

MediaFileNames::MediaFileNames(const std::vector<std::string>& reserved) {
  for (const std::string& name : reserved) {
    takenKeys_.push_back(Lower(name));
  }
}

std::string MediaFileNames::Name(std::string_view storedName, std::string_view fallbackStem,
                                 const FileKind& kind, std::span<const std::uint8_t> bytes) {
  std::string name = BareName(storedName);
  if (name.empty()) {
    name = fallbackStem;
  }
  std::string_view extension = ExtensionOf(name);
  std::string stem = name.substr(0, name.size() - extension.size());
  std::string ending(extension);
  // A name's own extension is replaced, not appended to, when it names another kind: "Logo.png"
  // held by a JpegKind medium becomes "Logo.jpg", while "Logo.JPEG" keeps its alias.
  if (!kind.Extension.empty() && !IsKindExtension(extension, kind)) {
    ending = kind.Extension;
  } else if (kind.Extension.empty() && extension.empty()) {
    ending = ".bin";
  }
  // The stem is cut after the ending is chosen, so the ending and any "-N" stay outside the
  // 200-byte limit.
  stem = CutUtf8(std::move(stem), MaxStemBytes);

  // Candidates run "Logo.jpg", "Logo-2.jpg", "Logo-3.jpg" and so on until a key is free. A taken
  // candidate whose file has exactly this name, case included, and these bytes is returned without
  // adding a second file.
  for (int number = 1;; ++number) {
    const std::string candidate =
        number == 1 ? stem + ending : stem + "-" + std::to_string(number) + ending;
    const std::string key = Lower(candidate);
    if (std::find(takenKeys_.begin(), takenKeys_.end(), key) == takenKeys_.end()) {
      takenKeys_.push_back(key);
      files_.push_back({candidate, bytes});
      return candidate;
    }
    const auto same = std::find_if(files_.begin(), files_.end(), [&](const NamedFile& file) {
      return file.Name == candidate &&
             std::equal(file.Bytes.begin(), file.Bytes.end(), bytes.begin(), bytes.end());
    });
    if (same != files_.end()) {
      return candidate;
    }
  }
}

} // namespace kinovaly
