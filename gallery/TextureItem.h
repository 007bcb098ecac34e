// TextureItem.h — the gallery's tile of one catalogue picture in one album.
//
// Made by the catalogue parser (through TextureItemFactory) with the picture's names and
// flags and the two parents it will be shown in, then given its layout positions. This
// is the record the catalogue fills in; materialising the tile object, loading its line
// drawing and progress, locking and the clicks are added on top of it by the tile's own
// work, which is not in the tree yet.
//
// A Component without an object, so that the selection state can hold it by a handle
// that knows when the tile is gone.
#pragma once

#include <memory>
#include <string>

#include "content/SelectionPanelEnum.h"
#include "content/StyleSort.h"
#include "content/TextureItemFactory.h"
#include "platform/scene.h"

namespace Tintora1 {

class TextureItem : public plat::Component {
public:
    // Tile sizes, gaps and margins of the two presentations, local units.
    static constexpr int main_Size = 400, main_Spacing = 30, main_Padding = 20;
    static constexpr int all_Size = 500, all_Spacing = 20, all_Padding = 30;
    // Anchors of a tile in its parent: Main left edge, vertical middle; All top left.
    static constexpr plat::Vec2f main_anchors{0, 0.5f};
    static constexpr plat::Vec2f all_anchors{0, 1};

    TextureItem(std::string albumName, std::string textureInfoFolderName, std::string textureInfoName,
                bool islock, bool isNew, bool isPureVector, bool isLoad, plat::GameObject* main_Parent,
                plat::GameObject* all_Parent, StyleSort styleSort);

    // Stores the four positions (parents' local units), then releases any Main tile object.
    void SetTextureItemPosition(plat::Vec2f mainAnchored, plat::Vec3f mainLocal, plat::Vec2f allAnchored,
                                plat::Vec3f allLocal);

    plat::Vec2f Main_AnchoredPosition() const { return main_AnchoredPosition; }
    void Main_AnchoredPosition(plat::Vec2f v) { main_AnchoredPosition = v; }
    plat::Vec3f Main_LocalPosition() const { return main_LocalPosition; }
    void Main_LocalPosition(plat::Vec3f v) { main_LocalPosition = v; }
    plat::Vec2f All_AnchoredPosition() const { return all_AnchoredPosition; }
    void All_AnchoredPosition(plat::Vec2f v) { all_AnchoredPosition = v; }
    plat::Vec3f All_LocalPosition() const { return all_LocalPosition; }
    void All_LocalPosition(plat::Vec3f v) { all_LocalPosition = v; }

    // Releases the tile object of that presentation; nothing is materialised yet.
    void TextureItemHide(SelectionPanelEnum panelEnum);

    // The factory the catalogue parser uses to make these tiles.
    static std::shared_ptr<TextureItemFactory> Factory();

    plat::Ref<plat::GameObject> main_Parent; // content of the album's Main strip
    plat::Ref<plat::GameObject> all_Parent;  // content of the album's All page
    bool main_IsTextureItemShow = false;
    bool all_IsTextureItemShow = false;
    std::string albumName, textureInfoName, textureInfoFolderName;
    bool isLock = false; // the catalogue's lock flag
    bool isNew = false;
    bool isPureVector = false;
    bool isLoad = true;
    StyleSort styleSort = StyleSort::MengMei;

private:
    plat::Vec2f main_AnchoredPosition, all_AnchoredPosition;
    plat::Vec3f main_LocalPosition, all_LocalPosition;
};

} // namespace Tintora1
