// SelectionPanel: the My pictures page, the album of the pictures the player imported. Its
// tiles are ordinary album tiles (the loader finds their documents in the cache the import
// filled), made from the folders under MyPictures/; over the page sit an add button, a
// progress bar while an import runs, a delete button on each tile and the delete
// confirmation.
#include "gallery/SelectionPanel.h"

#include "app/PanelKit.h"
#include "app/services/GlobalControl.h"
#include "content/Album.h"
#include "content/ContentAddress.h"
#include "gallery/AlbumTiles.h"
#include "gallery/ImagePicker.h"
#include "gallery/ImportPicture.h"
#include "gallery/TextureItem.h"
#include "import/PhotoImport.h"
#include "platform/android.h"
#include "platform/log.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace Tintora1 {

namespace {

// The All grid's tile layout (as the catalogue parser places tiles), top-left anchored.
constexpr float tileSize = 500, tileStride = 520, tileFirst = 280;

plat::GameObject* box(plat::GameObject* parent, const char* name, plat::Vec2f anchor, plat::Vec2f position,
                      plat::Vec2f size, plat::ColorF colour) {
    plat::GameObject* object = parent->engine().createObject(name, parent);
    plat::RectTransform& rect = object->transform();
    rect.setAnchorMin(anchor);
    rect.setAnchorMax(anchor);
    rect.setAnchoredPosition(position);
    rect.setSize(size);
    auto* image = object->addComponent<plat::UiImage>();
    image->setColor(colour);
    return object;
}

plat::Text* label(plat::GameObject* parent, const char* name, int fontSize, plat::ColorF colour) {
    plat::GameObject* object = parent->engine().createObject(name, parent);
    plat::RectTransform& rect = object->transform();
    rect.setAnchorMin({0, 0});
    rect.setAnchorMax({1, 1});
    rect.setSizeDelta({-32, 0});
    auto* text = object->addComponent<plat::Text>();
    text->setFontSize(fontSize);
    text->setAlignment(plat::TextAnchor::MiddleCenter);
    text->setWrap(true);
    text->setColor(colour);
    text->setRaycastTarget(false);
    return text;
}

plat::Button& button(plat::GameObject* object) {
    auto* b = object->addComponent<plat::Button>();
    b->setTargetGraphic(object->getComponent<plat::UiImage>());
    return *b;
}

constexpr int noteFrames = 180;                        // three seconds at 60 frames a second
constexpr plat::ColorF accent{0.31f, 0.64f, 0.54f, 1}; // the jade of the photo album
constexpr plat::ColorF white{1, 1, 1, 1};

} // namespace

std::string SelectionPanel::Localised(const std::string& key) const {
    GlobalControl* gc = Control();
    std::string text = gc && gc->localizationManager ? gc->GetLocalizationContent(key) : std::string();
    return text.empty() ? key : text;
}

Album* SelectionPanel::MyPicturesAlbum() const {
    if (!dict_Album)
        return nullptr;
    std::shared_ptr<Album>* album = dict_Album->find(MyPicturesAlbumName);
    return album ? album->get() : nullptr;
}

void SelectionPanel::ShowRowName(plat::GameObject& nameImage, const std::string& albumName) const {
    // The player's own album has no name image: its name is written, in the player's language.
    const bool mine = albumName == MyPicturesAlbumName;
    nameImage.getComponent<plat::UiImage>()->setColor({1, 1, 1, mine ? 0.0f : 1.0f});
    plat::GameObject* written = nameImage.findChild("text_AlbumName");
    if (!written && mine) {
        plat::Text* text = label(&nameImage, "text_AlbumName", 44, {0.31f, 0.64f, 0.54f, 1});
        // One line, reaching right past the name image's own width (the row is empty there).
        text->gameObject().transform().setSizeDelta({300, 0});
        text->gameObject().transform().setAnchoredPosition({150, 0});
        text->setWrap(false);
        text->setAlignment(plat::TextAnchor::MiddleLeft);
        text->setText(Localised("mypictures_text_title"));
        written = &text->gameObject();
    }
    if (written)
        written->setActive(mine);
}

void SelectionPanel::AddMyPicturesAlbum() {
    if (dict_Album && !dict_Album->contains(MyPicturesAlbumName))
        dict_Album->insert(MyPicturesAlbumName,
                           std::make_shared<Album>(AlbumCategory::Normal, MyPicturesAlbumName,
                                                   std::string(ContentAddress::importedFolderName)));
}

void SelectionPanel::LoadMyPictures() {
    GlobalControl* gc = Control();
    Album* album = MyPicturesAlbum();
    if (!gc || !album)
        return;
    // Newest first; a picture imported while the gallery runs goes in front ("isNew").
    nlohmann::json entries = nlohmann::json::array();
    const bool first = album->Dict_TextureItem.empty();
    std::vector<std::string> names = ImportedPictureNames();
    if (!first)
        std::reverse(names.begin(), names.end());
    for (const std::string& name : names)
        if (!album->Dict_TextureItem.contains(name))
            entries.push_back({{"name", name}, {"isLock", false}, {"isNew", !first}, {"isLoad", false}});
    // Placing moves the tiles already shown: they are let go and come back at their new places.
    if (!entries.empty() && !first) {
        AlbumHide(*album, SelectionPanelEnum::Main);
        AlbumHide(*album, SelectionPanelEnum::All);
    }
    gc->ParseImagesData(nlohmann::json{{"TextureItems", entries}}.dump(), album);
    BuildMyPicturesControls();
}

void SelectionPanel::BuildMyPicturesControls() {
    Album* album = MyPicturesAlbum();
    plat::ScrollRect* page = album ? album->All_Scroll_AlbumChildren.get() : nullptr;
    plat::RectTransform* content = page ? page->content() : nullptr;
    if (!page || !content)
        return;
    // The add button and the progress bar stay put at the page's foot while the tiles scroll.
    if (!myPictures_Add.get()) {
        plat::GameObject* add =
            box(&page->gameObject(), "btn_MyPicturesAdd", {0.5f, 0}, {0, 140}, {640, 130}, accent);
        label(add, "text_MyPicturesAdd", 44, white)->setText(Localised("mypictures_text_add"));
        BindClick(button(add), *this, &SelectionPanel::MyPicturesAddClick);
        myPictures_Add = plat::Ref<plat::GameObject>(add);

        plat::GameObject* bar = box(&page->gameObject(), "panel_MyPicturesProgress", {0.5f, 0}, {0, 300},
                                    {900, 120}, {0.15f, 0.15f, 0.15f, 0.85f});
        plat::GameObject* fill =
            box(bar, "img_MyPicturesProgressFill", {0, 0.5f}, {0, 0}, {900, 120}, accent);
        fill->transform().setPivot({0, 0.5f});
        auto* fillImage = fill->getComponent<plat::UiImage>();
        fillImage->setType(plat::ImageType::Filled);
        fillImage->setFillMethod(plat::FillMethod::Horizontal);
        fillImage->setFillAmount(0);
        myPictures_ProgressFill = plat::Ref<plat::UiImage>(fillImage);
        myPictures_ProgressText = plat::Ref<plat::Text>(label(bar, "text_MyPicturesProgress", 40, white));
        bar->setActive(false);
        myPictures_Progress = plat::Ref<plat::GameObject>(bar);

        // When there is nothing yet, the page says how pictures get here.
        plat::GameObject* hint =
            content->gameObject().engine().createObject("text_MyPicturesEmpty", &content->gameObject());
        plat::RectTransform& hintRect = hint->transform();
        hintRect.setAnchorMin({0.5f, 1});
        hintRect.setAnchorMax({0.5f, 1});
        hintRect.setAnchoredPosition({0, -300});
        hintRect.setSize({900, 400});
        auto* hintText = hint->addComponent<plat::Text>();
        hintText->setFontSize(44);
        hintText->setAlignment(plat::TextAnchor::MiddleCenter);
        hintText->setWrap(true);
        hintText->setColor({0.45f, 0.42f, 0.40f, 1});
        hintText->setRaycastTarget(false);
        hintText->setText(Localised(plat::androidBridge().available() ? "mypictures_text_empty"
                                                                      : "mypictures_text_empty_desktop"));
        myPictures_Empty = plat::Ref<plat::GameObject>(hint);
    }
    if (plat::GameObject* hint = myPictures_Empty.get())
        hint->setActive(album->List_TextureInfoName.empty());

    // One delete button at the top right corner of each tile, in the content so it scrolls along.
    for (auto& [name, object] : myPictures_Delete)
        if (plat::GameObject* o = object.get())
            o->engine().destroy(o);
    myPictures_Delete.clear();
    for (size_t i = 0; i < album->List_TextureInfoName.size(); ++i) {
        const std::string name = album->List_TextureInfoName[i];
        const float x = (i % 2) * tileStride + tileFirst + tileSize / 2 - 50;
        const float y = -float(i / 2) * tileStride - tileFirst + tileSize / 2 - 50;
        plat::GameObject* del = box(&content->gameObject(), "btn_MyPicturesDelete", {0, 1}, {x, y}, {84, 84},
                                    {0.85f, 0.33f, 0.31f, 1});
        label(del, "text_MyPicturesDelete", 48, white)->setText("×");
        BindClick(button(del), *this, [name](SelectionPanel& panel) { panel.MyPicturesDeleteClick(name); });
        myPictures_Delete.emplace_back(name, plat::Ref<plat::GameObject>(del));
    }
    // The page scrolls past the add button's band.
    const size_t n = album->List_TextureInfoName.size();
    content->setSizeWithCurrentAnchors(plat::Axis::Vertical, float((n + 1) / 2) * tileStride + 480);
}

plat::GameObject* SelectionPanel::MyPicturesDeleteButton(const std::string& name) const {
    for (const auto& [n, object] : myPictures_Delete)
        if (n == name)
            return object.get();
    return nullptr;
}

void SelectionPanel::MyPicturesAddClick() {
    GlobalControl* gc = Control();
    if (!gc || CurrentImport().running)
        return;
    if (!plat::androidBridge().available()) {
        // The desktop has no file dialog: files come by drop or --import. The note shows in
        // the progress bar's place for a few seconds.
        myPictures_Note = "mypictures_text_drop";
        myPictures_NoteFrames = noteFrames;
        return;
    }
    PickImageToImport(*gc);
}

void SelectionPanel::MyPicturesDeleteClick(const std::string& name) {
    myPictures_Deleting = name;
    plat::GameObject* confirm = myPictures_Confirm.get();
    if (!confirm) {
        plat::GameObject& root = gameObject();
        confirm = root.engine().createObject("panel_MyPicturesConfirm", &root);
        plat::RectTransform& rect = confirm->transform();
        rect.setAnchorMin({0, 0});
        rect.setAnchorMax({1, 1});
        rect.setSizeDelta({0, 0});
        confirm->addComponent<plat::UiImage>()->setColor({0, 0, 0, 0.55f}); // takes the taps around the box
        plat::GameObject* dialog = box(confirm, "img_Dialog", {0.5f, 0.5f}, {0, 0}, {860, 520}, white);
        plat::Text* question = label(dialog, "text_Question", 46, {0.2f, 0.2f, 0.2f, 1});
        question->gameObject().transform().setAnchorMin({0, 0.4f});
        question->setText(Localised("mypictures_text_deletequestion"));
        plat::GameObject* yes =
            box(dialog, "btn_Delete", {0.5f, 0}, {190, 100}, {340, 120}, {0.85f, 0.33f, 0.31f, 1});
        label(yes, "text_Delete", 44, white)->setText(Localised("mypictures_text_delete"));
        BindClick(button(yes), *this, &SelectionPanel::MyPicturesDeleteConfirm);
        plat::GameObject* no =
            box(dialog, "btn_Cancel", {0.5f, 0}, {-190, 100}, {340, 120}, {0.75f, 0.75f, 0.75f, 1});
        label(no, "text_Cancel", 44, white)->setText(Localised("mypictures_text_cancel"));
        BindClick(button(no), *this, &SelectionPanel::MyPicturesDeleteCancel);
        myPictures_Confirm = plat::Ref<plat::GameObject>(confirm);
    }
    confirm->setActive(true);
    confirm->setAsLastSibling();
}

void SelectionPanel::MyPicturesDeleteCancel() {
    myPictures_Deleting.clear();
    if (plat::GameObject* confirm = myPictures_Confirm.get())
        confirm->setActive(false);
}

void SelectionPanel::MyPicturesDeleteConfirm() {
    const std::string name = myPictures_Deleting;
    MyPicturesDeleteCancel();
    GlobalControl* gc = Control();
    Album* album = MyPicturesAlbum();
    if (!gc || !album || name.empty())
        return;
    DeleteImportedPicture(*gc, name);
    if (std::shared_ptr<TextureItem>* item = album->Dict_TextureItem.find(name)) {
        if (*item) {
            (*item)->TextureItemHide(SelectionPanelEnum::Main);
            (*item)->TextureItemHide(SelectionPanelEnum::All);
        }
        album->Dict_TextureItem.erase(name);
    }
    std::erase(album->List_TextureInfoName, name);
    // Every tile after it moves up a place.
    AlbumHide(*album, SelectionPanelEnum::Main);
    AlbumHide(*album, SelectionPanelEnum::All);
    gc->ParseImagesData(R"({"TextureItems": []})", album);
    BuildMyPicturesControls();
    plat::logInfo("SelectionPanel: deleted the imported picture " + name);
}

bool SelectionPanel::IsMyPicturesConfirmShowing() const {
    plat::GameObject* confirm = myPictures_Confirm.get();
    return confirm && confirm->activeSelf();
}

void SelectionPanel::UpdateMyPictures() {
    const ImportStatus status = CurrentImport();
    // An import that starts while the gallery shows (a dropped file, the picker) is shown on
    // its page.
    if (status.running && !myPictures_Running && IsOnTop())
        GoPanelAll(MyPicturesAlbumName);
    myPictures_Running = status.running;
    // A file that could not be made into a picture says so where the bar was.
    if (status.failed != myPictures_Failed) {
        if (myPictures_Failed != ~uint64_t{0}) {
            myPictures_Note = "mypictures_text_failed";
            myPictures_NoteFrames = noteFrames;
        }
        myPictures_Failed = status.failed;
    }
    if (myPictures_NoteFrames > 0)
        --myPictures_NoteFrames;
    if (status.running)
        myPictures_NoteFrames = 0;
    if (plat::GameObject* bar = myPictures_Progress.get()) {
        bar->setActive(status.running || myPictures_NoteFrames > 0);
        if (!status.running && myPictures_NoteFrames > 0) {
            if (plat::UiImage* fill = myPictures_ProgressFill.get())
                fill->setFillAmount(0);
            if (plat::Text* text = myPictures_ProgressText.get())
                text->setText(Localised(myPictures_Note));
        }
        if (status.running) {
            if (plat::UiImage* fill = myPictures_ProgressFill.get())
                fill->setFillAmount(status.percent / 100.0f);
            if (plat::Text* text = myPictures_ProgressText.get())
                text->setText(
                    Localised(std::string("mypictures_stage_") + imp::stageName(imp::Stage(status.stage))) +
                    "  " + std::to_string(status.percent) + "%");
        }
    }
    if (plat::GameObject* add = myPictures_Add.get())
        add->setActive(!status.running);
    // Tiles come and go with the scrolling; the delete buttons stay drawn over them.
    for (auto& [name, object] : myPictures_Delete)
        if (plat::GameObject* o = object.get())
            o->setAsLastSibling();
    if (status.finished != myPictures_Seen) {
        myPictures_Seen = status.finished;
        if (MyPicturesAlbum() && tilesAllowed_)
            LoadMyPictures();
    }
}

} // namespace Tintora1
