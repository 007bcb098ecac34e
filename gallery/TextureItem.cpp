#include "gallery/TextureItem.h"

namespace Tintora1 {

namespace {

class TileFactory final : public TextureItemFactory {
public:
    std::shared_ptr<TextureItem> Create(const TextureItemSpec& s) override {
        return std::make_shared<TextureItem>(s.albumName, s.textureInfoFolderName, s.textureInfoName,
                                             s.islock, s.isNew, s.isPureVector, s.isLoad, s.main_Parent,
                                             s.all_Parent, s.styleSort);
    }
    void SetTextureItemPosition(TextureItem& item, const TextureItemPositions& p) override {
        item.SetTextureItemPosition(p.mainAnchored, p.mainLocal, p.allAnchored, p.allLocal);
    }
    bool IsNew(const TextureItem& item) const override { return item.isNew; }
};

} // namespace

TextureItem::TextureItem(std::string albumName, std::string textureInfoFolderName,
                         std::string textureInfoName, bool islock, bool isNew, bool isPureVector, bool isLoad,
                         plat::GameObject* main_Parent, plat::GameObject* all_Parent, StyleSort styleSort)
    : main_Parent(main_Parent), all_Parent(all_Parent), albumName(std::move(albumName)),
      textureInfoName(std::move(textureInfoName)), textureInfoFolderName(std::move(textureInfoFolderName)),
      isLock(islock), isNew(isNew), isPureVector(isPureVector), isLoad(isLoad), styleSort(styleSort) {}

void TextureItem::SetTextureItemPosition(plat::Vec2f mainAnchored, plat::Vec3f mainLocal,
                                         plat::Vec2f allAnchored, plat::Vec3f allLocal) {
    main_AnchoredPosition = mainAnchored;
    main_LocalPosition = mainLocal;
    all_AnchoredPosition = allAnchored;
    all_LocalPosition = allLocal;
    TextureItemHide(SelectionPanelEnum::Main);
}

void TextureItem::TextureItemHide(SelectionPanelEnum panelEnum) {
    if (panelEnum == SelectionPanelEnum::Main)
        main_IsTextureItemShow = false;
    else
        all_IsTextureItemShow = false;
}

std::shared_ptr<TextureItemFactory> TextureItem::Factory() {
    static std::shared_ptr<TextureItemFactory> factory = std::make_shared<TileFactory>();
    return factory;
}

} // namespace Tintora1
