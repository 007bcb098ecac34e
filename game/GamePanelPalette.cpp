// GamePanel: the palette — selecting a colour, its grey highlight, moving on when a
// colour is used up.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "app/ColorBlindHelp.h"
#include "game/GamePanel.h"
#include "model/TextureInfo.h"
#include "platform/svg.h"

namespace Tintora1 {

namespace {

constexpr plat::ColorF opaqueWhite{1, 1, 1, 1};
constexpr plat::Color32 opaqueWhite32{255, 255, 255, 255};

// Mesh groups to fill again, each once, in the order first named: a picture at the region
// limit has 2,000 groups, too many to search the list for every shape.
class GroupSet {
public:
    void add(size_t group) {
        if (group >= seen_.size())
            seen_.resize(group + 1, false);
        if (seen_[group])
            return;
        seen_[group] = true;
        list_.push_back(group);
    }
    auto begin() const { return list_.begin(); }
    auto end() const { return list_.end(); }

private:
    std::vector<bool> seen_;
    std::vector<size_t> list_;
};

// The mesh group of a pure-vector shape (its position in the geometry list, ten to a group).
size_t groupOf(const Part& part) {
    return static_cast<size_t>(std::floor(static_cast<float>(part.GeomIndex) / GamePanel::ShapesPerGroup));
}

} // namespace

void GamePanel::SelectColor(int32_t colorId, plat::Color32 color, plat::GameObject* btnColorObject) {
    if (!currentTextureInfo)
        return;
    const int32_t previousColorId = selectedColorId;
    selectedColorId = colorId;
    selectedColor = color;
    for (int32_t restyled : {previousColorId, colorId})
        if (auto parts = dict_DigitalPart.find(restyled); parts != dict_DigitalPart.end())
            for (const Part* part : parts->second)
                StyleLabel(*part);
    if (plat::GameObject* previous = selectedColorBtnObject.get())
        previous->transform().setLocalScale({1, 1});
    selectedColorBtnObject = btnColorObject;
    if (btnColorObject)
        btnColorObject->transform().setLocalScale({SelectedBtnScale, SelectedBtnScale});

    const bool pureVector = IsPureVector();
    // Colour-blind help marks each number with a pattern of its own instead of flat grey.
    const int pattern = IsColorBlindHelpOn() ? PatternFor(colorId) : -1;
    if (pureVector)
        PreparePatternTexture(pattern);
    GroupSet cleared, marked;
    if (pureVector) {
        for (auto& [number, parts] : dict_DigitalPart) {
            if (number == colorId)
                continue;
            for (Part* part : parts) {
                // A shape already white has nothing to fill again.
                if (part->isColored || !part->Geom || plat::toColor32(part->Geom->color) == opaqueWhite32)
                    continue;
                part->Geom->color = opaqueWhite;
                cleared.add(groupOf(*part));
            }
        }
        for (size_t g : cleared)
            RefillGroup(g);
    } else {
        ClearBuffer(pixels_Prompt, pixels_Prompt.size(), promptBlank_);
    }

    remainPartCount = 0;
    auto list = dict_DigitalPart.find(colorId);
    if (list != dict_DigitalPart.end()) {
        const TextureInfo& info = *currentTextureInfo;
        for (Part* part : list->second) {
            if (part->isColored)
                continue;
            if (pureVector) {
                if (part->PartColor == selectedColor && part->Geom) {
                    part->Geom->color = plat::toColorF(PromptColor);
                    marked.add(groupOf(*part));
                }
            } else if (part->PixelsVectors) {
                promptBlank_ = false;
                ForEachPartPixel(*part, info.TexWidth, info.TexHeight, [&](int32_t x, int32_t y) {
                    uint8_t* px =
                        &pixels_Prompt[(static_cast<size_t>(x) + static_cast<size_t>(y) * info.TexWidth) * 4];
                    const plat::Color32 mark =
                        pattern < 0 || PatternAt(pattern, x, y) ? PromptColor : PatternGapColor;
                    px[0] = mark.r;
                    px[1] = mark.g;
                    px[2] = mark.b;
                    px[3] = mark.a;
                });
            }
            ++remainPartCount;
        }
    }

    if (pureVector) {
        for (size_t g : marked)
            RefillGroup(g);
    } else {
        UploadPrompt();
    }
    ShowRemainingCount();
}

void GamePanel::StyleLabel(const Part& part) {
    auto label = dict_NumberText.find(&part);
    plat::GameObject* object = label != dict_NumberText.end() ? label->second.get() : nullptr;
    plat::Text* text = object ? object->getComponent<plat::Text>() : nullptr;
    if (!text)
        return;
    const bool highlighted = selectedColorId != 0 && part.ColorId == selectedColorId;
    text->setColor32(highlighted ? HighlightLabelColor : LabelColor);
    text->setOutline(plat::toColorF(HighlightLabelOutline), highlighted ? HighlightLabelOutlineWidth : 0.0f);
}

void GamePanel::JumpColorBtnClick(int32_t number) {
    if (listBtn_color.empty())
        return;
    auto select = [this](int32_t colorId) {
        auto record = dict_colorBtn.find(colorId);
        if (record == dict_colorBtn.end())
            return;
        SelectColor(record->second.colorId, record->second.color32, record->second.btnColorObj.get());
    };
    if (number == 0) {
        std::sort(listBtn_color.begin(), listBtn_color.end());
        select(listBtn_color.front());
        return;
    }
    std::vector<int32_t> larger;
    for (int32_t c : listBtn_color)
        if (c > number)
            larger.push_back(c);
    std::sort(larger.begin(), larger.end());
    if (larger.empty()) {
        select(listBtn_color.front());
        // A fling or spring still under way would carry the list off its start again.
        if (plat::ScrollRect* scroll = scroll_ColorBtn.get())
            scroll->stopMovement();
        if (plat::GameObject* content = container_btn_Color.get())
            content->transform().setAnchoredPosition({0, 0});
    } else {
        select(larger.front());
    }
    auto used = std::find(listBtn_color.begin(), listBtn_color.end(), number);
    if (used != listBtn_color.end())
        listBtn_color.erase(used);
}

void GamePanel::ShowRemainingCount() {
    if (text_RemaingPart)
        text_RemaingPart->setText(std::to_string(remainPartCount));
}

void GamePanel::RefillGroup(size_t group) {
    if (!currentTextureInfo || !currentTextureInfo->List_PureVectorGeometrys)
        return;
    const auto& groups = *currentTextureInfo->List_PureVectorGeometrys;
    if (group >= groups.size() || group >= list_meshFilter.size())
        return;
    if (plat::MeshFilter* holder = list_meshFilter[group].get()) {
        plat::fillSvgMesh(holder->mesh(), groups[group], 1);
        PatternGroup(group, *holder);
    }
}

void GamePanel::PreparePatternTexture(int pattern) {
    if (pattern == vectorPattern_)
        return;
    vectorPattern_ = pattern;
    if (pattern < 0)
        return;
    constexpr int width = BoardSize + PatternWhiteColumns;
    if (!patternTexture_) {
        patternTexture_ = std::make_shared<plat::Texture>(width, BoardSize, plat::TextureFormat::RGB24);
        // Sharp pattern edges at every zoom, as the raster highlight's board pixels have.
        patternTexture_->setBilinear(false);
    }
    std::span<uint8_t> px = patternTexture_->data();
    for (int32_t y = 0; y < BoardSize; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const plat::Color32 c = x >= BoardSize
                                        ? plat::Color32{255, 255, 255, 255}
                                        : (PatternAt(pattern, x, y) ? PromptColor : PatternGapColor);
            uint8_t* p = &px[(static_cast<size_t>(x) + static_cast<size_t>(y) * width) * 3];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
        }
    patternTexture_->apply();
}

void GamePanel::PatternGroup(size_t group, plat::MeshFilter& holder) {
    plat::Mesh& mesh = holder.mesh();
    plat::MeshRenderer* renderer = holder.gameObject().getComponent<plat::MeshRenderer>();
    if (vectorPattern_ < 0 || !patternTexture_ || !renderer) {
        mesh.uvs.clear();
        if (renderer)
            renderer->setTexture(nullptr);
        return;
    }
    // The selected colour's shapes in this group that still show the highlight: a fill
    // repaints its shape before the part is marked coloured.
    std::vector<const plat::SvgGeometry*> patterned;
    if (auto list = dict_DigitalPart.find(selectedColorId); list != dict_DigitalPart.end())
        for (const Part* part : list->second)
            if (part->Geom && groupOf(*part) == group && plat::toColor32(part->Geom->color) == PromptColor)
                patterned.push_back(part->Geom.get());

    const auto& geometries = (*currentTextureInfo->List_PureVectorGeometrys)[group];
    const float width = static_cast<float>(patternTexture_->width());
    // Texel centres: the white column, and the board pixel under a vertex. Shapes lie in
    // board pixels from the top-left (the holder flips them); the texture's v runs upwards.
    const plat::Vec2f white{(static_cast<float>(BoardSize) + 0.5f) / width, 0.5f};
    mesh.uvs.resize(mesh.positions.size());
    size_t v = 0;
    for (const plat::SvgGeometryPtr& g : geometries) {
        if (!g)
            continue;
        const bool marked = std::find(patterned.begin(), patterned.end(), g.get()) != patterned.end();
        for (size_t k = 0; k < g->vertices.size() && v < mesh.positions.size(); ++k, ++v) {
            if (!marked) {
                mesh.uvs[v] = white;
                continue;
            }
            const plat::Vec2f p = mesh.positions[v];
            mesh.uvs[v] = {p.x / width,
                           (static_cast<float>(BoardSize) - p.y) / static_cast<float>(BoardSize)};
            mesh.colors[v] = {255, 255, 255, 255};
        }
    }
    renderer->setTexture(patternTexture_);
}

void GamePanel::RefillAllGroups() {
    if (!currentTextureInfo || !currentTextureInfo->List_PureVectorGeometrys)
        return;
    for (size_t g = 0; g < currentTextureInfo->List_PureVectorGeometrys->size(); ++g)
        RefillGroup(g);
}

void GamePanel::UploadPrompt() {
    // The prompt texture keeps the highlight alone (taken when asked for); the board shows it
    // through the colouring layer's texture, which is composed again whole.
    promptTextureStale_ = true;
    UploadColoring();
}

const std::shared_ptr<plat::Texture>& GamePanel::PromptTexture() const {
    if (promptTextureStale_ && promptTexture_ && pixels_Prompt.size() == promptTexture_->data().size()) {
        promptTexture_->loadRawData(pixels_Prompt);
        promptTexture_->apply();
    }
    promptTextureStale_ = false;
    return promptTexture_;
}

bool GamePanel::HighlightShown() const {
    return rawImg_Prompt && rawImg_Prompt->gameObject().activeSelf() &&
           pixels_Prompt.size() == pixels_Coloring.size();
}

namespace {

// Memory order of a pixel's bytes held as a word: alpha in the top byte on little-endian
// machines, in the bottom byte otherwise.
constexpr bool littleEndian = std::endian::native == std::endian::little;
constexpr uint32_t alphaMask = littleEndian ? 0xFF000000u : 0xFFu;
constexpr int alphaShift = littleEndian ? 24 : 0;

uint32_t loadPixel(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// `over` drawn on an opaque `under` (RGBA bytes), as the GPU's blending would draw it.
uint32_t blendOnOpaque(uint32_t over, uint32_t under) {
    uint8_t s[4], d[4];
    std::memcpy(s, &over, 4);
    std::memcpy(d, &under, 4);
    const unsigned a = s[3];
    for (int k = 0; k < 3; ++k)
        d[k] = static_cast<uint8_t>((s[k] * a + d[k] * (255u - a) + 127u) / 255u);
    d[3] = 255;
    uint32_t out;
    std::memcpy(&out, d, 4);
    return out;
}

// The line drawing's pixel over an opaque board pixel, at the alpha `alphas` gives its own.
uint32_t withLine(uint32_t pixel, uint32_t line, const std::array<uint8_t, 256>& alphas) {
    const uint32_t a = alphas[(line >> alphaShift) & 0xFFu];
    if (a == 0)
        return pixel;
    return a == 255 ? line | alphaMask : blendOnOpaque((line & ~alphaMask) | a << alphaShift, pixel);
}

// Pixels taken eight at a time where a board is mostly blank: nothing coloured, nothing
// highlighted and no line.
constexpr size_t BlockBytes = 32;

uint64_t loadWord(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// The block's bits that are set in any of its pixels (two pixels to a word).
uint64_t blockBits(const uint8_t* p) {
    return loadWord(p) | loadWord(p + 8) | loadWord(p + 16) | loadWord(p + 24);
}

// Whether the block's bytes are all zero.
bool blankBlock(const uint8_t* p) {
    return blockBits(p) == 0;
}

// Whether every pixel of the block has alpha 0.
bool clearBlock(const uint8_t* p) {
    constexpr uint64_t alphas = uint64_t{alphaMask} | uint64_t{alphaMask} << 32;
    return (blockBits(p) & alphas) == 0;
}

} // namespace

void GamePanel::ShowBoardImage(bool shown) {
    plat::GameObject* board = coloringBoard.get();
    plat::UiImage* image = board ? board->getComponent<plat::UiImage>() : nullptr;
    if (!image)
        return;
    // Alpha 0 leaves the drawing out; taps still reach the board through the image.
    plat::ColorF c = boardImageColor_;
    if (!shown)
        c.a = 0;
    image->setColor(c);
}

bool GamePanel::LinesInTextureWanted() const {
    if (!lineArt_)
        return false;
    if (!meshLineArt_)
        return true;
    // Sharp enough while a texel of the line drawing covers at most one screen pixel (world
    // units are screen pixels); the slack absorbs rounding of the scale.
    const plat::GameObject* board = coloringBoard.get();
    return board && board->transform().worldBounds().width <= static_cast<float>(BoardSize) * 1.001f;
}

void GamePanel::UploadColoring(std::optional<plat::PixelRect> changed) {
    if (!coloringTexture_ || pixels_Coloring.size() != coloringTexture_->data().size())
        return;
    // The texture shows the colouring buffer over the highlight buffer over the board's
    // colour, with the line drawing on top: one opaque layer instead of up to four blended
    // over the board each frame. pixels_Coloring itself never holds the highlight or the
    // lines: saves and replays read the colours alone.
    const bool highlight = HighlightShown();
    const bool lines = LinesInTextureWanted();
    if (highlight != highlightInTexture_ || lines != linesInTexture_)
        changed.reset(); // the whole board changes
    const plat::PixelRect r = changed ? *changed : plat::PixelRect{0, 0, BoardSize, BoardSize};
    if (r.empty())
        return;
    std::span<uint8_t> dst = coloringTexture_->data();
    const uint8_t* lineArt =
        lines && lineArt_->data().size() == dst.size() ? lineArt_->data().data() : nullptr;
    uint32_t under = 0;
    if (boardUnder_)
        std::memcpy(&under, &*boardUnder_, 4);
    std::array<uint32_t, 256> blackLine{};
    if (boardUnder_ && lineArt)
        for (uint32_t a = 0; a < 256; ++a)
            blackLine[a] = withLine(under, a << alphaShift, lineAlphas_);
    const size_t rowBytes = static_cast<size_t>(BoardSize) * 4;
    for (int y = r.y; y < r.y + r.height; ++y) {
        const size_t offset = static_cast<size_t>(y) * rowBytes + static_cast<size_t>(r.x) * 4;
        const size_t bytes = static_cast<size_t>(r.width) * 4;
        const uint8_t* colour = pixels_Coloring.data() + offset;
        uint8_t* to = dst.data() + offset;
        if (!highlight && !boardUnder_) {
            std::memcpy(to, colour, bytes);
            continue;
        }
        const uint8_t* grey = pixels_Prompt.data() + offset;
        const uint8_t* line = lineArt ? lineArt + offset : nullptr;
        // Blocks with lines alone over the board: a black line's pixel (most of a line
        // drawing) is looked up by its alpha.
        auto linesOnly = [&](size_t i) {
            for (size_t k = i; k < i + BlockBytes; k += 4) {
                const uint32_t px = loadPixel(line + k);
                const uint32_t out = (px & ~alphaMask) == 0 ? blackLine[(px >> alphaShift) & 0xFFu]
                                                            : withLine(under, px, lineAlphas_);
                std::memcpy(to + k, &out, 4);
            }
        };
        auto compose = [&](size_t i) {
            uint32_t out = loadPixel(colour + i);
            if (!(out & alphaMask) && highlight)
                out = loadPixel(grey + i);
            if (boardUnder_) {
                const uint32_t a = out & alphaMask;
                out = a == alphaMask ? out : a == 0 ? under : blendOnOpaque(out, under);
                if (line)
                    out = withLine(out, loadPixel(line + i), lineAlphas_);
            }
            std::memcpy(to + i, &out, 4);
        };
        size_t i = 0;
        if (boardUnder_) {
            for (; i + BlockBytes <= bytes; i += BlockBytes) {
                const bool board =
                    (coloringBlank_ || blankBlock(colour + i)) && (!highlight || blankBlock(grey + i));
                if (board && (!line || clearBlock(line + i))) {
                    for (size_t k = 0; k < BlockBytes; k += 4)
                        std::memcpy(to + i + k, &under, 4);
                } else if (board) {
                    linesOnly(i);
                } else {
                    for (size_t k = 0; k < BlockBytes; k += 4)
                        compose(i + k);
                }
            }
        }
        for (; i < bytes; i += 4)
            compose(i);
    }
    highlightInTexture_ = highlight;
    if (!changed) {
        linesInTexture_ = lineArt != nullptr;
        coloringTexture_->setOpaque(boardUnder_.has_value());
        ShowBoardImage(!boardUnder_);
        // Zoomed in past the line drawing's resolution, the mesh draws the lines instead.
        for (auto& holder : list_meshFilter)
            if (holder && meshLineArt_)
                holder->gameObject().setActive(!linesInTexture_);
    }
    if (changed)
        coloringTexture_->apply(r);
    else
        coloringTexture_->apply();
}

void GamePanel::PaintColoringTexture(std::span<const PixelSpan> spans, plat::PixelRect touched) {
    // Painted pixels are coloured, so the composed texture shows the same colour there (with
    // the line drawing over it): the spans go straight onto it too, instead of composing
    // their whole rectangle again.
    if (!coloringTexture_ || pixels_Coloring.size() != coloringTexture_->data().size() ||
        HighlightShown() != highlightInTexture_ || LinesInTextureWanted() != linesInTexture_ ||
        (boardUnder_ && selectedColor.a != 255)) {
        UploadColoring(touched);
        return;
    }
    if (!linesInTexture_) {
        PaintSpans(spans, coloringTexture_->data(), BoardSize, BoardSize, selectedColor);
    } else {
        std::span<uint8_t> dst = coloringTexture_->data();
        const uint8_t* line = lineArt_->data().data();
        uint32_t colour;
        std::memcpy(&colour, &selectedColor, 4);
        for (const PixelSpan& s : spans) {
            if (s.y < 0 || s.y >= BoardSize)
                continue;
            const int x0 = std::max(s.x0, 0), x1 = std::min(s.x1, BoardSize);
            const size_t row = static_cast<size_t>(s.y) * static_cast<size_t>(BoardSize);
            for (int x = x0; x < x1; ++x) {
                const size_t at = (row + static_cast<size_t>(x)) * 4;
                const uint32_t out = withLine(colour, loadPixel(line + at), lineAlphas_);
                std::memcpy(dst.data() + at, &out, 4);
            }
        }
    }
    coloringTexture_->apply(touched);
}

void GamePanel::lateUpdate() {
    // Whoever hides or shows the highlight image (a save hides it before its capture), and
    // whenever the zoom crosses the line drawing's resolution, the colouring texture follows
    // before the frame is drawn.
    if (boardReady_ && !IsPureVector() && coloringTexture_ &&
        (HighlightShown() != highlightInTexture_ || LinesInTextureWanted() != linesInTexture_))
        UploadColoring();
    ShowReachableLabels();
}

float GamePanel::ColorProgress(int32_t colorId) const {
    if (!currentTextureInfo)
        return 0.0f;
    int total = 0, coloured = 0;
    for (const Part& part : currentTextureInfo->PartsList)
        if (part.ColorId == colorId) {
            ++total;
            coloured += part.isColored ? 1 : 0;
        }
    return total ? static_cast<float>(coloured) / static_cast<float>(total) : 0.0f;
}

void GamePanel::UpdateColorProgress(int32_t colorId) {
    auto entry = dict_colorBtn.find(colorId);
    plat::GameObject* button = entry != dict_colorBtn.end() ? entry->second.btnColorObj.get() : nullptr;
    plat::GameObject* ring = button ? button->findChild("img_ColorProgress") : nullptr;
    if (plat::UiImage* image = ring ? ring->getComponent<plat::UiImage>() : nullptr)
        image->setFillAmount(ColorProgress(colorId));
}

} // namespace Tintora1
