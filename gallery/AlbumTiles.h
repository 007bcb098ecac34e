// AlbumTiles.h — the gallery's work on an album: its on-screen flags per presentation, the
// tile visibility check run by its strip or page every frame, and the featured album's
// special entries.
#pragma once

#include "content/Album.h"
#include "content/SelectionPanelEnum.h"
#include "content/StyleSort.h"

namespace Tintora1 {

// The album counts as on screen in that presentation.
void AlbumShow(Album& album, SelectionPanelEnum panelEnum);
// When the album was on screen there: releases every tile of Dict_TextureItem, then of
// Dict_TextureItemRecommend, in that presentation, and clears the flag.
void AlbumHide(Album& album, SelectionPanelEnum panelEnum);
// Run by the album's strip or page every frame: while the album is on screen there, the
// tile visibility check over the recommended tiles (style Recommend), then the album's
// own tiles (style normal).
void AlbumChildrenScrollDragEvent(Album& album, SelectionPanelEnum panelEnum);
// Shows the tiles of `tiles` whose rectangles reach into the viewport of the album's
// strip (Main) or page (All) and releases the others. Uses only the tiles' stored local
// positions and rectangles, with p a tile's position in the viewport's local units: along
// a horizontal view a tile is in when p.x plus either side edge lies inside the viewport;
// along a vertical one when (p.y + either edge) / 2 does.
void CheckTextureItem(Album& album, SelectionPanelEnum panelEnum, TextureItemDict& tiles, Style style);
// The featured album's four special entries in its All page, top left anchored at
// (540, -240 - 420 i), each set up with its index and All_Scroll.
void CreateSelected(Album& album);

} // namespace Tintora1
