/*
 * Runs the conversion from image bytes to a picture, stage by stage, and reports progress and
 * timing on the way. Both public entry points clear the result, set up a Steps object on it and
 * call the shared trace function. traceImage ends there, while convertImage goes on to write the
 * picture and measure its colour error. Cancelling is checked between stages and inside the region
 * merging, and failures go through fail, which empties the result so that no partial output is
 * left.
 */
#include "import/PhotoImport.h"

#include "import/Stages.h"
#include "platform/png.h"
#include "tools/pack/Artwork.h"
#include "tools/pack/ColorDistance.h"

#include <chrono>
#include <cmath>

namespace imp {

namespace {

constexpr int N = pack::CanvasSize;

// Where each stage ends on the progress bar, per cent (the writer takes the longest).
constexpr int StageEnd[StageCount] = {8, 14, 24, 32, 50, 62, 100};

// Holds the current stage and its start time, and writes through references into the result and,
// if given, the progress. The result must outlive it. fail assigns to the result in place, so the
// reference stays good after a reset.
class Steps {
public:
    Steps(ImportResult& result, ImportProgress* progress) : result_(result), progress_(progress) {
        begin(Stage::Decode);
    }
    // Ends the current stage and starts `next`; false when the conversion was cancelled.
    bool next(Stage next) {
        const auto now = std::chrono::steady_clock::now();
        result_.stageSeconds[int(stage_)] += std::chrono::duration<double>(now - started_).count();
        if (progress_)
            progress_->percent = StageEnd[int(stage_)];
        begin(next);
        return !cancelled();
    }
    bool cancelled() const { return progress_ && progress_->cancel.load(); }
    const std::atomic<bool>* cancelFlag() const { return progress_ ? &progress_->cancel : nullptr; }

private:
    void begin(Stage s) {
        stage_ = s;
        started_ = std::chrono::steady_clock::now();
        if (progress_)
            progress_->stage = int(s);
    }
    ImportResult& result_;
    ImportProgress* progress_;
    Stage stage_ = Stage::Decode;
    std::chrono::steady_clock::time_point started_;
};

// The message is taken by value, so callers may pass error itself or a text built from it. Always
// returning false lets a caller reset, report and leave in one statement.
bool fail(ImportResult& out, std::string& error, std::string message) {
    out = ImportResult{};
    error = std::move(message);
    return false;
}

} // namespace

size_t regionCap(Detail detail) {
    switch (detail) {
    case Detail::Few:
        return 80;
    case Detail::Many:
        return 250;
    default:
        return 160;
    }
}

// Leaves out unchanged when the text is not recognised.
bool parseDetail(const std::string& text, Detail& out) {
    if (text == "few")
        out = Detail::Few;
    else if (text == "normal")
        out = Detail::Normal;
    else if (text == "many")
        out = Detail::Many;
    else
        return false;
    return true;
}

const char* stageName(Stage stage) {
    // Indexed by the value of Stage, so the order must follow the enum. Done has a name here
    // although it has no entry in the arrays sized by StageCount.
    static const char* names[] = {"decode",  "resize", "smooth", "palette",
                                  "regions", "trace",  "write",  "done"};
    return names[int(stage)];
}

namespace {

// Every stage up to the traced artwork (out.artworkSvg); the fitted canvas is kept for the
// comparison with the finished picture.
bool trace(std::span<const uint8_t> bytes, const ImportOptions& options, ImportResult& out, Fitted& fitted,
           std::string& error, Steps& steps) {
    // Zero passes this check on purpose: it lets choosePalette pick the count.
    if (options.colours != 0 && (options.colours < MinColours || options.colours > MaxColours))
        return fail(out, error,
                    "the number of colours must lie between " + std::to_string(MinColours) + " and " +
                        std::to_string(MaxColours));
    ImageHeader header;
    if (!probeImage(bytes, header, error))
        return fail(out, error, error);
    // Widened before multiplying, because the sides come from the file's header and their product
    // could overflow an int.
    if (int64_t(header.width) * header.height > MaxSourcePixels)
        return fail(out, error,
                    "the image is " + std::to_string(header.width) + "×" + std::to_string(header.height) +
                        ", more than 64 megapixels: make it smaller first");
    if (!header.complete)
        return fail(out, error, "the image file is truncated: it ends before its image data does");
    if (header.width < MinSourceSide || header.height < MinSourceSide)
        return fail(out, error,
                    "the image is only " + std::to_string(header.width) + "×" +
                        std::to_string(header.height) + " pixels: a picture needs at least " +
                        std::to_string(MinSourceSide) + " on each side");
    RgbImage image;
    if (!decodeImage(bytes, image, error))
        return fail(out, error, error);
    // The header and the decoder must agree, or the size check above meant nothing.
    if (image.width != header.width || image.height != header.height)
        return fail(out, error, "the image's header and its data disagree about its size");
    out.sourceWidth = image.width;
    out.sourceHeight = image.height;

    if (!steps.next(Stage::Resize))
        return fail(out, error, "cancelled");
    // A thread count of zero is treated as one.
    const unsigned threads = std::max(1u, options.threads);
    fitted = fitToCanvas(image, threads);
    // Frees the source pixels, which the later stages do not need: at the limit of 64 million
    // pixels they would otherwise stay in memory until the function returns.
    image = RgbImage{};

    if (!steps.next(Stage::Smooth))
        return fail(out, error, "cancelled");
    const LabImage smoothed = smooth(fitted.canvas, threads);

    if (!steps.next(Stage::Palette))
        return fail(out, error, "cancelled");
    const std::vector<std::array<float, 3>> lab = choosePalette(smoothed, fitted, options.colours);
    // A repeat of this check follows the region merging, since several palette colours can still
    // end up as a single region.
    if (lab.size() < 2)
        return fail(out, error, "the image has only one colour: there is nothing to colour in it");
    std::vector<plat::Color32> palette;
    for (const auto& c : lab)
        palette.push_back(labToColor(c.data()));
    // Uses the Lab palette rather than its 8-bit copy. Both have the same order, so the indices
    // fit either one.
    std::vector<uint8_t> colours = assignPalette(smoothed, lab, threads);

    if (!steps.next(Stage::Regions))
        return fail(out, error, "cancelled");
    std::vector<int32_t> ids;
    // Also recolours the colours array in place, so ids and colours still agree when traceArtwork
    // reads them.
    const int32_t regions = mergeRegions(colours, regionCap(options.detail), ids, steps.cancelFlag());
    // mergeRegions returns early on cancel with a normal-looking count and regions still unmerged,
    // so the flag has to be tested before the count is used.
    if (steps.cancelled())
        return fail(out, error, "cancelled");
    if (regions < 2)
        return fail(out, error, "the image has only one colour: there is nothing to colour in it");

    if (!steps.next(Stage::Trace))
        return fail(out, error, "cancelled");
    out.artworkSvg = traceArtwork(ids, regions, colours, palette);
    ids = {};

    return true;
}

} // namespace

bool traceImage(std::span<const uint8_t> bytes, const ImportOptions& options, ImportResult& out,
                std::string& error, ImportProgress* progress) {
    out = ImportResult{};
    Steps steps(out, progress);
    Fitted fitted;
    if (!trace(bytes, options, out, fitted, error, steps))
        return false;
    // Called to book the time of the last stage. Its return value is ignored, so a cancel arriving
    // this late does not discard finished work.
    steps.next(Stage::Done);
    return true;
}

bool convertImage(std::span<const uint8_t> bytes, const std::string& name, const ImportOptions& options,
                  ImportResult& out, std::string& error, ImportProgress* progress) {
    out = ImportResult{};
    Steps steps(out, progress);
    Fitted fitted;
    if (!trace(bytes, options, out, fitted, error, steps))
        return false;
    // The last point at which a cancel is honoured. After it the conversion runs to its end or
    // fails for another reason.
    if (!steps.next(Stage::Write))
        return fail(out, error, "cancelled");
    if (!pack::makePicture(out.artworkSvg, name, pack::BothForms, out.picture, error))
        return fail(out, error, "the traced picture cannot be written: " + error);
    out.regions = out.picture.regions.size();
    out.colours = out.picture.report.colours;

    // How far the finished picture is from the source, over the image and off the line art.
    plat::Image finished;
    if (!plat::decodePng(out.picture.finishedPng, finished, error))
        return fail(out, error, "the finished image cannot be read back: " + error);
    double total = 0;
    int64_t counted = 0;
    for (int y = fitted.y0; y < fitted.y0 + fitted.h; ++y) {
        // Canvas rows count downwards, and flipRow gives the matching row of the finished image.
        // The line mask and the fitted canvas below are indexed with the unflipped y.
        const uint8_t* row = finished.pixels.data() + size_t(plat::Board::flipRow(y)) * N * 4;
        for (int x = fitted.x0; x < fitted.x0 + fitted.w; ++x) {
            if (out.picture.lineMask[size_t(y) * N + x])
                continue;
            float lab2[3];
            rgbToLab(row + x * 4, lab2);
            // Compares with the fitted canvas and not the smoothed one, so detail lost in
            // smoothing counts towards the error too.
            const float* src = fitted.canvas.lab.data() + (size_t(y) * N + x) * 3;
            total += std::sqrt(double((lab2[0] - src[0]) * (lab2[0] - src[0]) +
                                      (lab2[1] - src[1]) * (lab2[1] - src[1]) +
                                      (lab2[2] - src[2]) * (lab2[2] - src[2])));
            ++counted;
        }
    }
    // A plain mean of per-pixel distances. It is 0 when the line art covers the whole image area
    // and nothing was counted.
    out.meanDeltaE = counted ? total / double(counted) : 0;
    steps.next(Stage::Done);
    return true;
}

} // namespace imp
