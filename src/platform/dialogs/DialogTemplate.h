#pragma once
// In-memory dialog templates in the platform's standard (not extended) layout: the writer the
// player builds its dialogs with, and the reader the dialog manager makes dialogs from.
//
// All values are little-endian; texts are UTF-16, zero-terminated.
//   Header, at a position rounded up to a multiple of 4: style (32 bits), extended style (32),
//   number of controls (16), x, y, width, height (16 each, in dialog units), the menu, the
//   window class, the caption, and with DS_SETFONT the point size (16) and the face name.
//   The menu and the class are each 0x0000 (none; the standard dialog class), 0xFFFF and a
//   16-bit ordinal, or a name.
//   Each control, at a position rounded up to a multiple of 4: style (32), extended style
//   (32), x, y, width, height, id (16 each), the class (0xFFFF and an atom, or a name), the
//   text (0xFFFF and a 16-bit resource ordinal, or a text), and the size of its creation
//   data (16 bits, counting this word; 0 for none) followed by the rest of that data.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kinovaly {

// Dialog styles (with the window styles of platform/win).
inline constexpr std::uint32_t DS_SETFONT = 0x00000040;    // the header names a font
inline constexpr std::uint32_t DS_MODALFRAME = 0x00000080; // a dialog frame

// Control styles.
inline constexpr std::uint32_t WS_TABSTOP = 0x00010000; // Tab stops at the control
inline constexpr std::uint32_t WS_GROUP = 0x00020000;
inline constexpr std::uint32_t BS_PUSHBUTTON = 0x0;
inline constexpr std::uint32_t BS_DEFPUSHBUTTON = 0x1; // the push button Enter presses
inline constexpr std::uint32_t BS_CHECKBOX = 0x2;
inline constexpr std::uint32_t BS_AUTOCHECKBOX = 0x3; // a check box that ticks itself
inline constexpr std::uint32_t BS_TYPEMASK = 0xF;
inline constexpr std::uint32_t SS_LEFT = 0x0; // left-aligned text, broken into lines
inline constexpr std::uint32_t SS_TYPEMASK = 0x1F;
inline constexpr std::uint32_t SS_NOPREFIX = 0x80; // '&' is an ordinary character
inline constexpr std::uint32_t SBS_HORZ = 0x0;
inline constexpr std::uint32_t SBS_VERT = 0x1;
// A horizontal bar of the system's height along the top (bottom) of the control's rectangle.
inline constexpr std::uint32_t SBS_TOPALIGN = 0x2;
inline constexpr std::uint32_t SBS_BOTTOMALIGN = 0x4;

// The atoms of the predefined control classes.
inline constexpr std::uint16_t ButtonClassAtom = 0x0080;
inline constexpr std::uint16_t StaticClassAtom = 0x0082;
inline constexpr std::uint16_t ScrollBarClassAtom = 0x0084;

// The style of every dialog the player builds: WS_POPUP | WS_CAPTION | WS_SYSMENU |
// DS_MODALFRAME | DS_SETFONT.
inline constexpr std::uint32_t PlayerDialogStyle = 0x80C800C0;

// The size of the zero-filled buffer a template is written into.
inline constexpr std::size_t DialogTemplateBufferSize = 65535;

// A template being written: the bytes and the write position.
struct DialogTemplateBuffer {
  // Zero-filled; grows, zero-filled too, when a long text would run past its end.
  std::vector<std::uint8_t> Bytes = std::vector<std::uint8_t>(DialogTemplateBufferSize);
  std::size_t Position = 0;
};

// The position rounded up to the next multiple of 4.
constexpr std::size_t AlignDword(std::size_t position) { return (position + 3) & ~std::size_t{3}; }

// Writes the header at AlignDword(Position): PlayerDialogStyle, extended style 0, the control
// count, position 0,0, the size, no menu, the standard class, the caption, the low 16 bits of
// the point size and the face. Texts are in the ANSI code page. Position then stands after
// the face name.
void BeginDialogTemplate(DialogTemplateBuffer& buffer, int controlCount, int width, int height,
                         std::string_view caption, int pointSize, std::string_view face);

// Appends a control at AlignDword(Position): the style with WS_CHILD | WS_VISIBLE added,
// extended style 0, the rectangle, the id, the class atom, the text (ANSI; empty for none)
// and no creation data. Position then stands after it. Texts here and in the header end at
// their first NUL, if they hold one.
void AddDialogItem(DialogTemplateBuffer& buffer, std::uint32_t style, int id, std::string_view text,
                   std::uint16_t classAtom, int x, int y, int width, int height);

// What a template says.
struct DialogItemTemplate {
  std::uint32_t Style = 0;
  std::uint32_t ExStyle = 0;
  std::int16_t X = 0, Y = 0, Width = 0, Height = 0;
  std::uint16_t Id = 0;
  std::uint16_t ClassAtom = 0; // 0 when the class is given by name
  std::u16string ClassName;
  std::u16string Text;
  std::optional<std::uint16_t> TextOrdinal; // a resource named by number instead of a text
  std::vector<std::uint8_t> CreationData;
};

struct DialogTemplateContents {
  std::uint32_t Style = 0;
  std::uint32_t ExStyle = 0;
  std::int16_t X = 0, Y = 0, Width = 0, Height = 0;
  bool HasMenu = false;
  bool StandardClass = true; // false: the template names a window class of its own
  std::u16string Caption;
  std::uint16_t PointSize = 0; // with DS_SETFONT
  std::u16string FaceName;     // with DS_SETFONT
  std::vector<DialogItemTemplate> Items;
};

// Reads a template that starts at the beginning of `bytes` (aligned to 4 there). Nothing when
// the bytes end before the template does, or for the extended layout, which this reader
// does not take.
std::optional<DialogTemplateContents> ReadDialogTemplate(std::span<const std::uint8_t> bytes);

} // namespace kinovaly
