// Compositing through update rectangles. The picture is never redrawn as a whole: each tick
// collects the areas whose content changes (the old and new rectangle of every changed
// sprite), grows them by every shown sprite they touch and merges them until no two
// intersect, and then, for each area, restores the background into BackBuffer, draws the
// sprites that lie within it in painting order and copies it to the target. A sprite is drawn
// at most once per tick; its DrawnRect bookkeeping works out whatever the order of the areas
// (Sprite.h).
//
// In palette mode the copies use the palette-aware canvas copy and BackBuffer takes
// Background's palette; otherwise they are plain block transfers.

#include "Frame.h"
#include "Scene.h"
#include "Sprite.h"

#include "platform/core/ResourceGuard.h"
#include "platform/gdi/PaletteMode.h"

namespace kinovaly {

namespace {

// Below this share of free system resources the areas are not composed.
constexpr int ComposeResourcePercent = 11;

// The effect copies that show in place of a sprite in an effect step.
const std::vector<std::unique_ptr<TEffectSprite>>& CopiesOf(TSprite& sprite) {
  return sprite.Moving->CurrentStep()->EffectSprites;
}

// Grows every area that `rect` intersects by it.
void GrowBy(TUpdateList& list, const TRect& rect) {
  for (TOutputRect& area : list) {
    if (RectsIntersect(rect, area.Area)) {
      area.Area = UnionRect(area.Area, rect);
    }
  }
}

// One pairwise round: an area that intersects a later or earlier one takes their union and
// the other goes. Returns whether anything merged.
bool MergePairs(TUpdateList& list) {
  bool merged = false;
  for (std::size_t i = 0; i < list.size(); ++i) {
    for (std::size_t j = 0; j < list.size(); ++j) {
      if (i != j && RectsIntersect(list[i].Area, list[j].Area)) {
        list[i].Area = UnionRect(list[i].Area, list[j].Area);
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(j));
        merged = true;
        break;
      }
    }
  }
  return merged;
}

// The compose step of one sprite or copy for `area`: drawn when all of it lies within the
// area, and its old area counted as restored when that lies within.
void ComposeSprite(TSprite& sprite, const TRect& area, Bitmap& backBuffer) {
  if (!sprite.DrawnThisTick && LiesWithin(sprite.CurrentRect(), area)) {
    sprite.Draw(backBuffer);
  }
  if (!sprite.OldRectDone && LiesWithin(sprite.DrawnRect, area)) {
    sprite.SetOldRectDone(true);
  }
}

} // namespace

TUpdateList TKinovalyScene::CollectUpdateRects() {
  TUpdateList list;
  auto collect = [&list](TSprite& sprite) {
    list.push_back({sprite.DrawnRect});
    list.push_back({sprite.CurrentRect()});
  };
  for (const auto& sprite : SpriteList) {
    if (!sprite->HasChanged(false) || sprite->Hidden) {
      continue;
    }
    if (!sprite->InEffectStep()) {
      collect(*sprite);
      continue;
    }
    for (const auto& copy : CopiesOf(*sprite)) {
      if (copy->HasChanged(false) && !copy->Hidden) {
        collect(*copy);
      }
    }
  }
  return list;
}

void TKinovalyScene::MergeUpdateRects(TUpdateList& list) {
  do {
    for (int pass = 0; pass < 2; ++pass) {
      for (const auto& sprite : SpriteList) {
        if (sprite->Hidden) {
          continue;
        }
        if (!sprite->InEffectStep()) {
          if (const TRect rect = sprite->CurrentRect(); !rect.IsEmpty()) {
            GrowBy(list, rect);
          }
          continue;
        }
        // A copy that changes is in the list already; one that does not is added where it
        // touches an area, so that it is redrawn whole.
        for (const auto& copy : CopiesOf(*sprite)) {
          if (!copy->HasChanged(false) && !copy->Hidden && !list.empty()) {
            GrowBy(list, copy->CurrentRect());
          }
        }
      }
    }
  } while (MergePairs(list));
}

void TKinovalyScene::Compose(Canvas& target, const TUpdateList& list) {
  if (!BackgroundShown) {
    target.Draw(0, 0, *Background);
  }
  for (const TOutputRect& area : list) {
    ComposeRect(target, area.Area);
  }
  BackgroundShown = true;
}

void TKinovalyScene::ComposeRect(Canvas& target, const TRect& area) {
  if (FreeResourcesPercent() < ComposeResourcePercent || area.IsEmpty()) {
    return;
  }
  const TRect shown = IntersectRect(area, {0, 0, ScreenWidth, ScreenHeight});
  const bool palettes = PaletteMode();

  if (!shown.IsEmpty()) {
    if (palettes) {
      if ((!BackBuffer->PaletteModified() || Background->PaletteModified()) &&
          Background->HasPalette()) {
        BackBuffer->ClearPalette();
        BackBuffer->SetPalette(Background->GetPalette());
        Background->SetPaletteModified(false);
      }
      BackBuffer->GetCanvas().CopyRect(shown, Background->GetCanvas(), shown);
    } else {
      BitBlt(*BackBuffer, shown.Left, shown.Top, shown.Width(), shown.Height(), *Background,
             shown.Left, shown.Top);
    }
  }

  for (const auto& sprite : SpriteList) {
    if (!sprite->InEffectStep()) {
      if (!sprite->Hidden) {
        ComposeSprite(*sprite, area, *BackBuffer);
      }
      continue;
    }
    for (const auto& copy : CopiesOf(*sprite)) {
      if (!copy->Hidden) {
        ComposeSprite(*copy, area, *BackBuffer);
      }
    }
  }

  if (!shown.IsEmpty()) {
    if (palettes) {
      target.CopyRect(shown, BackBuffer->GetCanvas(), shown);
    } else {
      BitBlt(target, shown.Left, shown.Top, shown.Width(), shown.Height(), *BackBuffer, shown.Left,
             shown.Top);
    }
  }
}

} // namespace kinovaly
