#include "DialogTemplate.h"

#include "platform/core/AnsiText.h"
#include "platform/win/Window.h"

namespace kinovaly {

namespace {

// Writes little-endian values at the buffer's position, growing it where needed.
class TemplateWriter {
public:
  explicit TemplateWriter(DialogTemplateBuffer& buffer) : buffer_(buffer) {}

  void Align() { Reserve(AlignDword(buffer_.Position) - buffer_.Position); }

  void Word(int value) {
    std::uint8_t* at = Reserve(2);
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
  }

  void Dword(std::uint32_t value) {
    Word(static_cast<int>(value & 0xFFFF));
    Word(static_cast<int>(value >> 16));
  }

  // A text ends at its first NUL, which would otherwise end it early in the template and
  // make the rest of the text be read as what follows it.
  void Text(std::string_view ansi) {
    for (const char16_t unit : AnsiToUtf16(ansi.substr(0, ansi.find('\0')))) {
      Word(unit);
    }
    Word(0);
  }

private:
  // Steps over `count` bytes and returns where they start; the new bytes are zero.
  std::uint8_t* Reserve(std::size_t count) {
    const std::size_t at = buffer_.Position;
    if (at + count > buffer_.Bytes.size()) {
      buffer_.Bytes.resize(at + count);
    }
    buffer_.Position = at + count;
    return buffer_.Bytes.data() + at;
  }

  DialogTemplateBuffer& buffer_;
};

// Reads little-endian values; any read past the end marks the reader as failed.
class TemplateReader {
public:
  explicit TemplateReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool Failed() const { return failed_; }

  void Align() { Skip(AlignDword(position_) - position_); }

  void Skip(std::size_t count) {
    if (count > bytes_.size() - position_) {
      failed_ = true;
      position_ = bytes_.size();
      return;
    }
    position_ += count;
  }

  std::uint16_t Word() {
    if (bytes_.size() - position_ < 2) {
      failed_ = true;
      position_ = bytes_.size();
      return 0;
    }
    const auto value = static_cast<std::uint16_t>(bytes_[position_] | (bytes_[position_ + 1] << 8));
    position_ += 2;
    return value;
  }

  std::int16_t Short() { return static_cast<std::int16_t>(Word()); }

  std::uint32_t Dword() {
    const std::uint32_t low = Word();
    return low | (std::uint32_t{Word()} << 16);
  }

  std::u16string Text() {
    std::u16string text;
    for (std::uint16_t unit = Word(); unit != 0 && !failed_; unit = Word()) {
      text += static_cast<char16_t>(unit);
    }
    return text;
  }

  // A menu, class or text field: 0xFFFF and an ordinal, or a text (empty for a lone 0).
  std::optional<std::uint16_t> NameOrOrdinal(std::u16string& name) {
    if (bytes_.size() - position_ >= 2 && bytes_[position_] == 0xFF &&
        bytes_[position_ + 1] == 0xFF) {
      Word();
      return Word();
    }
    name = Text();
    return std::nullopt;
  }

  std::vector<std::uint8_t> Bytes(std::size_t count) {
    if (count > bytes_.size() - position_) {
      failed_ = true;
      position_ = bytes_.size();
      return {};
    }
    std::vector<std::uint8_t> result(bytes_.begin() + static_cast<std::ptrdiff_t>(position_),
                                     bytes_.begin() +
                                         static_cast<std::ptrdiff_t>(position_ + count));
    position_ += count;
    return result;
  }

private:
  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
  bool failed_ = false;
};

} // namespace

void BeginDialogTemplate(DialogTemplateBuffer& buffer, int controlCount, int width, int height,
                         std::string_view caption, int pointSize, std::string_view face) {
  TemplateWriter out(buffer);
  out.Align();
  out.Dword(PlayerDialogStyle);
  out.Dword(0); // extended style
  out.Word(controlCount);
  out.Word(0); // x
  out.Word(0); // y
  out.Word(width);
  out.Word(height);
  out.Word(0); // no menu
  out.Word(0); // the standard dialog class
  out.Text(caption);
  out.Word(pointSize);
  out.Text(face);
}

void AddDialogItem(DialogTemplateBuffer& buffer, std::uint32_t style, int id, std::string_view text,
                   std::uint16_t classAtom, int x, int y, int width, int height) {
  TemplateWriter out(buffer);
  out.Align();
  out.Dword(style | WS_CHILD | WS_VISIBLE);
  out.Dword(0); // extended style
  out.Word(x);
  out.Word(y);
  out.Word(width);
  out.Word(height);
  out.Word(id);
  out.Word(0xFFFF);
  out.Word(classAtom);
  out.Text(text);
  out.Word(0); // no creation data
}

std::optional<DialogTemplateContents> ReadDialogTemplate(std::span<const std::uint8_t> bytes) {
  TemplateReader in(bytes);
  DialogTemplateContents dialog;
  dialog.Style = in.Dword();
  dialog.ExStyle = in.Dword();
  if ((dialog.Style & 0xFFFF0000) == 0xFFFF0000 && (dialog.Style & 0xFFFF) == 1) {
    return std::nullopt; // the extended layout begins with version 1 and 0xFFFF
  }
  const std::uint16_t count = in.Word();
  dialog.X = in.Short();
  dialog.Y = in.Short();
  dialog.Width = in.Short();
  dialog.Height = in.Short();
  std::u16string name;
  dialog.HasMenu = in.NameOrOrdinal(name).has_value() || !name.empty();
  name.clear();
  dialog.StandardClass = !in.NameOrOrdinal(name).has_value() && name.empty();
  dialog.Caption = in.Text();
  if ((dialog.Style & DS_SETFONT) != 0) {
    dialog.PointSize = in.Word();
    dialog.FaceName = in.Text();
  }
  for (std::uint16_t i = 0; i < count && !in.Failed(); ++i) {
    DialogItemTemplate item;
    in.Align();
    item.Style = in.Dword();
    item.ExStyle = in.Dword();
    item.X = in.Short();
    item.Y = in.Short();
    item.Width = in.Short();
    item.Height = in.Short();
    item.Id = in.Word();
    if (const std::optional<std::uint16_t> atom = in.NameOrOrdinal(item.ClassName)) {
      item.ClassAtom = *atom;
    }
    item.TextOrdinal = in.NameOrOrdinal(item.Text);
    // The size of the creation data counts its own word.
    const std::uint16_t dataSize = in.Word();
    item.CreationData = in.Bytes(dataSize > 2 ? dataSize - 2u : 0u);
    dialog.Items.push_back(std::move(item));
  }
  if (in.Failed()) {
    return std::nullopt;
  }
  return dialog;
}

} // namespace kinovaly
