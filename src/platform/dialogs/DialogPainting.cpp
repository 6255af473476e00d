// How dialogs look: the classic desktop's button face with raised and sunken 3D edges, black
// text, a dotted rectangle on the control with the focus, and a black frame around the
// button that Enter would press.

#include "DialogState.h"
#include "TextLayout.h"

#include <algorithm>

namespace kinovaly {

namespace {

// System colour indexes.
constexpr int ColorWindow = 5;
constexpr int ColorWindowText = 8;
constexpr int ColorButtonFace = 15;
constexpr int ColorButtonShadow = 16;
constexpr int ColorButtonText = 18;
constexpr int ColorButtonHighlight = 20;
constexpr int ColorDarkShadow = 21;
constexpr int ColorLight = 22;

// The box of a check box, and the room between it and the text.
constexpr int CheckBoxSize = 13;
constexpr int CheckBoxGap = 4;

TColor Sys(int index) { return GetSysColor(index); }

// Shrinks each side by `by` pixels; a rectangle narrower or shorter than 2 * `by` comes out with
// Right left of Left or Bottom above Top.
TRect Inset(const TRect& rect, int by) {
  return {rect.Left + by, rect.Top + by, rect.Right - by, rect.Bottom - by};
}

// Leaves the canvas brush set to `color`, so later FillRect calls that do not set it themselves
// paint in this colour.
void Fill(Canvas& canvas, const TRect& rect, TColor color) {
  canvas.Brush.Color = color;
  canvas.FillRect(rect);
}

// A 1-pixel edge just inside the rectangle: top and left in one colour, bottom and right in
// the other.
void Edge(Canvas& canvas, const TRect& rect, TColor topLeft, TColor bottomRight) {
  if (rect.IsEmpty()) {
    return;
  }
  // The top row stops one pixel short of Right and the left column one short of Bottom. That way
  // `topLeft` owns only the top-left corner, and `bottomRight` owns the other three. For a 4x3
  // rectangle at 0,0 the top row covers x 0..2, but the right column covers x 3 for y 0..2.
  Fill(canvas, {rect.Left, rect.Top, rect.Right - 1, rect.Top + 1}, topLeft);
  Fill(canvas, {rect.Left, rect.Top, rect.Left + 1, rect.Bottom - 1}, topLeft);
  Fill(canvas, {rect.Left, rect.Bottom - 1, rect.Right, rect.Bottom}, bottomRight);
  Fill(canvas, {rect.Right - 1, rect.Top, rect.Right, rect.Bottom}, bottomRight);
}

// A raised button: white and black outside, light and shadow inside.
void RaisedEdge(Canvas& canvas, const TRect& rect) {
  // The outer ring is drawn on the rectangle and the inner ring one pixel in, so the border is two
  // pixels thick on every side.
  Edge(canvas, rect, Sys(ColorButtonHighlight), Sys(ColorDarkShadow));
  Edge(canvas, Inset(rect, 1), Sys(ColorLight), Sys(ColorButtonShadow));
}

// The focus rectangle: every other pixel of the outline.
void FocusRect(Canvas& canvas, const TRect& rect) {
  if (rect.IsEmpty()) {
    return;
  }
  const TColor color = Sys(ColorButtonText);
  // Dots are counted from the rectangle's own Left and Top, not from canvas parity. With a width
  // of 5, dots fall at x = Left, Left+2 and Left+4 on both the top and bottom rows.
  for (int x = rect.Left; x < rect.Right; x += 2) {
    canvas.SetPixel(x, rect.Top, color);
    canvas.SetPixel(x, rect.Bottom - 1, color);
  }
  for (int y = rect.Top; y < rect.Bottom; y += 2) {
    canvas.SetPixel(rect.Left, y, color);
    canvas.SetPixel(rect.Right - 1, y, color);
  }
}

bool Focused(const DialogState& dialog, int index) { return dialog.Focus == index; }

// A control's own font wins; otherwise the dialog's font is dereferenced unchecked, so DialogFont
// must be set before anything without a ControlFont is painted.
const Font& FontOf(const DialogState& dialog, const DialogControl& control) {
  return control.ControlFont ? *control.ControlFont : *dialog.DialogFont;
}

// A one-line label (hard breaks still break it) placed in `box`; returns the rectangle its
// text takes.
TRect DrawLabel(Canvas& canvas, const Font& font, const DialogControl& control, const TRect& box,
                bool centred, const TRect& clip) {
  // The `true` here is what PaintStatic passes only when SS_NOPREFIX is clear, so button and
  // check-box labels always get that treatment.
  const DisplayText shown = PrepareDisplayText(control.Text, true);
  // One line more than fits whole, so a partly visible last line is still laid out. A 20-pixel box
  // with a 13-pixel font allows 2 lines. The max(1, ...) keeps a zero font height from dividing by
  // zero.
  const std::size_t maxLines =
      static_cast<std::size_t>(box.Height() / std::max(1, font.Height()) + 1);
  // Passes false where PaintStatic passes true; going by the comment above, only hard breaks split
  // the text here.
  const std::vector<TextLine> lines =
      BreakIntoLines(font, shown.Text, box.Width(), false, maxLines);
  const int height = static_cast<int>(lines.size()) * font.Height();
  // Centres the block vertically: one 13-pixel line in a 23-pixel box starts at Top + 5. Text
  // taller than the box starts above Top and relies on `clip`.
  int top = box.Top + (box.Height() - height) / 2;
  // Starts inverted so the min and max below shrink it onto the drawn lines; with no lines it
  // comes back inverted and zero high.
  TRect extent{box.Right, top, box.Left, top + height};
  for (const TextLine& line : lines) {
    const int width =
        LineWidth(font, std::string_view(shown.Text).substr(line.Begin, line.End - line.Begin));
    // A 40-pixel line in a 60-pixel box starts 10 pixels in when centred.
    const int left = centred ? box.Left + (box.Width() - width) / 2 : box.Left;
    // The clip is separate from `box`, so a label positioned in a small box can still draw out to
    // the wider clip rectangle.
    DrawTextLine(canvas, font, left, top, shown, line, Sys(ColorButtonText), clip);
    extent.Left = std::min(extent.Left, left);
    extent.Right = std::max(extent.Right, left + width);
    top += font.Height();
  }
  return extent;
}

void PaintPushButton(Canvas& canvas, const DialogState& dialog, int index) {
  const DialogControl& button = dialog.Controls[static_cast<std::size_t>(index)];
  TRect rect = button.Rect;
  Fill(canvas, rect, Sys(ColorButtonFace));
  // The default frame is a one-pixel dark ring, and the 3D or flat edge is then drawn one pixel
  // further in.
  if (ShowsDefaultFrame(dialog, index)) {
    Edge(canvas, rect, Sys(ColorDarkShadow), Sys(ColorDarkShadow));
    rect = Inset(rect, 1);
  }
  if (button.Pushed) {
    Edge(canvas, rect, Sys(ColorButtonShadow), Sys(ColorButtonShadow));
  } else {
    RaisedEdge(canvas, rect);
  }
  // The label box is inset from the full button rectangle, not from `rect`, so the label does not
  // move when the default frame appears. When pushed, it shifts one pixel right and down, and the
  // clip at inset 2 keeps it inside the edges.
  TRect box = Inset(button.Rect, 3);
  if (button.Pushed) {
    box = {box.Left + 1, box.Top + 1, box.Right + 1, box.Bottom + 1};
  }
  DrawLabel(canvas, FontOf(dialog, button), button, box, true, Inset(button.Rect, 2));
  if (Focused(dialog, index)) {
    // At inset 4 the dotted rectangle sits inside both edge rings, even with the default frame
    // present.
    FocusRect(canvas, Inset(button.Rect, 4));
  }
}

void PaintCheckMark(Canvas& canvas, const TRect& box) {
  // A tick of 7 columns, each 3 pixels high: down for three columns, then up.
  const int left = box.Left + 3;
  const int top = box.Top + 3;
  canvas.Brush.Color = Sys(ColorWindowText);
  for (int column = 0; column < 7; ++column) {
    // Columns 0 to 2 drop 2, 3 and 4 pixels; columns 3 to 6 drop 3, 2, 1 and 0. With 3-pixel
    // columns the tick spans box.Left+3..+9 and box.Top+3..+9, inside the 13-pixel box's inner
    // area.
    const int drop = column <= 2 ? 2 + column : 6 - column;
    canvas.FillRect({left + column, top + drop, left + column + 1, top + drop + 3});
  }
}

void PaintCheckBox(Canvas& canvas, const DialogState& dialog, int index) {
  const DialogControl& check = dialog.Controls[static_cast<std::size_t>(index)];
  const TRect& rect = check.Rect;
  Fill(canvas, rect, Sys(ColorButtonFace));
  // Centres the 13-pixel box vertically: a 20-pixel control puts it at Top + 3.
  const int top = rect.Top + (rect.Height() - CheckBoxSize) / 2;
  const TRect box{rect.Left, top, rect.Left + CheckBoxSize, top + CheckBoxSize};
  // Shadow on top and left, highlight on bottom and right, gives a sunken look. Each ring is
  // intersected with the control so a control shorter than 13 pixels does not paint outside
  // itself.
  Edge(canvas, IntersectRect(box, rect), Sys(ColorButtonShadow), Sys(ColorButtonHighlight));
  Edge(canvas, IntersectRect(Inset(box, 1), rect), Sys(ColorDarkShadow), Sys(ColorLight));
  Fill(canvas, IntersectRect(Inset(box, 2), rect),
       check.Pushed ? Sys(ColorButtonFace) : Sys(ColorWindow));
  if (check.Checked) {
    PaintCheckMark(canvas, box);
  }
  // The text starts CheckBoxGap pixels right of the box and keeps the control's full height, so
  // DrawLabel centres it against the box.
  const TRect textBox{box.Right + CheckBoxGap, rect.Top, rect.Right, rect.Bottom};
  const TRect text = DrawLabel(canvas, FontOf(dialog, check), check, textBox, false, rect);
  // The focus dots surround only the drawn text, grown by one pixel and clipped to the control,
  // and are skipped when there is no text to surround.
  if (Focused(dialog, index) && !check.Text.empty()) {
    FocusRect(canvas,
              IntersectRect({text.Left - 1, text.Top - 1, text.Right + 1, text.Bottom + 1}, rect));
  }
}

void PaintStatic(Canvas& canvas, const DialogState& dialog, int index) {
  const DialogControl& label = dialog.Controls[static_cast<std::size_t>(index)];
  const TRect& rect = label.Rect;
  Fill(canvas, rect, Sys(ColorButtonFace));
  const Font& font = FontOf(dialog, label);
  // Unlike buttons and check boxes, a static control honours SS_NOPREFIX.
  const DisplayText shown = PrepareDisplayText(label.Text, (label.Style & SS_NOPREFIX) == 0);
  // The max(0, ...) keeps a negative height from producing a negative count before the conversion
  // to size_t.
  const std::size_t maxLines =
      static_cast<std::size_t>(std::max(0, rect.Height()) / std::max(1, font.Height()) + 1);
  // Lines start at the top-left of the control, with no centring, and no focus rectangle is drawn
  // because static controls never take the focus.
  int top = rect.Top;
  for (const TextLine& line : BreakIntoLines(font, shown.Text, rect.Width(), true, maxLines)) {
    DrawTextLine(canvas, font, rect.Left, top, shown, line, Sys(ColorWindowText), rect);
    top += font.Height();
  }
}

// An arrow button of a scroll bar with its triangle pointing left or right.
void PaintArrow(Canvas& canvas, const TRect& rect, bool left, bool pressed) {
  Fill(canvas, rect, Sys(ColorButtonFace));
  if (pressed) {
    Edge(canvas, rect, Sys(ColorButtonShadow), Sys(ColorButtonShadow));
  } else {
    RaisedEdge(canvas, rect);
  }
  // A pressed arrow shifts its triangle one pixel right and down, as a pushed button shifts its
  // label.
  const int shift = pressed ? 1 : 0;
  const int centreX = rect.Left + rect.Width() / 2 + shift;
  const int centreY = rect.Top + rect.Height() / 2 + shift;
  canvas.Brush.Color = Sys(ColorButtonText);
  // Four columns, each two pixels taller than the last: step 0 is the 1-pixel tip, step 3 the
  // 7-pixel base. A left arrow has its tip at centreX-2 and base at centreX+1; a right arrow is
  // the mirror image. Each column is clipped to the button.
  for (int step = 0; step < 4; ++step) {
    const int x = left ? centreX - 2 + step : centreX + 1 - step;
    canvas.FillRect(IntersectRect(rect, {x, centreY - step, x + 1, centreY + step + 1}));
  }
}

// The track: the classic pattern of white and button-face pixels; dark where it is held.
void PaintTrack(Canvas& canvas, const TRect& rect, bool held) {
  const TColor light = held ? Sys(ColorDarkShadow) : Sys(ColorButtonHighlight);
  const TColor face = held ? Sys(ColorButtonShadow) : Sys(ColorButtonFace);
  for (int y = rect.Top; y < rect.Bottom; ++y) {
    for (int x = rect.Left; x < rect.Right; ++x) {
      // Parity uses canvas coordinates, so the two track pieces either side of the thumb continue
      // one checkerboard. (0,0) gets `light`, (1,0) gets `face`.
      canvas.SetPixel(x, y, ((x + y) & 1) == 0 ? light : face);
    }
  }
}

void PaintScrollBar(Canvas& canvas, const DialogState& dialog, int index) {
  const DialogControl& bar = dialog.Controls[static_cast<std::size_t>(index)];
  const ScrollBarLayout layout = LayOutScrollBar(bar);
  // A held part is shown only when the mouse holds this very bar; otherwise every part is drawn
  // released.
  const bool holding = dialog.Mouse.Control == index;
  const ScrollPart held = holding ? dialog.Mouse.Part : ScrollPart::None;
  PaintArrow(canvas, layout.LeftArrow, true, held == ScrollPart::LeftArrow);
  PaintArrow(canvas, layout.RightArrow, false, held == ScrollPart::RightArrow);
  // Without a thumb the whole track is drawn unheld, even if a page part is recorded as held.
  if (layout.Thumb.IsEmpty()) {
    PaintTrack(canvas, layout.Track, false);
    return;
  }
  // The track is split at the thumb: the part left of it lights up while PageLeft is held, the
  // part right of it while PageRight is held.
  PaintTrack(canvas, {layout.Track.Left, layout.Track.Top, layout.Thumb.Left, layout.Track.Bottom},
             held == ScrollPart::PageLeft);
  PaintTrack(canvas,
             {layout.Thumb.Right, layout.Track.Top, layout.Track.Right, layout.Track.Bottom},
             held == ScrollPart::PageRight);
  // The thumb always looks raised; holding it changes nothing in its drawing.
  Fill(canvas, layout.Thumb, Sys(ColorButtonFace));
  RaisedEdge(canvas, layout.Thumb);
  if (Focused(dialog, index)) {
    FocusRect(canvas, Inset(layout.Thumb, 3));
  }
}

void Paint(Canvas& canvas, const DialogState& dialog, int index) {
  // The index is not range-checked here; PaintControl checks it, and PaintDialog only loops over
  // valid indexes.
  switch (dialog.Controls[static_cast<std::size_t>(index)].Kind) {
  case ControlKind::PushButton: PaintPushButton(canvas, dialog, index); return;
  case ControlKind::CheckBox: PaintCheckBox(canvas, dialog, index); return;
  case ControlKind::Static: PaintStatic(canvas, dialog, index); return;
  case ControlKind::ScrollBar: PaintScrollBar(canvas, dialog, index); return;
  }
}

} // namespace

// With the focus on a push button only that button is framed. With the focus elsewhere, or on
// nothing, the button whose Id equals DefaultId is framed. A non-button never is.
bool ShowsDefaultFrame(const DialogState& dialog, int index) {
  const DialogControl& control = dialog.Controls[static_cast<std::size_t>(index)];
  if (!control.IsPushButton()) {
    return false;
  }
  // Focus is tested for -1 before it is used as an index.
  const bool focusOnButton =
      dialog.Focus >= 0 && dialog.Controls[static_cast<std::size_t>(dialog.Focus)].IsPushButton();
  return focusOnButton ? dialog.Focus == index : control.Id == dialog.DefaultId;
}

ScrollBarLayout LayOutScrollBar(const DialogControl& bar) {
  ScrollBarLayout layout;
  const TRect& rect = bar.Rect;
  // Each arrow is the system bar size, or half the width when the bar is narrower. A 30-pixel bar
  // gets two 15-pixel arrows and an empty track.
  layout.ArrowWidth = std::max(0, std::min(SystemScrollBarSize, rect.Width() / 2));
  layout.LeftArrow = {rect.Left, rect.Top, rect.Left + layout.ArrowWidth, rect.Bottom};
  layout.RightArrow = {rect.Right - layout.ArrowWidth, rect.Top, rect.Right, rect.Bottom};
  layout.Track = {layout.LeftArrow.Right, rect.Top, layout.RightArrow.Left, rect.Bottom};
  // The thumb is SystemScrollBarSize wide, so `room` is how far its left edge can travel.
  const int room = layout.Track.Width() - SystemScrollBarSize;
  // With no room or an empty range, Thumb keeps its default empty value.
  if (room >= 0 && bar.Maximum > bar.Minimum) {
    // Computed in 64 bits so wide ranges cannot overflow. Range 0..100 at position 50 with 83
    // pixels of room gives offset 4150 / 100 = 41.
    const std::int64_t offset = (std::int64_t{bar.Position} - bar.Minimum) * room /
                                (std::int64_t{bar.Maximum} - bar.Minimum);
    const int left = layout.Track.Left + static_cast<int>(offset);
    layout.Thumb = {left, rect.Top, left + SystemScrollBarSize, rect.Bottom};
  }
  return layout;
}

void PaintControl(DialogState& dialog, int index) {
  WindowDC dc(dialog.Handle);
  // Only the one control is repainted. Each Paint function fills its own rectangle first, so no
  // background fill is needed.
  if (dc && index >= 0 && index < static_cast<int>(dialog.Controls.size())) {
    Paint(*dc, dialog, index);
  }
}

void PaintDialog(DialogState& dialog) {
  WindowDC dc(dialog.Handle);
  if (!dc) {
    return;
  }
  // The whole target is cleared to the button face before the controls are drawn. Controls are
  // painted in order, so a later control covers an earlier one where they overlap.
  Fill(*dc, {0, 0, dc->Target().Width(), dc->Target().Height()}, Sys(ColorButtonFace));
  for (int index = 0; index < static_cast<int>(dialog.Controls.size()); ++index) {
    Paint(*dc, dialog, index);
  }
}

} // namespace kinovaly
