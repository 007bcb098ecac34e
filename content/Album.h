// Album.h — one album of the catalogue: its names, its views in the gallery and its tiles.
//
// Albums are made by the catalogue parser (JsonParserManager::ParseAlbumData) and kept
// in the album map (AlbumDict: display name → album, in catalogue order) for the whole
// run. The parser adds tiles (TextureItem, a gallery class known here by name only) and
// never removes or changes them. The gallery hands the album its views when it builds
// them; the parser needs both views before it can place tiles.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "content/AlbumCategory.h"
#include "content/AlbumDict.h"
#include "content/InsertionOrderedMap.h"
#include "content/SelectionPanelEnum.h"
#include "content/StyleSort.h"
#include "platform/ui.h"

namespace Tintora1 {

class TextureItem;

// Picture name → tile, in the order the tiles were added.
using TextureItemDict = InsertionOrderedMap<std::string, std::shared_ptr<TextureItem>>;

class Album {
public:
    // The featured and the recommended album: the parser adds no pictures of its own to either.
    static constexpr const char* featuredName = "精选";
    static constexpr const char* recommendedName = "推荐";

    Album(AlbumCategory albumCategory, std::string albumName, std::string albumFolderName);

    // The album's row of tiles in the Main presentation.
    void SetPanel_Main_Scroll_AlbumChildren(plat::ScrollRect* scroll_Children);
    // The album's page of tiles in the All presentation.
    void SetPanel_All_Scroll_AlbumChildren(plat::ScrollRect* scroll_Children);
    // The All presentation's panel object.
    void SetPanel_All(plat::GameObject* panelObject);

    // --- the gallery's tile work on this album ---
    // Defined in gallery/AlbumTiles.cpp: they drive the gallery's tiles and special entries,
    // and this library sits below the gallery, so only programs that link the gallery call them.
    //
    // The album counts as on screen in that presentation.
    void AlbumShow(SelectionPanelEnum panelEnum);
    // When the album was on screen there: releases every tile of Dict_TextureItem, then of
    // Dict_TextureItemRecommend, in that presentation, and clears the flag.
    void AlbumHide(SelectionPanelEnum panelEnum);
    // Run by the album's strip or page every frame: while the album is on screen there, the
    // tile visibility check over the recommended tiles (style Recommend), then the album's
    // own tiles (style normal).
    void AlbumChildrenScrollDragEvent(SelectionPanelEnum panelEnum);
    // Shows the tiles of `tiles` whose rectangles reach into the viewport of the album's
    // strip (Main) or page (All) and releases the others. Uses only the tiles' stored local
    // positions and rectangles, with p a tile's position in the viewport's local units: along
    // a horizontal view a tile is in when p.x plus either side edge lies inside the viewport;
    // along a vertical one when (p.y + either edge) / 2 does.
    void CheckTextureItem(SelectionPanelEnum panelEnum, TextureItemDict& tiles, Style style);
    // The featured album's four special entries in its All page, top left anchored at
    // (540, -240 - 420 i), each set up with its index and All_Scroll.
    void CreateSelected();

    AlbumCategory albumCategory;
    std::string albumName;       // display name; key in the album map
    std::string albumFolderName; // folder name in the content paths
    plat::Ref<plat::ScrollRect> Main_Scroll_AlbumChildren;
    plat::Ref<plat::ScrollRect> All_Scroll_AlbumChildren;
    plat::Ref<plat::GameObject> All_Scroll;
    std::vector<std::string> List_TextureInfoName; // picture names in display order
    TextureItemDict Dict_TextureItem;
    std::vector<std::string> List_TextureInfoRecommendName; // recommended album only
    TextureItemDict Dict_TextureItemRecommend;              // recommended album only
    bool isAlubmShow_Main = false;
    bool isAlubmShow_All = false;
};

} // namespace Tintora1
