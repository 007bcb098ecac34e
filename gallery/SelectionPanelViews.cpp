// SelectionPanel: the album views (Main rows, All pages, tabs), the two presentations, the
// pager jumps and tab highlighting, and the album visibility pass.
#include "app/PanelKit.h"
#include "gallery/SelectionPanel.h"

#include <algorithm>
#include <unordered_map>

#include "app/services/GlobalControl.h"
#include "content/Album.h"
#include "content/ObjectsFullName.h"
#include "gallery/AlbumTiles.h"
#include "gallery/VHScrollRect.h"
#include "gallery/special.h"
#include "platform/log.h"

namespace Tintora1 {

namespace {

plat::GameObject* contentOf(plat::ScrollRect* scroll) {
    plat::RectTransform* content = scroll ? scroll->content() : nullptr;
    return content ? &content->gameObject() : nullptr;
}

bool within(float low, float high, float value) {
    return low <= value && value <= high;
}

// Runs the album's own tile work for one presentation, while the album is still there.
VHScrollRect::DragEvent tileCheckOf(const std::shared_ptr<Album>& album) {
    return [weak = std::weak_ptr<Album>(album)](SelectionPanelEnum panelEnum) {
        if (std::shared_ptr<Album> a = weak.lock())
            AlbumChildrenScrollDragEvent(*a, panelEnum);
    };
}

} // namespace

VHScrollRect* SelectionPanel::StripOf(const Album& album, SelectionPanelEnum panelEnum) {
    plat::ScrollRect* view = panelEnum == SelectionPanelEnum::Main ? album.Main_Scroll_AlbumChildren.get()
                                                                   : album.All_Scroll_AlbumChildren.get();
    return dynamic_cast<VHScrollRect*>(view);
}

plat::GameObject* SelectionPanel::TabButtonOf(const std::string& albumName) const {
    for (const auto& [name, tab] : albumTabs_)
        if (name == albumName)
            return tab.get();
    return nullptr;
}

// --- album order and views ---

void SelectionPanel::arryAlbum() {
    if (!dict_Album)
        return;
    const std::vector<AlbumDict::Entry> entries(dict_Album->begin(), dict_Album->end());
    dict_Album->clear();
    for (const char* fixed : {Album::featuredName, Album::recommendedName})
        for (const auto& [name, album] : entries)
            if (name == fixed)
                dict_Album->insert(name, album);
    for (const auto& [name, album] : entries)
        if (name != MyPicturesAlbumName)
            dict_Album->insert(name, album); // the two fixed ones are in already and stay where they are
    // The player's own pictures close the gallery, after every album a server may add.
    for (const auto& [name, album] : entries)
        if (name == MyPicturesAlbumName)
            dict_Album->insert(name, album);
}

void SelectionPanel::InjectAlbumScroll() {
    if (!dict_Album)
        return;
    arryAlbum();
    std::vector<std::shared_ptr<Album>> albums;
    for (auto& [name, album] : *dict_Album)
        if (album)
            albums.push_back(album);
    for (const std::shared_ptr<Album>& album : albums)
        BuildAlbumViews(album);
    MatchViewOrder();
    mainViewOrder_.stale = allViewOrder_.stale = true;
    GoPanelAll(Album::featuredName);
}

void SelectionPanel::BuildAlbumViews(const std::shared_ptr<Album>& albumPtr) {
    GlobalControl* gc = Control();
    Album& album = *albumPtr;
    if (!gc)
        return;
    const std::string albumName = album.albumName;

    VHScrollRect* list = panel_Main_Scroll_AlbumParent.get();
    if (!StripOf(album, SelectionPanelEnum::Main) && list) {
        plat::GameObject* row = gc->Spawn(std::string(ObjectsFullName::item_AlbumObject), contentOf(list));
        VHScrollRect* strip = nullptr;
        if (row) {
            if (plat::GameObject* name = row->findChild("img_AlbumName"))
                if (plat::UiImage* image = name->getComponent<plat::UiImage>()) {
                    if (std::shared_ptr<plat::Sprite> sprite = RecordSprite(albumName, true))
                        image->setSprite(std::move(sprite));
                    ShowRowName(*name, albumName);
                }
            if (plat::GameObject* go = row->findChild("btn_GotoPanelAll"))
                if (plat::Button* button = go->getComponent<plat::Button>()) {
                    button->removeAllListeners();
                    BindClick(*button, *this,
                              [albumName](SelectionPanel& panel) { panel.GoPanelAll(albumName); });
                }
            plat::GameObject* children = row->findChild("scroll_Children");
            strip = children ? children->getComponent<VHScrollRect>() : nullptr;
            // The featured album has no tiles, and the recommended album's tiles live on its
            // All page: in the Main list their rows would be a name over nothing. The rows are
            // still made, so every album keeps its strip and its place in the list, but they
            // are emptied and flattened. The row itself stays active: the pool hands an
            // inactive row out again, to the next album.
            if (albumName == Album::featuredName || albumName == Album::recommendedName) {
                for (const char* part : {"img_AlbumName", "btn_GotoPanelAll", "scroll_Children"})
                    if (plat::GameObject* o = row->findChild(part))
                        o->setActive(false);
                row->transform().setSizeDelta({row->transform().sizeDelta().x, 0});
            }
        }
        if (strip) {
            album.SetPanel_Main_Scroll_AlbumChildren(strip);
            strip->SetAsChildren(SelectionPanelEnum::Main, list);
            strip->InjectScroll_ChildrenDragEvent(tileCheckOf(albumPtr));
            // A strip does its per-frame work (scrolling, the tile check) only while its album
            // is on screen (AlbumShow turns it on): a long catalogue then costs a frame
            // no more than a short one.
            strip->setEnabled(album.isAlubmShow_Main);
        } else {
            plat::logError("SelectionPanel: no Main row for \"" + albumName + "\" (" +
                           std::string(ObjectsFullName::item_AlbumObject) + " without scroll_Children)");
        }
    }

    VHScrollRect* pager = panel_All_Scroll_AlbumParent.get();
    if (StripOf(album, SelectionPanelEnum::All) || !pager)
        return;
    plat::GameObject* pageObject = gc->Spawn(std::string(ObjectsFullName::scroll_Children), contentOf(pager));
    VHScrollRect* page = pageObject ? pageObject->getComponent<VHScrollRect>() : nullptr;
    if (!page) {
        plat::logError("SelectionPanel: no All page for \"" + albumName + "\" (" +
                       std::string(ObjectsFullName::scroll_Children) + ")");
        return;
    }
    album.SetPanel_All_Scroll_AlbumChildren(page);
    album.SetPanel_All(panel_All.get());
    page->SetAsChildren(SelectionPanelEnum::All, pager);
    page->InjectScroll_ChildrenDragEvent(tileCheckOf(albumPtr));
    page->setEnabled(album.isAlubmShow_All);

    plat::GameObject* tab =
        gc->Spawn(std::string(ObjectsFullName::btn_SlideToAlbum), contentOf(panel_All_Btn_Scroll.get()));
    if (!tab) {
        plat::logError("SelectionPanel: no tab button for \"" + albumName + "\" (" +
                       std::string(ObjectsFullName::btn_SlideToAlbum) + ")");
        return;
    }
    SetTabImage(tab, albumName, false);
    const bool featured = albumName == Album::featuredName;
    if (plat::GameObject* marker = tab->findChild("Image"))
        marker->setActive(featured);
    if (featured)
        CreateSelected(album);
    if (plat::Button* button = tab->getComponent<plat::Button>()) {
        button->removeAllListeners();
        const plat::Ref<plat::GameObject> tabRef(tab);
        BindClick(*button, *this,
                  [albumName, tabRef](SelectionPanel& panel) { panel.TabBtnClick(albumName, tabRef.get()); });
    }
    List_StyleBtn.emplace_back(tab);
    albumTabs_.emplace_back(albumName, tab);
}

void SelectionPanel::MatchViewOrder() {
    // Views are added at the end; a fixed album that arrives late must still sit first.
    List_StyleBtn.clear();
    size_t row = 0, page = 0;
    for (auto& [name, album] : *dict_Album) {
        if (!album)
            continue;
        if (VHScrollRect* strip = StripOf(*album, SelectionPanelEnum::Main))
            if (plat::GameObject* rowObject = strip->gameObject().parent())
                rowObject->setSiblingIndex(row++);
        VHScrollRect* pageView = StripOf(*album, SelectionPanelEnum::All);
        plat::GameObject* tab = TabButtonOf(name);
        if (pageView && tab) {
            pageView->gameObject().setSiblingIndex(page);
            tab->setSiblingIndex(page);
            List_StyleBtn.emplace_back(tab);
            ++page;
        }
    }
}

// --- presentations ---

void SelectionPanel::GoPanelAll(const std::string& albumName) {
    if (dict_Album)
        for (auto& [name, album] : *dict_Album)
            if (album)
                AlbumHide(*album, SelectionPanelEnum::Main);
    isPanelMainShow = false;
    isPanelAllShow = true;
    if (plat::GameObject* main = panel_Main.get())
        main->setActive(false);
    if (plat::GameObject* all = panel_All.get())
        all->setActive(true);
    // Pages and tabs added this frame need their places before the pager can go to one.
    plat::rebuildLayouts(engine());

    VHScrollRect* pager = panel_All_Scroll_AlbumParent.get();
    if (pager && !List_StyleBtn.empty()) {
        std::shared_ptr<Album>* album = dict_Album ? dict_Album->find(albumName) : nullptr;
        VHScrollRect* page = album && *album ? StripOf(**album, SelectionPanelEnum::All) : nullptr;
        if (page) {
            pager->SlideToPage(page, false);
        } else {
            plat::logWarning("SelectionPanel: no album \"" + albumName +
                             "\"; the pager shows its first page");
            pager->SlideToPageIndex(0, false);
        }
    }
    ShowBanners();
}

void SelectionPanel::ShowBanners() {
    plat::GameObject* strip = contentOf(panel_All_Scroll_Up_View.get());
    GlobalControl* gc = Control();
    if (!strip || !gc || strip->childCount() > 0)
        return;
    for (size_t i = 0; i < 3; ++i) {
        plat::GameObject* banner = gc->Spawn(std::string(ObjectsFullName::scroll_Up_view), strip);
        plat::UiImage* image = banner ? banner->getComponent<plat::UiImage>() : nullptr;
        if (image && imageRes && i < imageRes->Sprite_ScrollUp.size() && imageRes->Sprite_ScrollUp[i])
            image->setSprite(imageRes->Sprite_ScrollUp[i]);
    }
}

void SelectionPanel::GoPanelMain() {
    if (dict_Album)
        for (auto& [name, album] : *dict_Album)
            if (album)
                AlbumHide(*album, SelectionPanelEnum::All);
    isPanelMainShow = true;
    isPanelAllShow = false;
    if (plat::GameObject* main = panel_Main.get())
        main->setActive(true);
    if (plat::GameObject* all = panel_All.get())
        all->setActive(false);
}

// --- tabs and pager jumps ---

void SelectionPanel::SetTabImage(plat::GameObject* button, const std::string& recordName, bool on) const {
    plat::UiImage* image = button ? button->getComponent<plat::UiImage>() : nullptr;
    if (!image)
        return;
    std::shared_ptr<plat::Sprite> sprite = RecordSprite(recordName, on);
    // An album tab whose album brought no sprite (one that came from the server) is drawn as
    // the generic tab with the album's name written on it, so a new album needs no update.
    plat::GameObject* labelObject = button->findChild("text_AlbumName");
    if (labelObject)
        labelObject->setActive(!sprite);
    if (sprite) {
        image->setSprite(std::move(sprite));
    } else if (labelObject) {
        if (!image->setSprite(on ? "SelectionPrefabs/Sprites/tab_Generic_on"
                                 : "SelectionPrefabs/Sprites/tab_Generic_off"))
            plat::logWarning("SelectionPanel: no generic tab image for \"" + recordName + "\"");
        if (plat::Text* label = labelObject->getComponent<plat::Text>()) {
            // The player's own album is no content: its name is in the player's language.
            const std::string name =
                recordName == MyPicturesAlbumName ? Localised("mypictures_text_title") : recordName;
            label->setText(name);
            size_t characters = 0;
            for (unsigned char c : name)
                characters += (c & 0xC0) != 0x80;
            // Up to four characters fit at the tab's size; longer names shrink to the tab.
            label->setFontSize(characters <= 4 ? 34 : std::max(20, static_cast<int>(136 / characters)));
            label->setColor(on ? plat::ColorF{1, 1, 1, 1} : plat::ColorF{0.79f, 0.41f, 0.36f, 1});
        }
    }
    image->setNativeSize();
}

void SelectionPanel::RevertHighlightedTab() {
    if (plat::GameObject* previous = lastClickBtn.get())
        SetTabImage(previous, lastClickBtn_AlbumName, false);
}

void SelectionPanel::StyleHeaderFollowPage(int page) {
    plat::GameObject* header = styleBg.get();
    plat::GameObject* back = btn_Back.get();
    // The back button is what marks a special entry as open; without one there is no header.
    if (!header || !back || !back->activeSelf())
        return;
    // Every page change ends in a tab press, so a swipe away from the entry's album lands here
    // too: a page that no entry leads to has no style, and its header goes.
    const auto& pages = special::targetPages;
    const auto entry = std::find(pages.begin(), pages.end(), page);
    const size_t index = static_cast<size_t>(entry - pages.begin());
    std::shared_ptr<plat::Sprite> sprite =
        entry != pages.end() && imageRes && index < imageRes->Sprite_StyleBg.size()
            ? imageRes->Sprite_StyleBg[index]
            : nullptr;
    plat::UiImage* image = header->getComponent<plat::UiImage>();
    if (!sprite || !image) {
        header->setActive(false);
        return;
    }
    image->setSprite(std::move(sprite));
    header->setActive(true);
}

void SelectionPanel::TabBtnClick(const std::string& albumName, plat::GameObject* button) {
    if (!button)
        return;
    RevertHighlightedTab();
    SetTabImage(button, albumName, true);
    lastClickBtn = button;
    lastClickBtn_AlbumName = albumName;
    std::shared_ptr<Album>* album = dict_Album ? dict_Album->find(albumName) : nullptr;
    VHScrollRect* page = album && *album ? StripOf(**album, SelectionPanelEnum::All) : nullptr;
    if (VHScrollRect* pager = panel_All_Scroll_AlbumParent.get(); pager && page) {
        pager->SlideToPage(page, true);
        StyleHeaderFollowPage(pager->CurrentPage());
    }
    if (GlobalControl* gc = Control())
        gc->cutlastClickBtn_AlbumName = albumName;
}

void SelectionPanel::ScrollViewRoll(int style, std::string AlbumName) {
    if (style < 0 || static_cast<size_t>(style) >= List_StyleBtn.size() || !List_StyleBtn[style]) {
        plat::logWarning("SelectionPanel::ScrollViewRoll: no page " + std::to_string(style) + " (there are " +
                         std::to_string(List_StyleBtn.size()) + "); the pager stays");
        return;
    }
    RevertHighlightedTab();
    plat::GameObject* tab = List_StyleBtn[static_cast<size_t>(style)].get();
    SetTabImage(tab, AlbumName, true);
    lastClickBtn = tab;
    lastClickBtn_AlbumName = AlbumName;
    // The jump presses the page's own tab, which leaves it highlighted with its own image.
    if (VHScrollRect* pager = panel_All_Scroll_AlbumParent.get())
        pager->SlideToPageIndex(style, false);
    if (plat::GameObject* highlighted = lastClickBtn.get())
        if (plat::UiImage* image = highlighted->getComponent<plat::UiImage>())
            image->setNativeSize();
}

void SelectionPanel::BackFromSpecial() {
    if (plat::GameObject* o = btn_Audio.get())
        o->setActive(true);
    if (plat::GameObject* o = btn_Moregame.get())
        o->setActive(false);
    if (plat::GameObject* o = btn_Back.get())
        o->setActive(false);
    if (plat::GameObject* o = styleBg.get())
        o->setActive(false);
    ScrollViewRoll(0, Album::featuredName);
}

// --- album visibility pass ---

void SelectionPanel::AlbumParentScrollDragEvent(SelectionPanelEnum panelEnum) {
    if (!isUpdateAlbumShow || !dict_Album)
        return;
    const bool main = panelEnum == SelectionPanelEnum::Main;
    if (main ? !isPanelMainShow : !isPanelAllShow)
        return;
    VHScrollRect* container = main ? panel_Main_Scroll_AlbumParent.get() : panel_All_Scroll_AlbumParent.get();
    plat::RectTransform* viewport = container ? container->viewport() : nullptr;
    plat::GameObject* content = contentOf(container);
    if (!viewport || !content)
        return;
    const plat::Rectf v = viewport->rect();

    // The rows (or pages) in the order the container lays them out, with their albums; made
    // again only when the albums or the container's children change.
    AlbumViewOrder& order = main ? mainViewOrder_ : allViewOrder_;
    if (order.stale || order.albumCount != dict_Album->size() || order.childCount != content->childCount()) {
        std::unordered_map<plat::GameObject*, std::weak_ptr<Album>> byObject;
        for (auto& [name, album] : *dict_Album) {
            VHScrollRect* strip = album ? StripOf(*album, panelEnum) : nullptr;
            if (plat::GameObject* r =
                    strip ? (main ? strip->gameObject().parent() : &strip->gameObject()) : nullptr)
                byObject.emplace(r, album);
        }
        order.views.clear();
        for (size_t i = 0; i < content->childCount(); ++i)
            if (plat::GameObject* child = content->child(i); child && child->activeSelf())
                if (auto it = byObject.find(child); it != byObject.end())
                    order.views.push_back({plat::Ref<plat::GameObject>(child), it->second});
        order.stale = false;
        order.albumCount = dict_Album->size();
        order.childCount = content->childCount();
    }

    // Where view i's two test points lie along the container's axis, in the viewport: half
    // of each edge in the pager, a fifth in the list (the test the tiles' albums always had).
    struct Edges {
        float e1, e2;
    };
    auto edgesOf = [&](plat::GameObject& r) -> std::optional<Edges> {
        const std::optional<plat::Vec2f> p =
            viewport->screenPointToLocal(plat::RectTransform::worldToScreen(r.transform().position()));
        if (!p)
            return std::nullopt;
        const plat::Rectf own = r.transform().rect();
        if (container->isHorizontal)
            return Edges{(p->x + own.x) / 2, (p->x + own.xMax()) / 2};
        return Edges{(p->y + own.y) / 5, (p->y + own.yMax()) / 5};
    };
    auto onScreen = [&](const Edges& e) {
        return container->isHorizontal ? within(v.x, v.xMax(), e.e1) || within(v.x, v.xMax(), e.e2)
                                       : within(v.y, v.yMax(), e.e1) || within(v.y, v.yMax(), e.e2);
    };
    // Views run left to right (pager) or top to bottom (list): "before" the viewport is left
    // of it or above it, and holds for a first run of them.
    auto before = [&](size_t i) {
        plat::GameObject* r = order.views[i].object.get();
        const std::optional<Edges> e = r ? edgesOf(*r) : std::nullopt;
        if (!e)
            return false;
        return container->isHorizontal ? e->e2 < v.x : e->e1 > v.yMax();
    };
    auto after = [&](size_t i) {
        plat::GameObject* r = order.views[i].object.get();
        const std::optional<Edges> e = r ? edgesOf(*r) : std::nullopt;
        if (!e)
            return false;
        return container->isHorizontal ? e->e1 > v.xMax() : e->e2 < v.y;
    };

    // Only the views about the viewport are tested, and those shown at the last pass, so the
    // pass costs the same whatever the number of albums.
    size_t low = 0, high = order.views.size();
    while (low < high) {
        const size_t mid = low + (high - low) / 2;
        if (before(mid))
            low = mid + 1;
        else
            high = mid;
    }
    constexpr size_t margin = 1;
    size_t first = low > margin ? low - margin : 0, last = low;
    while (last < order.views.size() && !after(last))
        ++last;
    last = std::min(order.views.size(), last + margin + 1);

    std::vector<std::weak_ptr<Album>>& shown = main ? shownMain_ : shownAll_;
    std::vector<std::pair<std::shared_ptr<Album>, plat::GameObject*>> tested;
    for (size_t i = first; i < last; ++i)
        if (std::shared_ptr<Album> album = order.views[i].album.lock())
            tested.emplace_back(std::move(album), order.views[i].object.get());
    for (const std::weak_ptr<Album>& was : shown) {
        std::shared_ptr<Album> album = was.lock();
        if (!album ||
            std::any_of(tested.begin(), tested.end(), [&](const auto& t) { return t.first == album; }))
            continue;
        VHScrollRect* strip = StripOf(*album, panelEnum);
        tested.emplace_back(album,
                            strip ? (main ? strip->gameObject().parent() : &strip->gameObject()) : nullptr);
    }
    shown.clear();
    for (const auto& [album, r] : tested) {
        const std::optional<Edges> e = r ? edgesOf(*r) : std::nullopt;
        if (!e)
            continue;
        if (onScreen(*e)) {
            AlbumShow(*album, panelEnum);
            shown.push_back(album);
        } else {
            AlbumHide(*album, panelEnum);
        }
    }
}

} // namespace Tintora1
