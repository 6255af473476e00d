/*
 * Opens TrueType fonts through SDL2_ttf, finding the file with fontconfig, and measures and draws
 * UTF-8 text onto canvases. Create turns a height into a pixel size (negative or 0 as a character
 * height, positive as a cell height), falls back to the default face when the asked face will not
 * open, turns kerning off, and records height, ascent and average width. TextWidth sums
 * per-character advances cached in the handle. DrawText uses the same advances to choose the run
 * that reaches the clip area, renders it, and blends the colour into the target. SDL_ttf startup
 * and the fontconfig lookups are done once per process and per family name.
 */
#include "Font.h"

#include "Utf8Text.h"

#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <map>
#include <optional>
#include <unordered_map>

namespace kinovaly {

namespace {

// SDL2_ttf starts once and stays up for the process.
bool StartTtf() {
  // The lambda runs only on the first call; a failure is remembered, and TTF_Init is not tried
  // again.
  static const bool started = [] {
    if (TTF_Init() != 0) {
      std::fprintf(stderr, "Font: %s\n", TTF_GetError());
      return false;
    }
    return true;
  }();
  return started;
}

// Path and Index name the face within the file for TTF_OpenFontIndex; Family is the name
// fontconfig reports, which may differ from the one asked for.
struct FontFile {
  std::string Path;
  int Index = 0;
  std::string Family;
};

// fontconfig's best font for a family name (its default face for an empty name): the face
// itself, or the substitute its rules choose.
std::optional<FontFile> MatchFace(const std::string& family) {
  if (FcInit() != FcTrue) {
    return std::nullopt;
  }
  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr) {
    return std::nullopt;
  }
  if (!family.empty()) {
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  }
  // Only scalable fonts may match.
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // The configuration and default substitutions fill in the pattern before FcFontMatch.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (match == nullptr) {
    return std::nullopt;
  }
  std::optional<FontFile> found;
  FcChar8* path = nullptr;
  if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path != nullptr) {
    // The path and family strings belong to `match`, so they are copied into std::string before
    // `match` is destroyed.
    found = FontFile{reinterpret_cast<const char*>(path), 0, {}};
    // Index stays 0 when the match has no index.
    FcPatternGetInteger(match, FC_INDEX, 0, &found->Index);
    FcChar8* name = nullptr;
    if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch && name != nullptr) {
      found->Family = reinterpret_cast<const char*>(name);
    }
  }
  FcPatternDestroy(match);
  return found;
}

const std::optional<FontFile>& FindFace(const std::string& family) {
  // Failed lookups are cached as nullopt too, so a missing family is not queried again. std::map
  // nodes do not move, so the returned reference stays valid.
  static std::map<std::string, std::optional<FontFile>> cache;
  const auto found = cache.find(family);
  if (found != cache.end()) {
    return found->second;
  }
  return cache.emplace(family, MatchFace(family)).first->second;
}

} // namespace

// Returns a*b/c rounded half away from zero, or -1 for a zero divisor or a result outside int.
// MulDiv(8, 96, 72) is (768 + 36) / 72 = 11.
int MulDiv(int a, int b, int c) {
  if (c == 0) {
    return -1;
  }
  const std::int64_t product = std::int64_t{a} * b;
  const bool negative = (product < 0) != (c < 0);
  // A product of two ints is at most 2^62 in magnitude, so negating it in 64 bits cannot overflow.
  const std::uint64_t magnitude = product < 0 ? std::uint64_t(-product) : std::uint64_t(product);
  const std::uint64_t divisor = c < 0 ? std::uint64_t(-std::int64_t{c}) : std::uint64_t(c);
  const std::uint64_t quotient = (magnitude + divisor / 2) / divisor;
  // A negative result may reach INT_MAX + 1 in magnitude, which is INT_MIN.
  if (quotient > (negative ? std::uint64_t{INT_MAX} + 1 : std::uint64_t{INT_MAX})) {
    return -1;
  }
  return negative ? static_cast<int>(-static_cast<std::int64_t>(quotient))
                  : static_cast<int>(quotient);
}

struct Font::Handle {
  TTF_Font* Ttf = nullptr;
  // Mutable so the const methods can fill the cache.
  mutable std::unordered_map<char32_t, int> Advances;

  ~Handle() {
    if (Ttf != nullptr) {
      TTF_CloseFont(Ttf);
    }
  }

  int Advance(char32_t character) const {
    const auto found = Advances.find(character);
    if (found != Advances.end()) {
      return found->second;
    }
    int advance = 0;
    // A glyph with no metrics counts as 0 wide, and that 0 is cached too.
    if (TTF_GlyphMetrics32(Ttf, static_cast<Uint32>(character), nullptr, nullptr, nullptr, nullptr,
                           &advance) != 0) {
      advance = 0;
    }
    Advances.emplace(character, advance);
    return advance;
  }
};

Font::Font(std::unique_ptr<Handle> handle, std::string family)
    : handle_(std::move(handle)), family_(std::move(family)) {}

Font::~Font() = default;

std::shared_ptr<const Font> Font::Create(int height, bool underline, std::string_view face) {
  if (!StartTtf()) {
    return nullptr;
  }
  // A negative height is used directly as the character height; 0 means 8 points at
  // ScreenPixelsPerInch; a positive one is a cell height, handled after the font opens.
  const std::int64_t asked = height;
  std::int64_t em = asked < 0 ? -asked : asked;
  if (asked == 0) {
    em = MulDiv(8, ScreenPixelsPerInch, 72);
  }
  // The size stays within 1..MaxFontPixelHeight, which also covers a -1 from MulDiv.
  em = std::clamp<std::int64_t>(em, 1, MaxFontPixelHeight);

  auto handle = std::make_unique<Handle>();
  std::string family;
  // The face asked for (or fontconfig's substitute); the default face if that file will not
  // open.
  for (const std::string& name : {std::string(face), std::string()}) {
    const std::optional<FontFile>& file = FindFace(name);
    if (!file) {
      continue;
    }
    handle->Ttf = TTF_OpenFontIndex(file->Path.c_str(), static_cast<int>(em), file->Index);
    if (handle->Ttf != nullptr) {
      family = file->Family;
      break;
    }
    std::fprintf(stderr, "Font: %s: %s\n", file->Path.c_str(), TTF_GetError());
  }
  if (handle->Ttf == nullptr) {
    std::fprintf(stderr, "Font: no font can be opened for \"%.*s\"\n",
                 static_cast<int>(face.size()), face.data());
    return nullptr;
  }
  // The platform's text output does not kern, and the layout of the dialogs adds up advances.
  TTF_SetFontKerning(handle->Ttf, 0);
  if (asked > 0) {
    // A cell height: the character height that gives it.
    const int cell = TTF_FontHeight(handle->Ttf);
    if (cell > 0 && cell != asked) {
      const std::int64_t scaled = em * asked / cell;
      TTF_SetFontSize(handle->Ttf,
                      static_cast<int>(std::clamp<std::int64_t>(scaled, 1, MaxFontPixelHeight)));
    }
  }
  if (underline) {
    TTF_SetFontStyle(handle->Ttf, TTF_STYLE_UNDERLINE);
  }
  std::shared_ptr<Font> font(new Font(std::move(handle), std::move(family)));
  font->height_ = TTF_FontHeight(font->handle_->Ttf);
  font->ascent_ = TTF_FontAscent(font->handle_->Ttf);
  // Half the width of the 52 letters over 26, rounded: a total of 364 gives (14 + 1) / 2 = 7.
  font->averageWidth_ =
      (font->TextWidth("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 26 + 1) / 2;
  return font;
}

int Font::TextWidth(std::string_view utf8) const {
  int width = 0;
  // Sums cached advances with no kerning, matching the font's kerning being off, so widths agree
  // with what DrawText positions.
  for (std::size_t at = 0; at < utf8.size();) {
    width += handle_->Advance(NextCodePoint(utf8, at));
  }
  return width;
}

void Font::DrawText(Canvas& canvas, int x, int y, std::string_view utf8, TColor color,
                    const TRect& clip) const {
  Bitmap& target = canvas.Target();
  const TRect area = IntersectRect(clip, {0, 0, target.Width(), target.Height()});
  // Nothing is drawn when the line lies entirely above or below the area.
  if (area.IsEmpty() || utf8.empty() || y >= area.Bottom || y + height_ <= area.Top) {
    return;
  }
  // Only the characters that reach the area are rendered.
  std::size_t at = 0;
  // A character is skipped only when it ends at or before area.Left. With x = -10, Left 0 and
  // advances of 6, the first ends at -4 and is skipped; the second ends at 2, so drawing starts at
  // -4.
  int pen = x;
  while (at < utf8.size()) {
    std::size_t next = at;
    const int advance = handle_->Advance(NextCodePoint(utf8, next));
    if (pen + advance > area.Left) {
      break;
    }
    pen += advance;
    at = next;
  }
  const std::size_t begin = at;
  const int left = pen;
  // Stops once the pen reaches area.Right, so the last character taken may overhang the area.
  while (at < utf8.size() && pen < area.Right) {
    pen += handle_->Advance(NextCodePoint(utf8, at));
  }
  if (at == begin) {
    return;
  }
  const std::string run(utf8.substr(begin, at - begin));
  // The run is rendered white and opaque, and only its alpha is used; the colour is blended in
  // below.
  SDL_Surface* surface = TTF_RenderUTF8_Blended(handle_->Ttf, run.c_str(), {255, 255, 255, 255});
  if (surface == nullptr) {
    return;
  }
  if (SDL_MUSTLOCK(surface)) {
    SDL_LockSurface(surface);
  }
  const TColor rgb = ColorToRGB(color);
  const int red = GetRValue(rgb), green = GetGValue(rgb), blue = GetBValue(rgb);
  const SDL_PixelFormat& format = *surface->format;
  const bool direct = target.Format() == pfDevice || target.Format() == pf32bit;
  // Linear blend: alpha 0 keeps `under`, 255 gives `over`; under 0, over 255 and alpha 128 give
  // 128.
  const auto mix = [](int under, int over, int alpha) {
    return under + (over - under) * alpha / 255;
  };
  for (int row = 0; row < surface->h; ++row) {
    const int ty = y + row;
    // Columns are limited to the area and the rendered width, and ClipRow may narrow them further
    // or reject the row.
    int from = std::max(area.Left, left);
    int to = std::min(area.Right, left + surface->w);
    if (ty < area.Top || ty >= area.Bottom || !canvas.ClipRow(ty, from, to)) {
      continue;
    }
    const auto* source =
        reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) +
                                        static_cast<std::ptrdiff_t>(row) * surface->pitch);
    auto* pixels = direct ? reinterpret_cast<std::uint32_t*>(target.ScanLine(ty)) : nullptr;
    for (int tx = from; tx < to; ++tx) {
      // Surface column 0 lies at `left`.
      const int alpha = static_cast<int>((source[tx - left] & format.Amask) >> format.Ashift);
      if (alpha == 0) {
        continue;
      }
      const TColor under = direct ? RGBFromPixel(pixels[tx]) : target.ColorAt(tx, ty);
      const TColor mixed = RGB(static_cast<std::uint8_t>(mix(GetRValue(under), red, alpha)),
                               static_cast<std::uint8_t>(mix(GetGValue(under), green, alpha)),
                               static_cast<std::uint8_t>(mix(GetBValue(under), blue, alpha)));
      if (direct) {
        pixels[tx] = PixelFromRGB(mixed);
      } else {
        canvas.SetPixel(tx, ty, mixed);
      }
    }
  }
  // Reports the drawn rectangle to the canvas, limited to the area.
  canvas.NoteTouched(IntersectRect(area, {left, y, left + surface->w, y + surface->h}));
  if (SDL_MUSTLOCK(surface)) {
    SDL_UnlockSurface(surface);
  }
  SDL_FreeSurface(surface);
}

} // namespace kinovaly
