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

// Grows every area that `rect` intersects by it; whether any area grew.
bool GrowBy(TUpdateList& list, const TRect& rect) {
  bool grew = false;
  for (TOutputRect& area : list) {
    if (RectsIntersect(rect, area.Area) && !LiesWithin(rect, area.Area)) {
      area.Area = UnionRect(area.Area, rect);
      grew = true;
    }
  }
  return grew;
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
void ComposeSprite(const TPaintItem& item, const TRect& area, Bitmap& backBuffer) {
  TSprite& sprite = *item.Sprite;
  if (!sprite.DrawnThisTick && LiesWithin(item.Rect, area)) {
    sprite.Draw(backBuffer, item.Rect);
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

// Until a sprite is drawn nothing changes its place; a sprite that Draw hides is not looked at
// again in this tick. The rectangles are worked out in the order in which merging and
// composing first ask for them (a Scatter path draws its random point at the first), so the
// copies of a hidden sprite, which only composing looks at, come last.
TPaintList TKinovalyScene::PaintList() {
  TPaintList paint;
  for (const auto& sprite : SpriteList) {
    if (!sprite->InEffectStep()) {
      paint.push_back({sprite.get(), sprite.get(), {}});
      continue;
    }
    for (const auto& copy : CopiesOf(*sprite)) {
      paint.push_back({copy.get(), sprite.get(), {}});
    }
  }
  for (const bool holderHidden : {false, true}) {
    for (TPaintItem& item : paint) {
      if (item.Holder->Hidden == holderHidden && !item.Sprite->Hidden) {
        item.Rect = item.Sprite->CurrentRect();
      }
    }
  }
  return paint;
}

// Two passes, since an area that grows late in a pass may come to touch a sprite met earlier;
// a pass that grows nothing leaves nothing for the second.
void TKinovalyScene::MergeUpdateRects(TUpdateList& list, const TPaintList& paint) {
  do {
    for (int pass = 0; pass < 2; ++pass) {
      bool grew = false;
      for (const TPaintItem& item : paint) {
        if (item.Holder->Hidden) {
          continue;
        }
        if (item.Sprite == item.Holder) {
          if (!item.Rect.IsEmpty()) {
            grew = GrowBy(list, item.Rect) || grew;
          }
          continue;
        }
        // A copy that changes is in the list already; one that does not is added where it
        // touches an area, so that it is redrawn whole.
        if (!item.Sprite->HasChanged(false) && !item.Sprite->Hidden) {
          grew = GrowBy(list, item.Rect) || grew;
        }
      }
      if (!grew) {
        break;
      }
    }
  } while (MergePairs(list));
}

void TKinovalyScene::Compose(Canvas& target, const TUpdateList& list, const TPaintList& paint) {
  if (!BackgroundShown) {
    target.Draw(0, 0, *Background);
  }
  TPendingPaint pending;
  for (const TPaintItem& item : paint) {
    if (!item.Sprite->Hidden) {
      pending.push_back(&item);
    }
  }
  for (const TOutputRect& area : list) {
    ComposeRect(target, area.Area, pending);
  }
  BackgroundShown = true;
}

void TKinovalyScene::ComposeRect(Canvas& target, const TRect& area, TPendingPaint& pending) {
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

  for (const TPaintItem* item : pending) {
    if (!item->Sprite->Hidden) {
      ComposeSprite(*item, area, *BackBuffer);
    }
  }
  // A sprite that is hidden, or drawn with its old area composed, has nothing left to do in
  // this tick.
  std::erase_if(pending, [](const TPaintItem* item) {
    const TSprite& sprite = *item->Sprite;
    return sprite.Hidden || (sprite.DrawnThisTick && sprite.OldRectDone);
  });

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
