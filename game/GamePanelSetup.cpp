// GamePanel: board set-up — the drawing layers, buffers, restored progress, number
// labels and palette of the selected picture.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "app/ColorBlindHelp.h"
#include "app/LoadingItem.h"
#include "app/MeshHolders.h"
#include "app/PanelKit.h"
#include "app/PoolManager.h"
#include "app/services/GlobalControl.h"
#include "game/GamePanel.h"
#include "game/GamePanelControl.h"
#include "model/TextureInfo.h"
#include "platform/log.h"
#include "progress/HistoricalObject.h"

namespace Tintora1 {

namespace {

constexpr plat::ColorF opaqueWhite{1, 1, 1, 1};

void hideLoading(GlobalControl* gc) {
    if (!gc)
        return;
    if (LoadingItem* loading = gc->GetLoadingItem())
        loading->HideLoading();
}

// A label's number stays readable on its own colour: dark text on light colours.
plat::ColorF labelColorOn(plat::Color32 c) {
    const float luminance = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
    return luminance > 150 ? plat::ColorF{0.1f, 0.1f, 0.1f, 1} : plat::ColorF{1, 1, 1, 1};
}

int numberShownBy(plat::GameObject* button) {
    plat::GameObject* label = button ? button->findChild("text_ColorId") : nullptr;
    plat::Text* text = label ? label->getComponent<plat::Text>() : nullptr;
    int value = 0;
    if (text)
        std::from_chars(text->text().data(), text->text().data() + text->text().size(), value);
    return value;
}

} // namespace

void GamePanel::InitColoringBoard() {
    plat::GameObject* board = coloringBoard.get();
    if (!board)
        return;
    plat::MeshFilter* holder = board->addComponent<plat::MeshFilter>();
    holder->mesh().clear();
    // Local corners do not depend on where the board sits, so no detour through the
    // world position is needed: bottom-left, top-left, top-right, bottom-right.
    const std::array<plat::Vec2f, 4> corners = board->transform().localCorners();
    std::vector<plat::Vec2f> positions(corners.begin(), corners.end());
    std::vector<plat::Vec2f> uvs{{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    std::vector<int> triangles{0, 1, 2, 0, 2, 3};
    for (const plat::Vec2f& p : positions)
        holder->mesh().positions.push_back(p);
    holder->mesh().colors.assign(4, plat::Color32{255, 255, 255, 0});
    holder->mesh().indices.assign(triangles.begin(), triangles.end());
    MeshCollider* collider = board->getComponent<MeshCollider>();
    if (!collider)
        collider = board->addComponent<MeshCollider>();
    collider->SetMesh(std::move(positions), std::move(uvs), std::move(triangles));
}

float GamePanel::SamplingStepFor(const TextureInfo& info) {
    // Pure-vector shapes are the picture itself and must stay smooth at the largest zoom.
    return info.IsPureVector ? 0.1f : 1.0f;
}

void GamePanel::JoinDrawingWorker() {
    if (drawingWorker_.joinable())
        drawingWorker_.join();
}

plat::Routine GamePanel::TessellateOnWorker(std::string svg, float step, std::shared_ptr<DrawingJob> job) {
    JoinDrawingWorker();
    drawingWorker_ = std::jthread([job, svg = std::move(svg), step] {
        job->geometry = TextureInfo::TessellateSvgText(svg, step, job->why);
        job->done.store(true, std::memory_order_release);
    });
    while (!job->done.load(std::memory_order_acquire))
        co_await plat::nextFrame();
    JoinDrawingWorker();
}

void GamePanel::AbandonSetUp(const std::string& reason) {
    GlobalControl* gc = Control();
    hideLoading(gc);
    plat::logError("GamePanel: cannot set up " +
                   (currentTextureInfo ? "picture " + currentTextureInfo->Name : std::string("the board")) +
                   ": " + reason + "; leaving the colouring screen");
    boardReady_ = false;
    if (gc && gc->uIManager && gc->uIManager->TopPanel() == this)
        gc->PopPanel();
    else
        RecyclingResources();
}

plat::Routine GamePanel::InitGame() {
    boardReady_ = false;
    // The colouring layer holds nothing yet: the frames of the set-up neither draw nor upload
    // it (the drawing layers show it again).
    if (rawImg_Coloring)
        rawImg_Coloring->gameObject().setActive(false);
    co_await plat::endOfFrame();

    GlobalControl* gc = Control();
    if (!gc) {
        plat::logError("GamePanel: no global control; the board stays empty");
        co_return;
    }
    if (plat::GameObject* board = coloringBoard.get()) {
        board->transform().setLocalScale({1, 1});
        board->transform().setAnchoredPosition({0, 0});
    }
    selectedColorId = 0;
    selectedColor = {0, 0, 0, 0};
    if (text_RemaingPart)
        text_RemaingPart->setText("0");
    if (plat::GameObject* overlayBoard = gamePanelCanvas_GamePanel_ColoringBoard.get())
        overlayBoard->setActive(true);

    currentTextureInfo = gc->GetSelectedTextureInfo();
    currentHistoricalObject = gc->GetSelectedHistoricalObject();
    if (!currentTextureInfo) {
        AbandonSetUp("no picture is selected");
        co_return;
    }
    if (!currentHistoricalObject) {
        AbandonSetUp("the picture has no saved-progress record");
        co_return;
    }
    completeTexture = gc->CompleteTexture;
    if (rawImg_CompleteImg)
        rawImg_CompleteImg->setTexture(completeTexture);
    TextureInfo& info = *currentTextureInfo;
    if (info.PartsList.empty()) {
        AbandonSetUp("it has no regions");
        co_return;
    }
    if (!info.IsPureVector) {
        // The buffers go whole into the 1024 x 1024 textures.
        if (info.TexWidth != BoardSize || info.TexHeight != BoardSize) {
            AbandonSetUp("its raster size is " + std::to_string(info.TexWidth) + " x " +
                         std::to_string(info.TexHeight) + ", the board shows only 1024 x 1024");
            co_return;
        }
        if (!info.ParseParts()) {
            AbandonSetUp("a region's pixel mask is broken");
            co_return;
        }
    }
    const int32_t prompts = currentHistoricalObject->NumberOfPrompts;
    if (text_NumberOfPrompts)
        text_NumberOfPrompts->setText(prompts < 1 ? "+" : std::to_string(prompts));

    // A picture of thousands of regions spends tens of milliseconds on each step below: the
    // steps get frames of their own, with the loading indicator up, so that no frame of the
    // set-up stalls the screen, and its meshes are filled only at the end, so that those
    // frames do not draw the half-made board (a frame of 20,000 shapes costs as much as a
    // step). Small pictures keep doing it all at once, in the frame after the tap's.
    const bool large = info.PartsList.size() >= SpreadSetUpRegions;
    if (large)
        co_await plat::endOfFrame();
    const bool bound =
        info.IsPureVector ? info.List_PureVectorGeometrys.has_value() : info.SVGGeometry.has_value();
    if (!bound && info.SVGStr && !info.SVGStr->empty() && (large || info.SVGStr->size() >= WorkerSvgBytes)) {
        // A drawing at the limits takes a second or more to read and tessellate: that goes
        // to a worker while frames go on (the loading indicator turning), and the shapes
        // are bound here when it is done.
        auto job = std::make_shared<DrawingJob>();
        co_await TessellateOnWorker(*info.SVGStr, SamplingStepFor(info), job);
        if (!job->geometry) {
            AbandonSetUp(job->why);
            co_return;
        }
        std::string why;
        if (!info.BindTessellated(*job->geometry, why)) {
            AbandonSetUp(why);
            co_return;
        }
        co_await plat::nextFrame();
    }
    bool waitForMeshes = false;
    if (!BuildDrawingLayers(waitForMeshes))
        co_return;
    if (waitForMeshes) {
        co_await plat::nextFrame();
        if (large) {
            for (auto& holder : list_meshFilter)
                if (plat::MeshFilter* filter = holder.get())
                    filter->mesh().clear();
        } else {
            RefillAllGroups();
        }
    }

    if (info.IsPureVector) {
        if (!DecodeRecolorMap())
            co_return;
    } else {
        const size_t bytes = static_cast<size_t>(info.TexWidth) * static_cast<size_t>(info.TexHeight) * 4;
        ClearBuffer(pixels_Coloring, bytes, coloringBlank_);
        ClearBuffer(pixels_Prompt, bytes, promptBlank_);
    }

    RestoreProgress();
    if (large)
        co_await plat::nextFrame();
    // Selecting the first colour composes and uploads a raster board anyway; only a finished
    // picture, which has no colour left to select, needs it done here.
    ShowProgress();
    BuildLabelsAndPalette();
    if (large)
        co_await plat::nextFrame();
    if (info.IsPureVector || listBtn_color.empty())
        ShowBoard();
    hideLoading(gc);
    boardReady_ = true;
    JumpColorBtnClick(0);
    if (lineArtPending_)
        co_await TessellateLineArt();
}

void GamePanel::FillLineArtMesh() {
    const TextureInfo& info = *currentTextureInfo;
    if (!meshFilter_LineDraft || !info.SVGGeometry)
        return;
    const float divisor = info.SVGWidth == 0 ? 1.0f : static_cast<float>(info.SVGWidth) / BoardSize;
    plat::fillSvgMesh(meshFilter_LineDraft->mesh(), *info.SVGGeometry, divisor);
}

plat::Routine GamePanel::TessellateLineArt() {
    // The board is playable meanwhile, with the lines from the line drawing; the meshes take
    // over (when zoomed in) from the frame they are bound. A drawing that cannot be read
    // leaves the line drawing in charge at every zoom.
    std::shared_ptr<TextureInfo> picture = currentTextureInfo;
    auto job = std::make_shared<DrawingJob>();
    co_await TessellateOnWorker(*picture->SVGStr, SamplingStepFor(*picture), job);
    if (currentTextureInfo != picture || !lineArtPending_)
        co_return; // the screen has moved on
    lineArtPending_ = false;
    std::string why = job->why;
    if (!job->geometry || !picture->BindTessellated(*job->geometry, why)) {
        plat::logWarning("GamePanel: the line art of " + picture->Name + " cannot be drawn (" + why +
                         "); the line drawing shows the lines at every zoom");
        co_return;
    }
    FillLineArtMesh();
    meshLineArt_ = true;
    // Hidden while the texture holds the lines; the next frame's check hands over when zoomed in.
    for (auto& holder : list_meshFilter)
        if (holder)
            holder->gameObject().setActive(!linesInTexture_);
}

bool GamePanel::BuildDrawingLayers(bool& waitForMeshes) {
    TextureInfo& info = *currentTextureInfo;
    GlobalControl* gc = Control();
    auto show = [](auto& ref, bool on) {
        if (auto* c = ref.get())
            c->gameObject().setActive(on);
    };
    // A raster board composes its layers into the colouring texture where it can: the
    // board's plain colour under the colours (an opaque texture, drawn without blending) and
    // the line drawing over them (one full-board blend less per frame).
    boardUnder_.reset();
    lineArt_.reset();
    linesInTexture_ = false;
    lineArtPending_ = false;
    meshLineArt_ = !info.IsPureVector && info.SVGStr && !info.SVGStr->empty();
    std::shared_ptr<plat::Texture> lineDraft;
    std::shared_ptr<plat::Texture> folded;
    if (!info.IsPureVector) {
        const plat::GameObject* board = coloringBoard.get();
        const plat::UiImage* image = board ? board->getComponent<plat::UiImage>() : nullptr;
        if (image && image->enabled() && !image->sprite() && boardImageColor_.a >= 0.999f)
            boardUnder_ = plat::toColor32(boardImageColor_);
        lineDraft = gc ? gc->GetSelectedLineDarft() : nullptr;
        // Both line-art images show the same drawing, the second over the first at its own
        // alpha: folded into one, it is composed (or drawn) once.
        std::array<uint8_t, 256> alphas{};
        if (lineDraft && rawImg_LineDraft && rawImg_LineDraft1 && FoldedLineAlphas(alphas)) {
            if (boardUnder_ && lineDraft->format() == plat::TextureFormat::RGBA32 &&
                lineDraft->width() == BoardSize && lineDraft->height() == BoardSize) {
                lineArt_ = lineDraft;
                lineAlphas_ = alphas;
            } else {
                folded = FoldLineArt(*lineDraft, alphas);
            }
        }
    }
    if (!info.SVGStr || info.SVGStr->empty()) {
        if (info.IsPureVector) {
            AbandonSetUp("the pure-vector picture has no SVG drawing");
            return false;
        }
        if (!lineDraft)
            plat::logWarning("GamePanel: picture " + info.Name + " has no line drawing");
        // An image without a texture would draw a blank sheet over the colouring layer.
        show(rawImg_LineDraft, lineDraft != nullptr && !lineArt_);
        show(rawImg_LineDraft1, lineDraft != nullptr && !lineArt_ && !folded);
        show(rawImg_Coloring, true);
        show(rawImg_Prompt, true);
        for (auto& holder : list_meshFilter)
            show(holder, false);
        // A composed line drawing keeps its images for the save's capture, which draws the
        // layers one by one.
        if (rawImg_LineDraft)
            rawImg_LineDraft->setTexture(folded ? folded : lineDraft);
        if (rawImg_LineDraft1)
            rawImg_LineDraft1->setTexture(lineDraft);
        return true;
    }

    show(rawImg_LineDraft, false);
    show(rawImg_LineDraft1, false);
    if (rawImg_LineDraft)
        rawImg_LineDraft->setTexture(lineArt_);
    if (rawImg_LineDraft1)
        rawImg_LineDraft1->setTexture(lineArt_);
    show(rawImg_Coloring, !info.IsPureVector);
    show(rawImg_Prompt, !info.IsPureVector);
    for (auto& holder : list_meshFilter)
        show(holder, true);

    if (!info.IsPureVector && lineArt_ && !info.SVGGeometry) {
        // The line drawing in the colouring texture shows the lines until the board is zoomed
        // in past its resolution: the traced line art is tessellated once the board is
        // playable (TessellateLineArt), not on the way to it.
        meshLineArt_ = false;
        lineArtPending_ = true;
        for (auto& holder : list_meshFilter)
            show(holder, false);
        return true;
    }
    std::string why;
    if (!info.BindSvgGeometry(SamplingStepFor(info), why)) {
        AbandonSetUp(why);
        return false;
    }

    if (!info.IsPureVector) {
        FillLineArtMesh();
        return true;
    }

    for (Part& part : info.PartsList)
        if (!part.isColored && part.Geom)
            part.Geom->color = opaqueWhite;

    const size_t groups = info.List_PureVectorGeometrys->size();
    plat::MeshFilter* first = meshFilter_LineDraft.get();
    if (first && list_meshFilter.size() != groups &&
        !AddMeshHolders(engine(), *first, groups, list_meshFilter)) {
        AbandonSetUp("a mesh holder cannot be copied");
        return false;
    }
    waitForMeshes = true;
    return true;
}

bool GamePanel::FoldedLineAlphas(std::array<uint8_t, 256>& alphas) const {
    // Drawing a texel of alpha a at tint alphas t1, then t2 leaves the colour c at
    // a1 + a2 - a1 * a2 (a1 = a * t1, a2 = a * t2) over what lay beneath, since both draws
    // carry the same colour. Only plain white tints keep that colour, and the first image
    // must draw the folded texture untinted.
    const plat::ColorF t1 = rawImg_LineDraft->color(), t2 = rawImg_LineDraft1->color();
    auto white = [](const plat::ColorF& c) { return c.r >= 0.999f && c.g >= 0.999f && c.b >= 0.999f; };
    if (!white(t1) || !white(t2) || t1.a < 0.999f)
        return false;
    // The GPU turns the tint into a byte first.
    const float second = static_cast<float>(plat::toByte(t2.a)) / 255.0f;
    for (int a = 0; a < 256; ++a) {
        const float a1 = static_cast<float>(a) / 255.0f, a2 = a1 * second;
        alphas[static_cast<size_t>(a)] = static_cast<uint8_t>(std::lround((a1 + a2 - a1 * a2) * 255.0f));
    }
    return true;
}

std::shared_ptr<plat::Texture> GamePanel::FoldLineArt(const plat::Texture& lineDraft,
                                                      const std::array<uint8_t, 256>& alphas) {
    if (lineDraft.format() != plat::TextureFormat::RGBA32)
        return nullptr;
    // A copy of the drawing with the folded alphas (colour bytes kept).
    std::span<const uint8_t> from = lineDraft.data();
    auto texture = plat::Texture::fromImage(plat::Image{lineDraft.width(), lineDraft.height(), 4,
                                                        std::vector<uint8_t>(from.begin(), from.end())});
    if (!texture)
        return nullptr;
    std::span<uint8_t> to = texture->data();
    for (size_t alpha = 3; alpha < to.size(); alpha += 4)
        to[alpha] = alphas[to[alpha]];
    texture->setBilinear(lineDraft.bilinear());
    texture->apply();
    return texture;
}

void GamePanel::ClearBuffer(std::vector<uint8_t>& buffer, size_t bytes, bool& blank) {
    if (!blank || buffer.size() != bytes)
        buffer.assign(bytes, 0);
    blank = true;
}

bool GamePanel::DecodeRecolorMap() {
    TextureInfo& info = *currentTextureInfo;
    if (!info.RecolorPng || info.RecolorPng->empty()) {
        AbandonSetUp("it has no recolour map");
        return false;
    }
    std::shared_ptr<plat::Texture> map =
        plat::Texture::fromPng(*info.RecolorPng, "recolour map of " + info.Name);
    if (!map) {
        AbandonSetUp("its recolour map is not a readable PNG");
        return false;
    }
    if (map->width() != BoardSize || map->height() != BoardSize) {
        AbandonSetUp("its recolour map is " + std::to_string(map->width()) + " x " +
                     std::to_string(map->height()) + ", not 1024 x 1024");
        return false;
    }
    pixels_RecolorPng = map->getPixels();
    return true;
}

void GamePanel::RestoreProgress() {
    TextureInfo& info = *currentTextureInfo;
    coloredPartCount = 0;
    std::vector<int32_t>& history = currentHistoricalObject->List_HistoricalColoring;
    if (history.empty())
        return;
    // One pass, looked up by id: a record of 20,000 regions is restored in linear time. An id
    // the picture does not have, or one listed twice (a damaged record), is dropped, so the
    // progress can never pass 100 %.
    std::unordered_map<int32_t, Part*> byId;
    byId.reserve(info.PartsList.size());
    for (Part& part : info.PartsList)
        byId.emplace(part.PartId, &part);
    std::unordered_set<int32_t> seen;
    seen.reserve(history.size());
    std::vector<int32_t> kept;
    kept.reserve(history.size());
    size_t unknown = 0, repeated = 0;
    for (int32_t id : history) {
        if (!byId.contains(id))
            ++unknown;
        else if (!seen.insert(id).second)
            ++repeated;
        else
            kept.push_back(id);
    }
    if (unknown > 0)
        plat::logWarning("历史记录与当前textureinfo存在不匹配");
    if (unknown > 0 || repeated > 0)
        plat::logWarning("GamePanel: the record of " + info.Name + " lists " + std::to_string(unknown) +
                         " unknown and " + std::to_string(repeated) + " repeated regions; dropped");
    history = std::move(kept);
    for (int32_t id : history) {
        Part& part = *byId.at(id);
        if (info.IsPureVector) {
            if (part.Geom)
                part.Geom->color = plat::toColorF(part.PartColor);
        } else if (part.PixelsVectors) {
            PaintPart(part, pixels_Coloring, info.TexWidth, info.TexHeight, part.PartColor);
            coloringBlank_ = false;
        }
        part.isColored = true;
        ++coloredPartCount;
    }
}

void GamePanel::ShowBoard() {
    if (IsPureVector()) {
        RefillAllGroups();
        return;
    }
    // The prompt upload composes the colouring texture too (the highlight is drawn through it).
    UploadPrompt();
}

void GamePanel::BuildLabelsAndPalette() {
    TextureInfo& info = *currentTextureInfo;
    GlobalControl* gc = Control();
    dict_DigitalPart.clear();
    dict_NumberText.clear();
    regionMasks_.clear();
    listBtn_color.clear();
    dict_colorBtn.clear();
    plat::GameObject* overlayBoard = gamePanelCanvas_GamePanel_ColoringBoard.get();
    plat::GameObject* labels = overlayBoard ? overlayBoard->findChild("container_text_Digital") : nullptr;
    if (!labels)
        plat::logError("GamePanel: the overlay board has no container_text_Digital");
    std::vector<plat::GameObject*> buttons;
    const bool colorBlindHelp = IsColorBlindHelpOn();

    // Every label in one go: one walk of the label pool instead of one per region.
    std::vector<plat::GameObject*> spawned;
    if (gc && gc->poolManager && labels) {
        const size_t uncoloured = static_cast<size_t>(std::count_if(
            info.PartsList.begin(), info.PartsList.end(), [](const Part& p) { return !p.isColored; }));
        spawned = gc->poolManager->SpawnMany(TextDigitalTemplate, labels, uncoloured);
    }
    size_t nextLabel = 0;
    for (Part& part : info.PartsList) {
        if (part.isColored)
            continue;
        plat::GameObject* label = nextLabel < spawned.size() ? spawned[nextLabel++] : nullptr;
        if (label) {
            dict_NumberText[&part] = label;
            const float side = part.MaxR < 4 ? 200.0f : 100.0f;
            if (plat::Text* text = label->getComponent<plat::Text>()) {
                text->setText(std::to_string(part.ColorId));
                text->setFontSize(static_cast<int>(side * 0.6f));
            }
            // A pooled label may come back from a highlighted region of the last picture.
            StyleLabel(part);
            plat::RectTransform& t = label->transform();
            t.setSizeDelta({side, side});
            const float scale = static_cast<float>(part.MaxR) / 100.0f;
            t.setLocalScale({scale, scale});
            t.setAnchoredPosition(
                info.IsPureVector ? plat::Vec2f{static_cast<float>(part.CenterPoint.x),
                                                static_cast<float>(plat::Board::flipY(part.CenterPoint.y))}
                                  : plat::Vec2f{static_cast<float>(part.CenterPoint.x),
                                                static_cast<float>(part.CenterPoint.y)});
        }

        if (!dict_DigitalPart.contains(part.ColorId)) {
            plat::GameObject* button =
                gc && container_btn_Color ? gc->Spawn(BtnColorTemplate, container_btn_Color.get()) : nullptr;
            if (button) {
                const int32_t colorId = part.ColorId;
                const plat::Color32 color = part.PartColor;
                const plat::Ref<plat::GameObject> buttonRef(button);
                if (plat::Button* b = button->getComponent<plat::Button>()) {
                    b->removeAllListeners();
                    BindClick(*b, *this, [colorId, color, buttonRef](GamePanel& panel) {
                        if (buttonRef)
                            panel.SelectColor(colorId, color, buttonRef.get());
                    });
                }
                button->transform().setLocalScale({1, 1});
                if (plat::UiImage* image = button->getComponent<plat::UiImage>())
                    image->setColor32(color);
                if (plat::GameObject* number = button->findChild("text_ColorId"))
                    if (plat::Text* text = number->getComponent<plat::Text>()) {
                        text->setText(std::to_string(colorId));
                        text->setColor(labelColorOn(color));
                    }
                if (plat::GameObject* name = button->findChild("text_ColorName")) {
                    name->setActive(colorBlindHelp);
                    if (plat::Text* text = name->getComponent<plat::Text>(); text && colorBlindHelp) {
                        text->setText(gc->GetLocalizationContent(ColorNameKey(color)));
                        text->setColor(labelColorOn(color));
                    }
                }
                buttons.push_back(button);
                dict_colorBtn[colorId] = BtnColorData(colorId, button, color);
                listBtn_color.push_back(colorId);
            } else {
                plat::logError("GamePanel: no palette button for colour " + std::to_string(part.ColorId));
            }
            dict_DigitalPart[part.ColorId];
        }
        dict_DigitalPart[part.ColorId].push_back(&part);
    }

    // Largest number first, each moved to the front: the palette reads in ascending order
    // ahead of anything else in the list.
    std::stable_sort(buttons.begin(), buttons.end(), [](plat::GameObject* a, plat::GameObject* b) {
        return numberShownBy(a) > numberShownBy(b);
    });
    for (plat::GameObject* button : buttons)
        button->setAsFirstSibling();
    // The rings start from the saved progress: coloured regions have no button of their own.
    for (int32_t colorId : listBtn_color)
        UpdateColorProgress(colorId);
    TrackLabels();
}

} // namespace Tintora1
