/*
 * Turns a catalogue into a pack of picture files for three servers and, if asked, an Album folder
 * of resources. buildPack() loads the catalogue, makes the pictures on worker threads, and stops
 * with the collected messages if one of them failed. Only then does a single thread write the
 * files, through PackTree and OutputFolder, into staging folders that are swapped in at the end.
 * The jobs point into the catalogue and hold the finished images, so both have to live until
 * writing is over.
 */
#include "tools/pack/PackBuilder.h"
#include "tools/pack/PhotoCommand.h"

#include "platform/json.h"
#include "tools/pack/Artwork.h"
#include "tools/pack/Generators.h"
#include "tools/pack/OutputFolder.h"
#include "tools/pack/Picture.h"
#include "tools/pack/ZipWriter.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

namespace pack {

namespace fs = std::filesystem;

namespace {

// Single bits, so one call can name several servers: Domestic | Overseas is 3, which
// PackTree::put() tests bit by bit.
enum Server : unsigned { Domestic = 1, Overseas = 2, Test = 4 };

// Lays files into merged/ and links them into each server's own tree.
class PackTree {
public:
    // Keeps a reference, so the OutputFolder must outlive the tree and have had begin() called
    // before the first put().
    explicit PackTree(OutputFolder& folder) : folder_(folder) {}
    bool put(const std::string& path, std::span<const uint8_t> bytes, unsigned servers, std::string& error) {
        // The bytes are written once, under merged/, whatever the server bits say. With Test,
        // "Testing/a.json" is stored as "merged/Testing/a.json" and linked to
        // "test/Testing/a.json".
        const std::string merged = "merged/" + path;
        if (!folder_.write(merged, bytes, error))
            return false;
        for (auto [bit, name] :
             {std::pair{Domestic, "domestic/"}, {Overseas, "overseas/"}, {Test, "test/"}}) {
            if ((servers & bit) && !folder_.link(merged, name + path, error))
                return false;
        }
        return true;
    }
    bool putText(const std::string& path, std::string_view text, unsigned servers, std::string& error) {
        return put(path, {reinterpret_cast<const uint8_t*>(text.data()), text.size()}, servers, error);
    }

private:
    OutputFolder& folder_;
};

// Here "isLoad" is written for each picture, true or false, unlike in the recommendation list,
// where its absence carries a meaning.
std::string pictureList(const CatalogueAlbum& album) {
    plat::JsonWriter w;
    w.beginObject().key("TextureItems").beginArray();
    for (const CataloguePicture& p : album.pictures) {
        w.beginObject()
            .member("name", p.name)
            .member("isLock", p.isLock)
            .member("isNew", p.isNew)
            .member("isPureVector", p.pureVector)
            .member("isLoad", p.finishedBuiltIn())
            .endObject();
    }
    w.endArray().endObject();
    return w.text();
}

// The recommendation list: there a missing "isLoad" key means the finished image is built in.
std::string recommendationList(const Catalogue& cat) {
    plat::JsonWriter w;
    w.beginObject().key("TextureItems").beginArray();
    // The outer loop runs over the recommended names, so the list keeps their order and not that
    // of the albums. A name found in no album adds nothing, and a name used in two albums adds two
    // entries.
    for (const std::string& name : cat.recommend) {
        for (const CatalogueAlbum& a : cat.albums) {
            for (const CataloguePicture& p : a.pictures) {
                if (p.name != name)
                    continue;
                w.beginObject()
                    .member("name", p.name)
                    .member("isLock", p.isLock)
                    .member("isNew", p.isNew)
                    .member("isPureVector", p.pureVector);
                // Only false is written; a picture with its finished image built in leaves the key
                // out.
                if (!p.finishedBuiltIn())
                    w.member("isLoad", false);
                w.endObject();
            }
        }
    }
    w.endArray().endObject();
    return w.text();
}

std::string albumConfig(const Catalogue& cat) {
    plat::JsonWriter w;
    w.beginObject().key("AlbumCategory").beginArray();
    for (const CatalogueAlbum& a : cat.albums)
        w.beginObject().member("name", a.name).member("folder", a.folder).endObject();
    w.endArray().endObject();
    return w.text();
}

// Adverts off for every store flavour: the pack is for offline play and tests.
std::string advertConfig() {
    plat::JsonWriter w;
    w.beginObject().key("isHasAd").beginObject();
    for (const char* key :
         {"huaweiAds", "huaweiAds1", "oppoAds", "oppoAds1", "vivoAds", "vivoAds1", "isFirstDay"})
        w.member(key, false);
    w.endObject().endObject();
    return w.text();
}

// The same shape as the other lists with no items in it, so the featured album still gets an
// images.json.
std::string emptyList() {
    return "{\"TextureItems\":[]}";
}

// The album-jump target of recommended tiles counts the non-new ones in album order.
bool checkRecommendations(const Catalogue& cat, std::string& error) {
    // Counts pictures, not list entries: a name written twice in the recommendation list still
    // counts once for a picture that bears it.
    size_t notNew = 0;
    for (const CatalogueAlbum& a : cat.albums) {
        for (const CataloguePicture& p : a.pictures) {
            if (std::find(cat.recommend.begin(), cat.recommend.end(), p.name) != cat.recommend.end() &&
                !p.isNew)
                ++notNew;
        }
    }
    // Reaching the limit is allowed; only going past it stops the build, before any picture is
    // made.
    if (notNew > MaxRecommendedNotNew) {
        error = "the recommendation list has " + std::to_string(notNew) +
                " pictures that are not new; the gallery has "
                "album-jump images for " +
                std::to_string(MaxRecommendedNotNew);
        return false;
    }
    return true;
}

// One picture's work and its outcome. A worker writes only to the job it took, so jobs need no
// lock, and an empty error means success.
struct Job {
    // These two point into the catalogue's own vectors, which must not grow or move while jobs
    // exist.
    const CatalogueAlbum* album = nullptr;
    const CataloguePicture* picture = nullptr;
    Picture result;
    std::string error;
};

// Runs on a worker thread, so failures are left in job.error for buildPack() to gather after the
// join. The report's refusals go there too, joined with "; ", and so fail the build even though
// the picture itself was made.
void makeOne(Job& job) {
    std::string svg;
    if (!pictureArtwork(*job.picture, svg, job.error))
        return;
    const std::string source =
        !job.picture->svg.empty() ? job.picture->svg.filename().string() : job.picture->name + " (generated)";
    // The form chosen here decides which results are used later: writePicture() takes regionArray,
    // keySvg and recolorPng for pure vector, rasterDocument and finishedPng for raster.
    if (!makePicture(svg, job.picture->name, job.picture->pureVector ? PureVectorForm : RasterForm,
                     job.result, job.error, source))
        return;
    // The maps are only needed while the picture is made; a whole catalogue of them is large.
    job.result.regionMap = {};
    job.result.lineMask = {};
    // Our own art is held to more than any artwork: no holes, no look-alike colours.
    for (const std::string& p : job.result.report.refusals())
        job.error += (job.error.empty() ? "" : "; ") + p;
}

// Puts one picture into the server trees. Test and overseas share the same JSON archive and line
// draft under different folders; domestic receives files only for pure-vector pictures.
bool writePicture(const Job& job, PackTree& tree, std::string& error) {
    const CataloguePicture& p = *job.picture;
    const Picture& pic = job.result;
    const std::string& f = job.album->folder;
    const std::string test = "Testing/" + f + "/", overseas = "TextureInfoFolder_v4/" + f + "/",
                      domestic = "Quorvane/TextureInfoFolder_v4/" + f + "/";
    std::vector<uint8_t> zip;
    // Both kinds go out under the same "Json/" name, but the content differs: the region array for
    // pure vector, the raster document otherwise.
    const std::string& document = p.pureVector ? pic.regionArray : pic.rasterDocument;
    if (!zipSingleEntry(p.name + ".json", document, zip, error) ||
        !tree.put(test + "Json/" + p.name + ".zip", zip, Test, error) ||
        !tree.put(overseas + "Json/" + p.name + ".zip", zip, Overseas, error) ||
        !tree.put(test + "LineDraft/" + p.name + ".png", pic.lineDraftPng, Test, error) ||
        !tree.put(overseas + "LineDraft/" + p.name + ".png", pic.lineDraftPng, Overseas, error))
        return false;
    if (p.pureVector) {
        // The zip buffer is used again for the SVG, which is fine only because the JSON archive
        // has already been written by the calls above.
        if (!zipSingleEntry(p.name + ".svg", pic.keySvg, zip, error) ||
            !tree.put(domestic + "SVG/" + p.name + ".zip", zip, Domestic, error) ||
            !tree.put(domestic + "Recolor/" + p.name + ".png", pic.recolorPng, Domestic, error) ||
            !tree.put(test + "Recolor/" + p.name + ".png", pic.recolorPng, Test, error))
            return false;
    } else if (!tree.put(test + "Recolor/" + p.name + ".png", pic.finishedPng, Test, error)) {
        return false;
    }
    return true;
}

} // namespace

// Picks the source in a fixed order: a photo wins over an SVG file, and the generator description
// is used only when both paths are empty.
bool pictureArtwork(const CataloguePicture& picture, std::string& svg, std::string& error) {
    if (!picture.photo.empty())
        return photoArtwork(picture.photo, svg, error);
    if (!picture.svg.empty()) {
        std::error_code ec;
        // The size is asked of the file system first, so an oversized file is refused without
        // being loaded.
        const auto size = fs::file_size(picture.svg, ec);
        if (ec) {
            error = "cannot read " + picture.svg.string();
            return false;
        }
        if (size > MaxArtworkBytes) {
            error = picture.svg.string() + " is " + std::to_string(size) + " bytes, more than the " +
                    std::to_string(MaxArtworkBytes) + " an artwork may have";
            return false;
        }
        std::ifstream in(picture.svg, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        // Tests the file stream and not the string stream: a file that did not open has failed
        // here, whereas an empty one only marks `text` as failed and passes on as empty text.
        if (!in) {
            error = "cannot read " + picture.svg.string();
            return false;
        }
        svg = text.str();
        return true;
    }
    return generateArtwork(picture.generator, svg, error);
}

bool buildPack(const BuildOptions& options, std::vector<PictureSummary>& summary, std::string& error) {
    Catalogue cat;
    if (!loadCatalogue(options.catalogue, cat, error) || !checkRecommendations(cat, error))
        return false;

    // Filled completely before the threads start, because growing the vector later would move jobs
    // that workers hold by reference.
    std::vector<Job> jobs;
    for (const CatalogueAlbum& a : cat.albums) {
        for (const CataloguePicture& p : a.pictures)
            jobs.push_back({&a, &p, {}, {}});
    }
    if (jobs.empty()) {
        error = "the catalogue lists no pictures";
        return false;
    }
    // Zero means one worker per hardware thread. hardware_concurrency() may itself return 0 when
    // the count is unknown, hence the floor of one.
    unsigned workers = options.jobs ? options.jobs : std::max(1u, std::thread::hardware_concurrency());
    // More workers than pictures would have nothing to do: 16 threads for 3 pictures become 3.
    workers = std::min<unsigned>(workers, unsigned(jobs.size()));
    std::atomic<size_t> next{0};
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < workers; ++t) {
        threads.emplace_back([&] {
            // The atomic increment hands each index to one worker only, so a slow picture does not
            // hold up the others. A worker ends when its index reaches jobs.size().
            for (size_t i = next++; i < jobs.size(); i = next++)
                makeOne(jobs[i]);
        });
    }
    // After the joins the results can be read without locks.
    for (std::thread& t : threads)
        t.join();

    std::string problems;
    // Walks the jobs in catalogue order, so the messages come out the same whichever thread
    // finished first, and one run reports all failing pictures.
    for (const Job& j : jobs) {
        if (!j.error.empty())
            problems += j.album->folder + "/" + j.picture->name + ": " + j.error + "\n";
    }
    if (!problems.empty()) {
        error = problems;
        if (!error.empty() && error.back() == '\n')
            error.pop_back();
        return false;
    }

    // Declared only once all pictures are good, so a bad catalogue touches no output. From here on
    // an early return destroys the folder objects, which clears their staging.
    OutputFolder packFolder(options.packOut);
    std::optional<OutputFolder> resFolder;
    if (!packFolder.begin(error))
        return false;
    if (!options.resourcesOut.empty()) {
        // Only the Album subfolder is staged and replaced; whatever else lies in the resources
        // folder stays.
        resFolder.emplace(options.resourcesOut / "Album");
        std::error_code ec;
        fs::create_directories(options.resourcesOut, ec);
        if (!resFolder->begin(error))
            return false;
    }
    PackTree tree(packFolder);
    const std::string date = cat.clearCacheDate;
    if (!tree.putText("ClearCacheDate.txt", date, Domestic | Overseas, error) ||
        !tree.putText("Testing/configads.json", advertConfig(), Test, error) ||
        !tree.putText("Testing/album_config.json", albumConfig(cat), Test, error) ||
        !tree.putText("album_config.json", albumConfig(cat), Overseas, error))
        return false;
    OutputFolder* res = resFolder ? &*resFolder : nullptr;
    // Album/... paths below are relative to the Album folder itself.
    auto resText = [&](const std::string& path, const std::string& text) {
        // Drops the leading "Album/", so "Album/album_config.json" is written as
        // "album_config.json". Without a resources folder it returns true, which lets callers
        // chain it without a test of their own.
        return !res || res->writeText(path.substr(std::string("Album/").size()), text, error);
    };
    if (!resText("Album/album_config.json", albumConfig(cat)))
        return false;
    for (const CatalogueAlbum& a : cat.albums) {
        // Two albums are special: the recommended one lists pictures gathered from the whole
        // catalogue, and the featured one is left empty. The same text then goes to the test
        // server, the overseas server and the resources.
        std::string list = a.name == RecommendedAlbum ? recommendationList(cat)
                           : a.name == FeaturedAlbum  ? emptyList()
                                                      : pictureList(a);
        if (!tree.putText("Testing/" + a.folder + "/images.json", list, Test, error) ||
            !tree.putText("TextureInfoFolder_v4/" + a.folder + "/images.json", list, Overseas, error) ||
            !resText("Album/" + a.folder + "/images.json", list))
            return false;
    }
    for (const Job& j : jobs) {
        if (!writePicture(j, tree, error))
            return false;
        if (res) {
            const CataloguePicture& p = *j.picture;
            const std::string base = j.album->folder + "/";
            // Built-in pictures carry their line draft and playing data in the resources. The
            // finished image is decided separately, by finishedBuiltIn() further down.
            if (p.builtIn) {
                if (!res->write(base + "LineDraft/" + p.name + ".png", j.result.lineDraftPng, error))
                    return false;
                if (!p.pureVector &&
                    !res->writeText(base + "Json/" + p.name + ".json", j.result.rasterDocument, error))
                    return false;
                // A pure-vector picture ships its three parts too, so it plays without a server.
                if (p.pureVector &&
                    (!res->writeText(base + "VectorJson/" + p.name + ".json", j.result.regionArray, error) ||
                     !res->writeText(base + "VectorSvg/" + p.name + ".svg", j.result.keySvg, error) ||
                     !res->write(base + "VectorRecolor/" + p.name + ".png", j.result.recolorPng, error)))
                    return false;
            }
            if (p.finishedBuiltIn() &&
                !res->write(base + "Recolor/" + p.name + ".png", j.result.finishedPng, error))
                return false;
        }
        // Taken in job order, so the table's rows follow the catalogue.
        PictureSummary s;
        s.album = j.album->name;
        s.name = j.picture->name;
        s.pureVector = j.picture->pureVector;
        s.regions = j.result.regions.size();
        s.colours = j.result.report.colours;
        s.minRadius = j.result.report.minRadius;
        s.minDeltaE = j.result.report.minDeltaE;
        s.readableZoom = j.result.report.readableZoom;
        // The number of notes in the report is what the table shows as "merged".
        s.merged = j.result.report.notes.size();
        summary.push_back(s);
    }
    // Lies at the root of the pack, outside merged/ and the server trees. It has to be written
    // before the swap, since staging is gone afterwards.
    if (!packFolder.writeText("summary.txt", summaryTable(summary), error))
        return false;
    // Both folders are fully written by now, so a failed write in either one leaves both targets
    // as they were.
    if (!packFolder.replaceTarget(error))
        return false;
    if (res && !res->replaceTarget(error))
        return false;
    return true;
}

// One tab-separated row per picture under a header row.
std::string summaryTable(const std::vector<PictureSummary>& summary) {
    std::string out =
        "album\tpicture\tkind\tregions\tcolours\tmin_radius_px\tmin_deltaE\tmerged\treadable_zoom\n";
    char line[256];
    for (const PictureSummary& s : summary) {
        // The arguments must keep the order of the header columns, with merged before
        // readable_zoom. Radius, colour difference and zoom are rounded to one decimal, so 2.37
        // prints as 2.4.
        std::snprintf(line, sizeof line, "%s\t%s\t%s\t%zu\t%zu\t%.1f\t%.1f\t%zu\t%.1f\n", s.album.c_str(),
                      s.name.c_str(), s.pureVector ? "vector" : "raster", s.regions, s.colours, s.minRadius,
                      s.minDeltaE, s.merged, s.readableZoom);
        out += line;
    }
    return out;
}

} // namespace pack
