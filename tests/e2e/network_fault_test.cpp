// Network faults against the running app: every loader of the global control, the start-up
// cache expiry and opening a picture (the action that shows the loading indicator), each
// under every fault of the table; then the same address heals and serves the real content.
#include "network_faults.h"

#include "app/LoadingItem.h"
#include "content/ContentAddress.h"
#include "content/ResourceLoaderManager.h"
#include "main/start/OpenPicture.h"
#include "model/TextureInfo.h"
#include "platform/datetime.h"
#include "platform/fs.h"
#include "platform/png.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

namespace contenttest {

namespace {

using ::testing::HasSubstr;
using testsupport::Fault;
using Tintora1::ContentAddress;
using Tintora1::GlobalControl;
using Tintora1::ResourceLoaderManager;

constexpr const char* rasterFolder = "Album3";
constexpr const char* rasterName = "flowers_pair";  // a raster picture the app does not carry
constexpr const char* vectorName = "flowers_candy"; // a pure-vector picture the app does not carry

// What one call answered.
struct Answer {
    // How often the callback ran. Zero means no answer yet, which is what the waits test, and a
    // value above one shows a loader that answered twice.
    int count = 0;
    std::string error;
    std::string text;
    std::string svg;
    std::vector<uint8_t> bytes;
    std::shared_ptr<plat::Texture> texture;
    Tintora1::Album* album = nullptr;
};

// Decides how an answer is checked. Text is compared as served, Archive after unpacking, Image
// after decoding the PNG. It also tells applies() which rows a fault spares.
enum class Kind { Text, Archive, Image };

// One loader of the global control: how to call it, what it fetches, what it caches.
struct LoaderRow {
    const char* name;
    Kind kind;
    // The order matters: expectGood() takes index 0 as the main document, 1 as the svg and 2 as
    // the recolour map. Three addresses mark the pure-vector loader, and the first one is looked
    // for in the log after a failure.
    std::vector<std::string> addresses; // fetched, in order
    std::vector<std::string> cached;    // of those, kept in the cache
    std::function<void(GlobalControl&, Answer&)> call;
};

// Points at no real album and must not be dereferenced. It is only compared, to see that
// LoadServerTextureItem hands its album argument through to the callback.
Tintora1::Album* const someAlbum = reinterpret_cast<Tintora1::Album*>(0x5a5a0);

// Call this once the app has been started: the addresses are read from ContentAddress here, and
// the tests cut the running server's base URL off their front.
std::vector<LoaderRow> loaderRows() {
    const std::string config = ContentAddress::AlbumConfig();
    const std::string images = ContentAddress::ImagesJson(rasterFolder);
    const std::string ads = ContentAddress::AdsState();
    const std::string complete = ContentAddress::CompleteTexture(rasterFolder, rasterName);
    const std::string info = ContentAddress::TextureInfoJson(rasterFolder, rasterName);
    const std::string line = ContentAddress::LineDraft(rasterFolder, rasterName);
    const std::string json = ContentAddress::TextureInfoJson(rasterFolder, vectorName);
    const std::string svg = ContentAddress::TextureInfoSvg(rasterFolder, vectorName);
    const std::string recolor = ContentAddress::TextureInfoRecolor(rasterFolder, vectorName);
    // The returned callback keeps a reference to the caller's Answer, so that Answer must stay at
    // its place until the callback has run. The tests therefore size their vectors of answers once
    // and don't grow them afterwards. The rows hold copies of this helper, so they outlive
    // loaderRows().
    const auto text = [](Answer& a) {
        return [&a](const std::string& e, const std::string& t) { ++a.count, a.error = e, a.text = t; };
    };
    const auto image = [](Answer& a) {
        return [&a](const std::string& e, std::shared_ptr<plat::Texture> t) {
            ++a.count, a.error = e, a.texture = std::move(t);
        };
    };
    return {
        {"LoadServerAlbumData",
         Kind::Text,
         {config},
         {},
         [=](GlobalControl& gc, Answer& a) { gc.LoadServerAlbumData(config, text(a)); }},
        {"LoadServerTextureItem",
         Kind::Text,
         {images},
         {},
         [=](GlobalControl& gc, Answer& a) {
             gc.LoadServerTextureItem(
                 images, someAlbum, [&a](const std::string& e, const std::string& t, Tintora1::Album* album) {
                     ++a.count, a.error = e, a.text = t, a.album = album;
                 });
         }},
        {"LoadAdsState",
         Kind::Text,
         {ads},
         {},
         [=](GlobalControl& gc, Answer& a) { gc.LoadAdsState(ads, text(a)); }},
        {"ServerLoadCompleteTexture",
         Kind::Image,
         {complete},
         {},
         [=](GlobalControl& gc, Answer& a) { gc.ServerLoadCompleteTexture(complete, image(a)); }},
        {"LoadTextureInfo",
         Kind::Archive,
         {info},
         {info},
         [=](GlobalControl& gc, Answer& a) {
             // The app does not carry this picture, so the local address cannot answer and the
             // request goes on to the server.
             gc.LoadTextureInfo(ContentAddress::LocalTextureInfoJson(rasterFolder, rasterName), info,
                                text(a));
         }},
        {"LoadPureVectorTextureInfo",
         Kind::Archive,
         {json, svg, recolor},
         {json, svg, recolor},
         [=](GlobalControl& gc, Answer& a) {
             // Three downloads end in a single callback, so one failing part has to fail the whole
             // answer.
             gc.LoadPureVectorTextureInfo(json, svg, recolor,
                                          [&a](const std::string& e, const std::string& j,
                                               const std::string& s, const std::vector<uint8_t>& r) {
                                              ++a.count, a.error = e, a.text = j, a.svg = s, a.bytes = r;
                                          });
         }},
        {"LoadLineDarft",
         Kind::Image,
         {line},
         {line},
         [=](GlobalControl& gc, Answer& a) {
             gc.LoadLineDarft(ContentAddress::LocalLineDraft(rasterFolder, rasterName), line, image(a));
         }},
    };
}

// With failsText false, as in CutShortArchive, the three Text rows are left out and the four
// Archive and Image rows must still fail. In the other cases all seven rows take part.
bool applies(const LoaderRow& row, const FaultCase& c) {
    return c.failsText || row.kind != Kind::Text;
}

// A file that can't be read yields its error as text instead of stopping the test, so a failed
// comparison prints the reason.
std::string fileBytes(const std::string& path) {
    std::string text, error;
    return plat::fs::readText(path, text, error) ? text : std::string("<missing: ") + error + ">";
}

// Some warning or error line names both texts.
bool logged(const plat::LogCapture& log, const std::string& a, const std::string& b) {
    // Both texts must stand in the same line; an address in one line and its error in another do
    // not count.
    return std::any_of(log.lines().begin(), log.lines().end(), [&](const plat::LogCapture::Line& line) {
        return line.level != plat::LogLevel::Info && line.text.find(a) != std::string::npos &&
               line.text.find(b) != std::string::npos;
    });
}

// The cache folder's files other than the one seeded before the start.
std::vector<std::string> cacheFilesBut(const std::string& seeded) {
    std::vector<std::string> files, others;
    std::string error;
    plat::fs::listFiles(ResourceLoaderManager::CacheFolder(), files, error);
    for (const std::string& file : files)
        if (file != seeded)
            others.push_back(file);
    return others;
}

// Unpacks a served archive with the app's own ExtractArchive, giving the text a loader should
// answer. If unpacking fails, the error text takes its place and shows up in the comparison.
std::string document(const std::string& archive) {
    std::string text, error;
    const auto* data = reinterpret_cast<const uint8_t*>(archive.data());
    return ResourceLoaderManager::ExtractArchive({data, archive.size()}, text, error) ? text : error;
}

// Checks a good answer, and what it left in the cache, against the files the server holds;
// served(address) reads the file of an address.
void expectGood(const LoaderRow& row, const Answer& a,
                const std::function<std::string(const std::string&)>& served) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(a.count, 1);
    EXPECT_EQ(a.error, "");
    const std::string& first = row.addresses.front();
    switch (row.kind) {
    case Kind::Text:
        EXPECT_EQ(a.text, served(first));
        break;
    case Kind::Archive:
        EXPECT_EQ(a.text, document(served(first)));
        // The json and svg are archives and are compared unpacked. The recolour map is passed on
        // as raw PNG bytes, so it is compared with the served file directly.
        if (row.addresses.size() == 3) {
            EXPECT_EQ(a.svg, document(served(row.addresses[1])));
            EXPECT_EQ(std::string(a.bytes.begin(), a.bytes.end()), served(row.addresses[2]));
        }
        break;
    case Kind::Image: {
        // A failed ASSERT leaves only this helper: the cache check for this row is skipped, but
        // the calling test goes on with the next row.
        ASSERT_TRUE(a.texture);
        plat::Image expected;
        std::string error;
        const std::string png = served(first);
        ASSERT_TRUE(
            plat::decodePng({reinterpret_cast<const uint8_t*>(png.data()), png.size()}, expected, error));
        EXPECT_EQ(a.texture->width(), expected.width);
        EXPECT_EQ(a.texture->height(), expected.height);
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print the pixel data of both images
        // on a mismatch.
        EXPECT_TRUE(a.texture->toImage().pixels == expected.pixels) << "the pixels of the served PNG";
        break;
    }
    }
    if (std::string(row.name) == "LoadServerTextureItem") {
        EXPECT_EQ(a.album, someAlbum) << "the album comes back unchanged";
    }
    // The cache now holds what the good server sent: the documents, the PNG bytes.
    for (size_t i = 0; i < row.addresses.size(); ++i) {
        const std::string& address = row.addresses[i];
        // Loaders with an empty cached list, such as LoadAdsState, get no cache check here.
        if (std::find(row.cached.begin(), row.cached.end(), address) == row.cached.end())
            continue;
        // Archives are cached as their unpacked document. For the pure-vector row that means index
        // 0 and 1, while index 2, the recolour map, is kept byte for byte as served.
        const bool archive = row.kind == Kind::Archive && i < 2;
        EXPECT_EQ(fileBytes(ResourceLoaderManager::CacheFilePath(address)),
                  archive ? document(served(address)) : served(address))
            << address;
    }
}

} // namespace

// The phases build on each other. The faults come first, while the cache holds nothing but the
// seeded file; then the healed server fills it, which expectGood() reads back. Expiry comes last
// because it removes the whole folder.
TEST_P(NetworkFaults, EveryLoaderReportsTheFaultCachesNothingAndRecovers) {
    const FaultCase& c = GetParam();
    // Cutting the base URL off an address leaves its path inside the content pack, so the expected
    // content is read from disk and not through the server under test.
    const auto served = [this](const std::string& address) {
        return fileBytes(packRoot() + "/" + address.substr(baseUrl().size()));
    };
    std::string seeded; // a cache file from an earlier run
    FaultApp::Options options;
    // The seeded file has to be there before the start-up expiry runs. Without it, a cache that
    // was wrongly cleared would look the same as one that had been empty from the beginning.
    options.beforeStart = [&](const std::filesystem::path&) {
        seeded = ResourceLoaderManager::CacheFilePath("seed://kept");
        std::string error;
        ASSERT_TRUE(plat::fs::createFolders(ResourceLoaderManager::CacheFolder(), error)) << error;
        ASSERT_TRUE(plat::fs::writeText(seeded, "kept", error)) << error;
    };
    FaultApp& app = startApp(options);
    ASSERT_TRUE(app.started());
    GlobalControl& gc = app.gc();
    const std::string dateAddress = ContentAddress::ClearCacheDate();
    const std::vector<LoaderRow> rows = loaderRows();

    // Every loader at once, while cache expiry asks for the date on the first frame.
    std::vector<Answer> answers(rows.size());
    // The calls are made back to back with no frame stepped in between, so the check below also
    // catches a loader that reports a quick failure from inside the call itself.
    for (size_t i = 0; i < rows.size(); ++i)
        if (applies(rows[i], c))
            rows[i].call(gc, answers[i]);
    EXPECT_TRUE(std::all_of(answers.begin(), answers.end(), [](const Answer& a) { return a.count == 0; }))
        << "answers come in a later frame";
    const auto allAnswered = [&] {
        for (size_t i = 0; i < rows.size(); ++i)
            if (applies(rows[i], c) && answers[i].count == 0)
                return false;
        // Cache expiry has no callback to count, so its error line in the log serves as its
        // answer. When text documents are spared, the date loads normally and there is no such
        // line to wait for.
        return !c.failsText || app.log().contains(plat::LogLevel::Error, "ClearCache " + dateAddress);
    };
    ASSERT_TRUE(app.runUntil(allAnswered)) << "no answer within the frame bound";
    // Running on until nothing is left to do gives a second, unwanted answer the time to arrive
    // before the counts are checked.
    ASSERT_TRUE(app.runUntilQuiet());
    for (size_t i = 0; i < rows.size(); ++i) {
        const LoaderRow& row = rows[i];
        const Answer& a = answers[i];
        if (!applies(row, c))
            continue;
        SCOPED_TRACE(row.name);
        EXPECT_EQ(a.count, 1) << "one answer";
        // Some cases have an empty errorPart, which HasSubstr finds in any string. For those, this
        // check is the one that proves a failure was reported.
        ASSERT_NE(a.error, "") << "a fault is never a success";
        EXPECT_THAT(a.error, HasSubstr(c.errorPart));
        EXPECT_FALSE(a.texture);
        EXPECT_TRUE(a.svg.empty() && a.bytes.empty());
        if (row.addresses.size() == 3) {
            EXPECT_TRUE(a.text.empty()) << "the region array is not passed on";
        }
        // For the pure-vector loader the first address is the right one to look for: the parts are
        // fetched in order and the fault hits the first, so the load ends there.
        EXPECT_TRUE(logged(app.log(), row.addresses.front(), a.error))
            << "the address and the error are logged";
        for (const std::string& address : row.addresses)
            EXPECT_FALSE(plat::fs::fileExists(ResourceLoaderManager::CacheFilePath(address))) << address;
    }
    if (c.failsText) {
        SCOPED_TRACE("cache expiry");
        EXPECT_TRUE(plat::fs::fileExists(seeded)) << "the cache stays";
        // The text means "clear the cache". The same line is expected at the end of the test,
        // where the cache really is cleared.
        EXPECT_FALSE(app.log().contains("清除缓存"));
        // No date was stored before the start, so a key here would mean the failed download had
        // been taken for a date.
        EXPECT_FALSE(app.prefs().hasKey("LastClearCacheDate")) << "the stored date stays as it was";
    }

    // Opening a picture: the loading indicator shows, the failure is logged and hides it.
    Tintora1::LoadingItem* loading = gc.GetLoadingItem();
    ASSERT_TRUE(loading);
    for (const auto& [name, isVector] : {std::pair{rasterName, false}, std::pair{vectorName, true}}) {
        const std::string path = std::string(rasterFolder) + "/" + name;
        SCOPED_TRACE("OpenPicture " + path);
        ASSERT_TRUE(Tintora1::OpenPicture(gc, path, isVector));
        // Checked before any frame is stepped, so OpenPicture itself must have started the
        // indicator.
        EXPECT_TRUE(loading->IsSpinning());
        EXPECT_TRUE(
            app.runUntil([&] { return app.log().contains(plat::LogLevel::Error, "OpenPicture: " + path); }));
        // The error line alone doesn't end the wait; the indicator is judged only after the
        // opening has run to its end.
        ASSERT_TRUE(app.runUntilQuiet());
        EXPECT_FALSE(loading->IsSpinning()) << "the indicator does not stay up";
        EXPECT_FALSE(loading->gameObject().activeSelf());
        EXPECT_FALSE(gc.GetSelectedTextureInfo());
    }
    EXPECT_THAT(FaultApp::panelJournal(), ::testing::Not(::testing::Contains("Enter GamePanel")));
    // Looks at the folder as a whole, so a leftover under an unexpected name, such as a partial
    // download, is found as well. The check in the loop above knows only the final names.
    EXPECT_THAT(cacheFilesBut(seeded), ::testing::IsEmpty()) << "nothing of a failed download is cached";

    // The same address now serves the real files: every loader gets them, fresh from the server.
    heal();
    // Requests made under the fault may already be counted, so the counts are noted here and only
    // a rise above them shows that a loader went to the server again.
    std::map<std::string, int> before;
    for (const LoaderRow& row : rows)
        for (const std::string& address : row.addresses)
            before[address] = server().requests(address.substr(baseUrl().size()));
    std::vector<Answer> good(rows.size());
    // All rows run now, including the Text rows that some cases left out before.
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i].call(gc, good[i]);
    ASSERT_TRUE(app.runUntil(
        [&] { return std::all_of(good.begin(), good.end(), [](const Answer& a) { return a.count > 0; }); }));
    ASSERT_TRUE(app.runUntilQuiet());
    for (size_t i = 0; i < rows.size(); ++i) {
        expectGood(rows[i], good[i], served);
        for (const std::string& address : rows[i].addresses)
            EXPECT_GT(server().requests(address.substr(baseUrl().size())), before[address])
                << rows[i].name << " asked the server for " << address;
    }

    // Opening both pictures now reaches the colouring screen, which hides the indicator.
    for (const auto& [name, isVector] : {std::pair{rasterName, false}, std::pair{vectorName, true}}) {
        const std::string path = std::string(rasterFolder) + "/" + name;
        SCOPED_TRACE("OpenPicture " + path + " after healing");
        // The journal is shared and keeps its entries. Without clearing it, the first picture's
        // "Enter GamePanel" would end the wait for the second at once.
        FaultApp::panelJournal().clear();
        ASSERT_TRUE(Tintora1::OpenPicture(gc, path, isVector));
        ASSERT_TRUE(app.runUntil([] {
            const auto& journal = FaultApp::panelJournal();
            return std::find(journal.begin(), journal.end(), "Enter GamePanel") != journal.end();
        }));
        ASSERT_TRUE(gc.GetSelectedTextureInfo());
        EXPECT_EQ(gc.GetSelectedTextureInfo()->Name, name);
        EXPECT_EQ(gc.GetSelectedTextureInfo()->IsPureVector, isVector);
        EXPECT_FALSE(loading->IsSpinning());
        // Leaves the colouring screen and clears its field, so the next picture doesn't open on
        // top of this one.
        gc.PopPanel();
        gc.GameFieldManagerClear();
    }

    // Cache expiry reads the date from the healed server and clears the cache.
    app.prefs().setString("LastClearCacheDate", plat::DateTime::now().addDays(-30).toText());
    // Drops earlier lines, so the message found below must come from this run of the routine.
    app.log().clear();
    gc.startRoutine(GlobalControl::ClearCacheRoutine(gc), "CacheExpiry");
    ASSERT_TRUE(app.runUntil([&] { return !plat::fs::folderExists(ResourceLoaderManager::CacheFolder()); }))
        << "the cache was not cleared";
    // The wait ends as soon as the folder is gone. Two more frames let the routine get to its log
    // line and to storing the date.
    app.app().step(2);
    EXPECT_TRUE(app.log().contains(plat::LogLevel::Info, "清除缓存"));
    // The stored value is the server's text, not the moment of clearing.
    EXPECT_EQ(app.prefs().getString("LastClearCacheDate"), serverDateText());
}

// A fault server over the content pack, for the cases below that need no table.
class OneServer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::is_directory(packRoot())) << packRoot();
        server_ = std::make_unique<testsupport::FaultServer>(packRoot());
        // A date far in the past, unlike the current one NetworkFaults publishes, since the tests
        // here expect cached files to survive the start-up expiry.
        server_->put("ClearCacheDate.txt", "2000/01/01 00:00:00");
        server_->setTrickleInterval(std::chrono::milliseconds(1500));
        std::string error;
        ASSERT_TRUE(server_->start(error)) << error;
    }
    // The new app is built before the assignment destroys the old one, so a test that starts
    // several must reset app_ in between. The returned reference ends with that reset.
    FaultApp& startApp() {
        FaultApp::Options options;
        options.limits.stallSeconds = 1;
        app_ = std::make_unique<FaultApp>(server_->baseUrl(), options);
        return *app_;
    }
    static std::string packRoot() {
        const char* resources = std::getenv("TINTORA_RESOURCES");
        return resources ? (std::filesystem::path(resources).parent_path() / "pack" / "merged").string() : "";
    }
    std::string path(const std::string& address) const { return address.substr(server_->baseUrl().size()); }

    // Declared before app_ and therefore destroyed after it, so the app does not outlive its
    // server.
    std::unique_ptr<testsupport::FaultServer> server_;
    std::unique_ptr<FaultApp> app_;
};

TEST_F(OneServer, ARecolourMapThatFailsLeavesTheEarlierPartsCachedAndItselfOut) {
    const std::string recolorFile = "Testing/Album3/Recolor/" + std::string(vectorName);
    struct Case {
        const char* name;
        Fault fault;
    };
    // A map cut short under its own length looks like a PNG to the first bytes only.
    for (const Case& c : {Case{"cut short", Fault::CutShort}, Case{"reset", Fault::ResetMidBody},
                          Case{"server error", Fault::ServerError}}) {
        SCOPED_TRACE(c.name);
        // The fault is limited to the map's path, so the json and svg of the same picture load
        // normally and the third part alone fails.
        server_->setFault(c.fault, recolorFile);
        FaultApp& app = startApp();
        ASSERT_TRUE(app.started());
        const std::string json = ContentAddress::TextureInfoJson(rasterFolder, vectorName);
        const std::string svg = ContentAddress::TextureInfoSvg(rasterFolder, vectorName);
        const std::string recolor = ContentAddress::TextureInfoRecolor(rasterFolder, vectorName);
        Answer answer;
        app.gc().LoadPureVectorTextureInfo(json, svg, recolor,
                                           [&](const std::string& e, const std::string& j,
                                               const std::string& s, const std::vector<uint8_t>& r) {
                                               ++answer.count, answer.error = e, answer.text = j,
                                                               answer.svg = s;
                                               answer.bytes = r;
                                           });
        ASSERT_TRUE(app.runUntil([&] { return answer.count > 0; }));
        ASSERT_TRUE(app.runUntilQuiet());
        EXPECT_EQ(answer.count, 1);
        // Searching backwards from position 0 makes this a prefix test. The next line asks for
        // more than the prefix, so the cause must follow it.
        EXPECT_EQ(answer.error.rfind("recolorpng", 0), 0u) << answer.error;
        EXPECT_GT(answer.error.size(), std::string("recolorpng").size());
        EXPECT_TRUE(answer.text.empty() && answer.svg.empty() && answer.bytes.empty());
        // The prefix has ten characters, so substr(10) leaves the bare cause, which is what the
        // log line holds next to the address.
        EXPECT_TRUE(logged(app.log(), recolor, answer.error.substr(10)));
        // The answer as a whole failed and came back empty, yet the parts that did arrive stay
        // cached for the next attempt.
        EXPECT_TRUE(plat::fs::fileExists(ResourceLoaderManager::CacheFilePath(json)));
        EXPECT_TRUE(plat::fs::fileExists(ResourceLoaderManager::CacheFilePath(svg)));
        EXPECT_FALSE(plat::fs::fileExists(ResourceLoaderManager::CacheFilePath(recolor)));

        // Healed: the two cached parts come from the cache, the map from the server.
        server_->setFault(Fault::None);
        // Counts taken before the retry: an unchanged json count shows that the cache was used,
        // and exactly one more request for the map shows a single download.
        const int jsonAsked = server_->requests(path(json)), recolorAsked = server_->requests(path(recolor));
        Answer healed;
        app.gc().LoadPureVectorTextureInfo(
            json, svg, recolor,
            [&](const std::string& e, const std::string&, const std::string&, const std::vector<uint8_t>& r) {
                ++healed.count, healed.error = e, healed.bytes = r;
            });
        ASSERT_TRUE(app.runUntil([&] { return healed.count > 0; }));
        ASSERT_TRUE(app.runUntilQuiet());
        EXPECT_EQ(healed.error, "");
        EXPECT_EQ(std::string(healed.bytes.begin(), healed.bytes.end()),
                  fileBytes(packRoot() + "/" + path(recolor)));
        EXPECT_EQ(server_->requests(path(json)), jsonAsked);
        EXPECT_EQ(server_->requests(path(recolor)), recolorAsked + 1);
        EXPECT_TRUE(plat::fs::fileExists(ResourceLoaderManager::CacheFilePath(recolor)));
        // Ends this round's app before the next fault is set and the next app is started. The
        // reference app is dead from here on.
        app_.reset();
    }
}

TEST_F(OneServer, QuittingDuringASlowDownloadEndsItsTransfer) {
    server_->setFault(Fault::Trickle);
    {
        FaultApp& app = startApp();
        ASSERT_TRUE(app.started());
        int answers = 0;
        app.gc().LoadTextureInfo("", ContentAddress::TextureInfoJson(rasterFolder, rasterName),
                                 [&](const std::string&, const std::string&) { ++answers; });
        // Two requests are the least to wait for: the start-up expiry's date file and the archive
        // asked for above.
        ASSERT_TRUE(app.runUntil([&] { return server_->totalRequests() >= 2; }))
            << "date file and archive asked for";
        app.app().step(10);
        // Makes sure there is something to cancel; if the transfers had already ended, the final
        // check would prove nothing.
        EXPECT_GT(plat::appFetcher().pending(), 0u) << "both still trickling";
        app_.reset(); // the app goes away with its routines and their requests
        // Checked after the reset, so an answer given while the app is being taken down would
        // count too.
        EXPECT_EQ(answers, 0);
    }
    // Dropped requests are cancelled on the fetch thread, long before a stall would end them.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(900);
    // No app is left to step frames, so the loop polls the fetcher itself. The 900 ms bound stays
    // under the 1 s stall limit set in startApp().
    while (plat::appFetcher().pending() > 0 && std::chrono::steady_clock::now() < end) {
        plat::appFetcher().poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(plat::appFetcher().pending(), 0u);
}

// The one instantiation of the fault table: TEST_Ps of NetworkFaults in other files run under it too.
INSTANTIATE_TEST_SUITE_P(Faults, NetworkFaults, ::testing::ValuesIn(faultCases()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace contenttest
