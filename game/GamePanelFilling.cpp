// GamePanel: filling — the region under a tap (or near it), painting it, counters,
// progress and the saved-progress record.
#include <algorithm>
#include <cmath>

#include "app/services/GlobalControl.h"
#include "game/GamePanel.h"
#include "game/GamePanelControl.h"
#include "model/TextureInfo.h"
#include "platform/log.h"
#include "progress/HistoricalObject.h"

namespace Tintora1 {

// Turns a tap into a filled region and keeps the counts that follow from it. DoColor maps the
// pointer to a board pixel, asks GetTouchPart for an uncoloured region of the selected colour at
// or near it, paints that region, then updates counters, progress and the saved record; a tap that
// finds none goes to MissedTap. Pure vector pictures identify a region by its key colour in
// pixels_RecolorPng, the others by pixel masks that MaskOf builds on first use. The counters must
// change before ShowProgress runs, because the record and the completion check read what it leaves
// behind.
std::optional<Vec2> GamePanel::BoardPixelAt(plat::Vec2f screen) const {
    plat::GameObject* board = coloringBoard.get();
    MeshCollider* collider = board ? board->getComponent<MeshCollider>() : nullptr;
    if (!collider)
        return std::nullopt;
    const std::optional<plat::Vec2f> uv = collider->Raycast(screen);
    if (!uv)
        return std::nullopt;
    // Truncation picks the pixel the point lies in. A uv of exactly 1 gives BoardSize, one past
    // the last pixel, so the lookups that take this result check their bounds.
    return Vec2(static_cast<int32_t>(uv->x * BoardSize), static_cast<int32_t>(uv->y * BoardSize));
}

void GamePanel::DoColor() {
    if (selectedColorId == 0 || selectedColor == plat::Color32{0, 0, 0, 0} || !currentTextureInfo)
        return;
    const std::optional<Vec2> pixel = BoardPixelAt(engine().input().pointerPosition());
    if (!pixel)
        return;

    if (Part* q = GetTouchPart(*pixel)) {
        GlobalControl* gc = Control();
        TextureInfo& info = *currentTextureInfo;
        // The label leaves the map as its region is filled, so a later miss cannot flash a label
        // that has gone back to the pool.
        auto label = dict_NumberText.find(q);
        if (label != dict_NumberText.end()) {
            if (gc && label->second)
                gc->UnSpawn(label->second.get());
            dict_NumberText.erase(label);
        }

        if (info.IsPureVector) {
            if (q->Geom)
                q->Geom->color = plat::toColorF(q->PartColor);
            // Shapes are drawn in groups, so the new colour needs the whole group refilled; with
            // 100 shapes to a group, index 250 would refill group 2.
            RefillGroup(static_cast<size_t>(std::floor(static_cast<float>(q->GeomIndex) / ShapesPerGroup)));
        } else if (q->PixelsVectors) {
            const std::span<const PixelSpan> spans = MaskOf(*q).Spans();
            const plat::PixelRect touched =
                PaintSpans(spans, pixels_Coloring, info.TexWidth, info.TexHeight, selectedColor);
            coloringBlank_ = false;
            if (!touched.empty())
                PaintColoringTexture(spans, touched);
        }

        // GetTouchPart skips coloured regions, so this flag also ensures that a region is counted
        // once.
        q->isColored = true;
        UpdateColorProgress(q->ColorId);
        ++coloredPartCount;
        --remainPartCount;
        if (remainPartCount <= 0) {
            // That was the colour's last region. The number is kept aside because the selection is
            // cleared before JumpColorBtnClick needs it.
            const int32_t number = selectedColorId;
            selectedColorId = 0;
            selectedColor = {0, 0, 0, 0};
            if (plat::GameObject* button = selectedColorBtnObject.get()) {
                // Back to normal size before pooling, or the next user of this button would get it
                // enlarged.
                button->transform().setLocalScale({1, 1});
                if (gc)
                    gc->UnSpawn(button);
            }
            JumpColorBtnClick(number);
        }
        ShowRemainingCount();
        ShowProgress();
        if (currentHistoricalObject) {
            // ShowProgress has just refreshed this text, so the record stores the percentage that
            // includes this region.
            currentHistoricalObject->SetColoringProgress(text_ColoringProgress ? text_ColoringProgress->text()
                                                                               : ProgressText());
            currentHistoricalObject->List_HistoricalColoring.push_back(q->PartId);
            plat::logInfo("GamePanel: filled region " + std::to_string(q->PartId) + " (" +
                          std::to_string(currentHistoricalObject->List_HistoricalColoring.size()) +
                          " coloured)");
        }
        MarkUnsaved();
    } else {
        MissedTap(*pixel);
    }

    // The exact comparison works because n / n is exactly 1 in floating point.
    if (progressFill_ == 1.0f)
        ColoringCompleted();
}

std::string GamePanel::ProgressText() const {
    return std::to_string(progressPercent_) + "%";
}

// The percentage is floored, so 199 of 200 regions shows 99% and 100% appears only when all are
// done; the bar takes the unrounded share.
void GamePanel::ShowProgress() {
    const size_t n = currentTextureInfo ? currentTextureInfo->PartsList.size() : 0;
    if (n == 0)
        return;
    const float share = static_cast<float>(coloredPartCount) / static_cast<float>(n);
    progressPercent_ = static_cast<int32_t>(std::floor(share * 100.0f));
    progressFill_ = share;
    if (text_ColoringProgress)
        text_ColoringProgress->setText(ProgressText());
    if (img_ColoringProgress)
        img_ColoringProgress->setFillAmount(share);
}

// Ignores isColored, which is left to the caller. For raster pictures the inclusive bounding box
// is tested first, so a mask is not built for a point outside it.
bool GamePanel::RegionMatches(const Part& part, int32_t x, int32_t y) const {
    if (IsPureVector()) {
        if (x < 0 || y < 0 || x >= BoardSize || y >= BoardSize ||
            pixels_RecolorPng.size() != static_cast<size_t>(BoardSize) * BoardSize)
            return false;
        return pixels_RecolorPng[static_cast<size_t>(y) * BoardSize + static_cast<size_t>(x)] ==
               part.ColorIndex;
    }
    if (x < part.PosXMin || x > part.PosXMax || y < part.PosYMin || y > part.PosYMax)
        return false;
    return MaskOf(part).Contains(x, y);
}

// Masks are keyed by the Part's address, so they hold only while the parts stay where they are.
// GetTouchPart keeps pointers to several masks while adding more, so the map must not move its
// elements.
const RegionMask& GamePanel::MaskOf(const Part& part) const {
    auto mask = regionMasks_.find(&part);
    if (mask == regionMasks_.end())
        mask = regionMasks_.emplace(&part, RegionMask(part, BoardSize)).first;
    return mask->second;
}

Part* GamePanel::GetTouchPart(Vec2 pixelsPos) {
    auto list = dict_DigitalPart.find(selectedColorId);
    if (list == dict_DigitalPart.end())
        return nullptr;
    // The uncoloured candidates in list order, each with its raster mask looked up once
    // (when a point first lands in its box): the near-miss pass tests them up to 317 times.
    struct Candidate {
        Part* part;
        const RegionMask* mask;
    };
    std::vector<Candidate> candidates;
    candidates.reserve(list->second.size());
    for (Part* part : list->second) {
        if (part->isColored)
            continue;
        candidates.push_back({part, nullptr});
    }
    const bool pureVector = IsPureVector();
    auto firstMatch = [&](int32_t x, int32_t y) -> Part* {
        if (pureVector) {
            if (x < 0 || y < 0 || x >= BoardSize || y >= BoardSize ||
                pixels_RecolorPng.size() != static_cast<size_t>(BoardSize) * BoardSize)
                return nullptr;
            const plat::Color32 key =
                pixels_RecolorPng[static_cast<size_t>(y) * BoardSize + static_cast<size_t>(x)];
            for (const Candidate& c : candidates)
                if (c.part->ColorIndex == key)
                    return c.part;
            return nullptr;
        }
        for (Candidate& c : candidates) {
            const Part& p = *c.part;
            if (x < p.PosXMin || x > p.PosXMax || y < p.PosYMin || y > p.PosYMax)
                continue;
            if (!c.mask)
                c.mask = &MaskOf(p);
            if (c.mask->Contains(x, y))
                return c.part;
        }
        return nullptr;
    };
    if (Part* direct = firstMatch(pixelsPos.x, pixelsPos.y))
        return direct;

    // Near misses: the disc around the tap from its bottom row upwards, each row from the
    // left; the first point that lands on a candidate decides.
    const int32_t r = touchCircleRadius, side = 2 * r + 1;
    // The disc is a flat square of flags: radius 10 needs 21 * 21 = 441. With any other size only
    // direct hits count.
    if (touchCircle.size() != static_cast<size_t>(side * side))
        return nullptr;
    for (int32_t i = 0; i < side; ++i) {
        const int32_t y = pixelsPos.y + i - r;
        if (y < 0 || y > BoardSize - 1)
            continue;
        for (int32_t j = 0; j < side; ++j) {
            if (!touchCircle[static_cast<size_t>(i * side + j)])
                continue;
            const int32_t x = pixelsPos.x + j - r;
            // The centre was already tested as the direct hit.
            if (x < 0 || x > BoardSize - 1 || (x == pixelsPos.x && y == pixelsPos.y))
                continue;
            if (Part* near = firstMatch(x, y))
                return near;
        }
    }
    return nullptr;
}

} // namespace Tintora1
