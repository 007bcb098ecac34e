// Album.h — one album of the catalogue: its names, its views in the gallery and its tiles.
//
// Albums are made by the catalogue parser (JsonParserManager::ParseAlbumData) and kept
// in the album map (AlbumDict: display name → album, in catalogue order) for the whole
// run. The parser adds tiles (TextureItem, a gallery class known here by name only and
// seen through its CatalogueTile) and never removes or changes them. The gallery hands the album its views
// when it builds them; the parser needs both views before it can place tiles. What the gallery does with an
// album's tiles on screen is its own (gallery/AlbumTiles.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "content/AlbumCategory.h"
#include "content/AlbumDict.h"
#include "content/CatalogueTile.h"
#include "content/InsertionOrderedMap.h"
#include "content/SelectionPanelEnum.h"
#include "content/StyleSort.h"
#include "platform/ui.h"

namespace Tintora1 {

// Picture name → tile, in the order the tiles were added.
using TextureItemDict = InsertionOrderedMap<std::string, TileHandle>;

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
