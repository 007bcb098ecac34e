/*
 * Checks what ResourceLoaderManager answers through its callbacks and what it leaves in the cache
 * folder, using a local nginx server. The Loader fixture shares one server among its tests but
 * gives each a new rig and loader. Its helpers start a call, step frames until the callback has
 * fired and return what it delivered as an Answer. Many tests publish a body under a content
 * address, load it, then remove or replace the body and load again to learn whether cache or
 * server replied. BuiltInLoader adds a folder of built-in resources to test which source wins.
 */
#include "content/ContentAddress.h"
#include "content/ObjectsFullName.h"
#include "content/ResourceLoaderManager.h"
#include "content_pack.h"
#include "content_rig.h"
#include "nginx/nginx_server.h"
#include "platform/fs.h"
#include "platform/limits.h"
#include "platform/log.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <filesystem>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using contenttest::ContentPack;
using contenttest::ContentRig;
using contenttest::ZipItem;
using Tintora1::ContentAddress;
using Tintora1::ObjectsFullName;
using Tintora1::ResourceLoaderManager;

namespace {

namespace stdfs = std::filesystem;

constexpr const char* build = "com.quorvane.tintora";

// What one loader call answered, and in which frame.
struct Answer {
    // Incremented by the callbacks rather than set, so a second answer to the same call shows up
    // as 2.
    int count = 0;
    uint64_t frame = 0;
    std::string error;
    // May be filled on a failure too: a texture-info call hands over the downloaded body along
    // with the error.
    std::string text;
    std::string svg;
    std::vector<uint8_t> bytes;
    std::shared_ptr<plat::Texture> texture;
};

std::string asText(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// curl's texts name the milliseconds a failure took ("after 0 ms"), which differ run to run.
std::string withoutTiming(std::string error) {
    // If "after " is missing, npos is carried into ms and the text is returned unchanged.
    const size_t after = error.find("after ");
    const size_t ms = after == std::string::npos ? after : error.find(" ms", after);
    if (ms != std::string::npos) {
        // Skips the six characters of "after " and replaces up to the space before "ms": "after 12
        // ms" becomes "after N ms".
        error.replace(after + 6, ms - after - 6, "N");
    }
    return error;
}

// A failed read gives a marker instead of an empty string, so a missing cache file cannot pass for
// an empty one in a comparison.
std::string fileText(const std::string& path) {
    std::string text, error;
    return plat::fs::readText(path, text, error) ? text : "<missing>";
}

// A loopback port nothing listens on (bound, then released).
int closedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zero-initialised, so the port is 0 and bind() lets the system choose a free one;
    // getsockname() then reads back which it was.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    // The port is stored in network byte order and has to be converted before it is printed into
    // an address.
    return ntohs(address.sin_port);
}

class Loader : public ::testing::Test {
protected:
    // Runs once for the Loader tests and again for those of BuiltInLoader, which inherits it, so
    // the server is started anew for the second suite.
    static void SetUpTestSuite() {
        server_ = new nginxtest::NginxServer;
        server_->start(startError_);
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(startError_.empty()) << startError_;
        ASSERT_TRUE(ObjectsFullName::SetContentBase(server_->baseUrl()));
        // resources() is virtual and called from SetUp(), when the test object is fully
        // constructed, so the override of a derived fixture is reached.
        rig_ = std::make_unique<ContentRig>(server_->caFile(), resources());
        loader_ = std::make_unique<ResourceLoaderManager>(nullptr, rig_->host(), &rig_->fetcher());
    }
    void TearDown() override {
        // The loader was given the rig's host and fetcher as raw pointers, so it has to go before
        // the rig that provides them.
        loader_.reset();
        rig_.reset();
        ObjectsFullName::ResetContentBases();
    }

    // Built-in resources of the test; none unless a test overrides it.
    virtual std::string resources() { return {}; }

    // Runs a call until it answers; checks it answered once, in a later frame.
    void await(Answer& answer, const std::function<void(Answer&)>& call) {
        const uint64_t start = rig_->frame();
        call(answer);
        ASSERT_TRUE(rig_->runUntil([&] { return answer.count > 0; })) << "no answer";
        // Three more frames give a surplus callback the time to arrive before the count is
        // checked.
        rig_->app().step(3);
        EXPECT_EQ(answer.count, 1) << "answered more than once";
        // A callback fired from inside the call would carry the starting frame. The strict
        // comparison demands a later one even when the cache replies and no request is needed.
        EXPECT_GT(answer.frame, start) << "answered in the frame of the call";
    }

    Answer textureInfo(const std::string& local, const std::string& server) {
        Answer answer;
        await(answer, [&](Answer& a) {
            loader_->LoadTextureInfo(local, server,
                                     [&a, this](const std::string& error, const std::string& text) {
                                         ++a.count;
                                         a.frame = rig_->frame();
                                         a.error = error;
                                         a.text = text;
                                     });
        });
        return answer;
    }

    // Three addresses, one answer: the callback delivers the document, the SVG and the recolour
    // map's bytes together, and they land in text, svg and bytes.
    Answer pureVector(const std::string& json, const std::string& svg, const std::string& recolor) {
        Answer answer;
        await(answer, [&](Answer& a) {
            loader_->LoadPureVectorTextureInfo(json, svg, recolor,
                                               [&a, this](const std::string& error, const std::string& j,
                                                          const std::string& s,
                                                          const std::vector<uint8_t>& r) {
                                                   ++a.count;
                                                   a.frame = rig_->frame();
                                                   a.error = error;
                                                   a.text = j;
                                                   a.svg = s;
                                                   a.bytes = r;
                                               });
        });
        return answer;
    }

    Answer lineDraft(const std::string& local, const std::string& server) {
        Answer answer;
        await(answer, [&](Answer& a) {
            loader_->LoadLineDarft(local, server,
                                   [&a, this](const std::string& error, std::shared_ptr<plat::Texture> t) {
                                       ++a.count;
                                       a.frame = rig_->frame();
                                       a.error = error;
                                       // The answer takes over a share of the texture, so tests
                                       // can inspect it after the callback has returned.
                                       a.texture = std::move(t);
                                   });
        });
        return answer;
    }

    // Each call makes a new ContentPack on the same folder, so a file written through one can be
    // removed through another.
    static ContentPack pack() { return ContentPack(server_->root()); }
    // The served file of an address on the test server.
    static std::string served(const std::string& address) {
        // Cuts off the base by length without comparing it, so the address must have been built on
        // this server's base. What remains of the first test's address is
        // "Testing/Album3/Json/p12.zip".
        return address.substr(server_->baseUrl().size());
    }

    static nginxtest::NginxServer* server_;
    static std::string startError_;
    std::unique_ptr<ContentRig> rig_;
    std::unique_ptr<ResourceLoaderManager> loader_;
};

nginxtest::NginxServer* Loader::server_ = nullptr;
std::string Loader::startError_;

TEST_F(Loader, TextureInfoIsDownloadedOnceThenReadFromTheCache) {
    const std::string address = ContentAddress::TextureInfoJson("Album3", "p12", build);
    EXPECT_EQ(address, server_->baseUrl() + "Testing/Album3/Json/p12.zip");
    // Two entries show that the first one in the archive becomes the document and the rest are
    // ignored.
    pack().writeZip(served(address), {{"p12.json", "{\"name\":\"p12\"}"}, {"later.json", "ignored"}});

    const Answer first = textureInfo("", address);
    EXPECT_EQ(first.error, "");
    EXPECT_EQ(first.text, "{\"name\":\"p12\"}");
    // The cache file has to equal the document text, so a later load can use it without unzipping.
    EXPECT_EQ(fileText(ResourceLoaderManager::CacheFilePath(address)), first.text)
        << "the extracted document is cached, not the archive";

    // With the file gone from the server, a request would answer 404: only the cache can serve.
    pack().remove(served(address));
    const Answer second = textureInfo("", address);
    EXPECT_EQ(second.error, "");
    EXPECT_EQ(second.text, first.text);

    // The same picture in another album is another address, hence another cache file.
    const std::string other = ContentAddress::TextureInfoJson("Album4", "p12", build);
    // p12 of Album3 is in the cache at this point, so a cache file named after the picture alone
    // would have answered here.
    EXPECT_EQ(textureInfo("", other).error, "HTTP 404");
    EXPECT_FALSE(plat::fs::fileExists(ResourceLoaderManager::CacheFilePath(other)));
}

TEST_F(Loader, DamagedAndEmptyArchivesAreNotCached) {
    const std::string good = ContentPack::zipBytes({{"doc.json", "{}"}});
    struct Case {
        const char* name;
        std::string archive;
        const char* error;
        // Two families of errors: a body that yields no document gets a fixed text ending in a
        // full stop, while one the zip reader rejects gets a colon followed by the reader's own,
        // variable text.
        bool exact; // the error is the whole text, not its start
    };
    // In the second and third rows a usable document follows the directory or the empty entry. The
    // load still fails, because the loader does not search past the first entry.
    const Case cases[] = {
        {"empty-file", "", "Unzip the zip file failed.", true},
        {"directory-first", ContentPack::zipBytes({{"Json/", ""}, {"Json/doc.json", "{}"}}),
         "Unzip the zip file failed.", true},
        {"empty-first-entry", ContentPack::zipBytes({{"doc.json", ""}, {"more.json", "{}"}}),
         "Unzip the zip file failed.", true},
        {"truncated", good.substr(0, good.size() / 2), "Unzip the zip file failed:", false},
        {"not-a-zip", "<html>maintenance</html>", "Unzip the zip file failed:", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string address = ContentAddress::TextureInfoJson("Broken", c.name, build);
        pack().writeBytes(served(address), c.archive);
        const Answer answer = textureInfo("", address);
        if (c.exact) {
            EXPECT_EQ(answer.error, c.error);
        } else {
            // rfind with position 0 can match only at the start, which makes this a prefix test.
            EXPECT_EQ(answer.error.rfind(c.error, 0), 0u) << answer.error;
            EXPECT_GT(answer.error.size(), std::string(c.error).size()) << "the reader's text follows";
        }
        EXPECT_EQ(answer.text, c.archive) << "the downloaded body comes with the failure";
        // Were the body cached, a later load would find the damaged copy before asking the server.
        EXPECT_FALSE(plat::fs::fileExists(ResourceLoaderManager::CacheFilePath(address)));
    }
}

TEST_F(Loader, PureVectorPartsLoadInOrderAndStayCachedUpToAFailure) {
    struct Case {
        const char* name;
        // Parts are put on the server independently of each other, so a row can offer later parts
        // although an earlier one is missing.
        bool json, svg, recolor; // which parts the server has
        const char* error;
        bool jsonCached, svgCached, recolorCached;
    };
    // The parts are fetched as document, SVG, recolour map, and the first failure ends the call.
    // In "no-json" the other two are available yet stay uncached; in "no-recolor" the first two
    // are kept. A failure of the map is told apart by "recolorpng" put directly before the error,
    // which gives "recolorpngHTTP 404".
    const Case cases[] = {
        {"no-json", false, true, true, "HTTP 404", false, false, false},
        {"no-svg", true, false, true, "HTTP 404", true, false, false},
        {"no-recolor", true, true, false, "recolorpngHTTP 404", true, true, false},
        {"complete", true, true, true, "", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string json = ContentAddress::TextureInfoJson("Vector", c.name, build);
        const std::string svg = ContentAddress::TextureInfoSvg("Vector", c.name, build);
        const std::string recolor = ContentAddress::TextureInfoRecolor("Vector", c.name, build);
        std::vector<uint8_t> png;
        if (c.json) {
            // The case name goes into the document, for example ["complete"], so an answer taken
            // from another case's file would be noticed.
            pack().writeZip(served(json), {{"a.json", std::string("[\"") + c.name + "\"]"}});
        }
        if (c.svg) {
            pack().writeZip(served(svg), {{"a.svg", "<svg/>"}});
        }
        if (c.recolor) {
            png = pack().writePng(served(recolor), 4, 2);
        }
        const Answer answer = pureVector(json, svg, recolor);
        EXPECT_EQ(answer.error, c.error);
        EXPECT_EQ(plat::fs::fileExists(ResourceLoaderManager::CacheFilePath(json)), c.jsonCached);
        EXPECT_EQ(plat::fs::fileExists(ResourceLoaderManager::CacheFilePath(svg)), c.svgCached);
        EXPECT_EQ(plat::fs::fileExists(ResourceLoaderManager::CacheFilePath(recolor)), c.recolorCached);
        if (!answer.error.empty()) {
            // A failed call hands over none of the parts, not even those it has just loaded and
            // cached.
            EXPECT_TRUE(answer.text.empty() && answer.svg.empty() && answer.bytes.empty());
            continue;
        }
        EXPECT_EQ(answer.text, std::string("[\"") + c.name + "\"]");
        EXPECT_EQ(answer.svg, "<svg/>");
        EXPECT_EQ(answer.bytes, png);
        EXPECT_EQ(fileText(ResourceLoaderManager::CacheFilePath(recolor)), asText(png))
            << "the PNG bytes unchanged";

        // Everything cached: the server is no longer needed.
        pack().remove(served(json));
        pack().remove(served(svg));
        pack().remove(served(recolor));
        const Answer cached = pureVector(json, svg, recolor);
        EXPECT_EQ(cached.error, "");
        EXPECT_EQ(cached.text, answer.text);
        EXPECT_EQ(cached.svg, answer.svg);
        EXPECT_EQ(cached.bytes, png);
    }
}

TEST_F(Loader, RecolourMapThatIsNoWholePngFailsAndIsNotCached) {
    // Cut in half, this PNG still opens with the right signature, so a look at the first bytes
    // alone would accept it.
    const std::vector<uint8_t> png = ContentPack::pngBytes(16, 16);
    const struct {
        const char* name;
        std::string body;
    } cases[] = {
        {"portal", "<html>sign in to the network</html>"},
        {"cut-short", std::string(png.begin(), png.begin() + static_cast<long>(png.size() / 2))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string json = ContentAddress::TextureInfoJson("Vector", c.name, build);
        const std::string svg = ContentAddress::TextureInfoSvg("Vector", c.name, build);
        const std::string recolor = ContentAddress::TextureInfoRecolor("Vector", c.name, build);
        // The document and the SVG are sound, so the recolour map is the one part that can fail
        // the call.
        pack().writeZip(served(json), {{"a.json", "[]"}});
        pack().writeZip(served(svg), {{"a.svg", "<svg/>"}});
        pack().writeBytes(served(recolor), c.body);
        const Answer answer = pureVector(json, svg, recolor);
        EXPECT_EQ(answer.error.rfind("recolorpng", 0), 0u) << answer.error;
        // The prefix alone would not tell why the map was refused.
        EXPECT_GT(answer.error.size(), std::string("recolorpng").size()) << "the decoder's text follows";
        EXPECT_TRUE(answer.text.empty() && answer.svg.empty() && answer.bytes.empty());
        // The SVG is loaded before the map, so its cache file survives the map's failure.
        EXPECT_TRUE(plat::fs::fileExists(ResourceLoaderManager::CacheFilePath(svg)));
        EXPECT_FALSE(plat::fs::fileExists(ResourceLoaderManager::CacheFilePath(recolor)));
        // The warning has to contain the map's address, which identifies the bad file among the
        // three.
        EXPECT_TRUE(rig_->app().log().contains(plat::LogLevel::Warning, recolor));
    }
}

TEST_F(Loader, PicturesLargerThanTheCanvasAreRefusedFromTheHeaderAndNotCached) {
    // Line drawings and recolour maps live on the 1024 x 1024 canvas: one pixel more is refused
    // (a few hundred bytes of zeros could otherwise claim 8192 x 8192 pixels, 256 MB each).
    const struct {
        int side;
        // The limit itself is still accepted: a side of 1024 passes and 1025 is refused.
        bool accepted;
    } sizes[] = {{plat::limits::pictureSide, true}, {plat::limits::pictureSide + 1, false}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.side);
        const std::string name = "side" + std::to_string(size.side);
        const std::string line = ContentAddress::LineDraft("Album3", name, build);
        pack().writePng(served(line), size.side, size.side);
        const Answer drawing = lineDraft("", line);
        EXPECT_EQ(drawing.error.empty(), size.accepted) << drawing.error;
        // An accepted drawing comes with a texture, a refused one with a null pointer.
        EXPECT_EQ(static_cast<bool>(drawing.texture), size.accepted);
        if (!size.accepted) {
            EXPECT_NE(drawing.error.find("larger than 1024 pixels on a side"), std::string::npos)
                << drawing.error;
        }
        // Leaves room for a cache file written after the answer, so that its absence in the
        // refused case means something.
        rig_->app().step(2);
        EXPECT_EQ(plat::fs::fileExists(ResourceLoaderManager::CacheFilePath(line)), size.accepted);

        const std::string json = ContentAddress::TextureInfoJson("Vector", name, build);
        const std::string svg = ContentAddress::TextureInfoSvg("Vector", name, build);
        const std::string recolor = ContentAddress::TextureInfoRecolor("Vector", name, build);
        // Sound companions again, so the outcome of the call depends on the size of the map alone.
        pack().writeZip(served(json), {{"a.json", "[]"}});
        pack().writeZip(served(svg), {{"a.svg", "<svg/>"}});
        pack().writePng(served(recolor), size.side, size.side);
        const Answer map = pureVector(json, svg, recolor);
        EXPECT_EQ(map.error.empty(), size.accepted) << map.error;
        EXPECT_EQ(plat::fs::fileExists(ResourceLoaderManager::CacheFilePath(recolor)), size.accepted);
    }
}

TEST_F(Loader, DocumentsPastTheirLimitAreRefusedAndAtItAccepted) {
    // A texture-info document of exactly the limit, and one byte more; both zip to a few KB.
    const auto document = [](size_t bytes) {
        // The head takes 8 bytes and the tail 2, so a document of 100 bytes gets 90 times "x" and
        // is valid JSON of exactly the requested size. A request below 10 bytes would underflow
        // the subtraction.
        const std::string head = "{\"pad\":\"", tail = "\"}";
        return head + std::string(bytes - head.size() - tail.size(), 'x') + tail;
    };
    const struct {
        const char* name;
        size_t bytes;
        bool accepted;
    } cases[] = {{"at-limit", plat::limits::textureInfoBytes, true},
                 {"over-limit", plat::limits::textureInfoBytes + 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string address = ContentAddress::TextureInfoJson("Big", c.name, build);
        pack().writeZip(served(address), {{"a.json", document(c.bytes)}});
        const Answer answer = textureInfo("", address);
        EXPECT_EQ(answer.error.empty(), c.accepted) << answer.error;
        // Checks both directions: an accepted document arrives at full length, and a refused one
        // must not be handed over at that length.
        EXPECT_EQ(answer.text.size() == c.bytes, c.accepted);
        EXPECT_EQ(plat::fs::fileExists(ResourceLoaderManager::CacheFilePath(address)), c.accepted);
    }
}

TEST_F(Loader, ABrokenDocumentIsNeverCachedAndABrokenCacheIsFetchedAgain) {
    const std::string address = ContentAddress::TextureInfoJson("Album3", "poisoned", build);
    // The test plants broken text in this very file, the one the loader looks up for the address.
    const std::string cacheFile = ResourceLoaderManager::CacheFilePath(address);
    // The archive unzips, but its document is cut short.
    pack().writeZip(served(address), {{"a.json", "{\"Name\":\"poi"}});
    const Answer broken = textureInfo("", address);
    EXPECT_NE(broken.error, "");
    EXPECT_FALSE(plat::fs::fileExists(cacheFile)) << "a broken document stays out of the cache";

    // A cache poisoned earlier (before this check, or damaged on the disk) heals once the
    // server is fixed, without waiting for the server's cache-clear date.
    std::string error;
    // The refused document above was not cached, so the folder may not exist yet and the write
    // below would have nowhere to go.
    ASSERT_TRUE(plat::fs::createFolders(ResourceLoaderManager::CacheFolder(), error)) << error;
    ASSERT_TRUE(plat::fs::writeText(cacheFile, "{\"Name\":\"poi", error)) << error;
    pack().writeZip(served(address), {{"a.json", "{\"Name\":\"poisoned\"}"}});
    const Answer healed = textureInfo("", address);
    EXPECT_EQ(healed.error, "");
    EXPECT_EQ(healed.text, "{\"Name\":\"poisoned\"}");
    // The good document replaces the broken copy on disk, so the next load need not go to the
    // server again.
    EXPECT_EQ(fileText(cacheFile), healed.text);
    EXPECT_TRUE(rig_->app().log().contains(plat::LogLevel::Warning, "cached copy unusable"));

    // The same for a pure-vector picture's parts and a line drawing whose cached PNG is cut short.
    const std::string json = ContentAddress::TextureInfoJson("Vector", "poisoned", build);
    const std::string svg = ContentAddress::TextureInfoSvg("Vector", "poisoned", build);
    const std::string recolor = ContentAddress::TextureInfoRecolor("Vector", "poisoned", build);
    pack().writeZip(served(json), {{"a.json", "[]"}});
    pack().writeZip(served(svg), {{"a.svg", "<svg/>"}});
    const std::vector<uint8_t> png = pack().writePng(served(recolor), 8, 8);
    // Each cached part is broken in its own way: a JSON array that stops early, markup that is no
    // SVG, and four bytes of a PNG signature. The call has to fetch all three again.
    ASSERT_TRUE(plat::fs::writeText(ResourceLoaderManager::CacheFilePath(json), "[1,", error));
    ASSERT_TRUE(plat::fs::writeText(ResourceLoaderManager::CacheFilePath(svg), "<html>", error));
    // The escape ends before P, which is no hexadecimal digit, so the literal is the byte 0x89
    // followed by the letters PNG.
    ASSERT_TRUE(plat::fs::writeText(ResourceLoaderManager::CacheFilePath(recolor), "\x89PNG", error));
    const Answer vector = pureVector(json, svg, recolor);
    EXPECT_EQ(vector.error, "");
    EXPECT_EQ(vector.text, "[]");
    EXPECT_EQ(vector.svg, "<svg/>");
    EXPECT_EQ(vector.bytes, png);
    EXPECT_EQ(fileText(ResourceLoaderManager::CacheFilePath(recolor)), asText(png));

    const std::string line = ContentAddress::LineDraft("Album3", "poisoned", build);
    pack().writePng(served(line), 6, 3);
    ASSERT_TRUE(plat::fs::writeText(ResourceLoaderManager::CacheFilePath(line), "\x89PNG", error));
    const Answer drawing = lineDraft("", line);
    EXPECT_EQ(drawing.error, "");
    ASSERT_TRUE(drawing.texture);
    // The planted bytes hold no picture at all, so a width of 6 can only come from the served 6 x
    // 3 drawing.
    EXPECT_EQ(drawing.texture->width(), 6);
}

TEST_F(Loader, LineDraftIsCachedAsThePngBytes) {
    const std::string address = ContentAddress::LineDraft("Album3", "p12", build);
    const std::vector<uint8_t> png = pack().writePng(served(address), 6, 3);
    // A local path is given although this fixture has no built-in resources, so the lookup there
    // misses and the load goes on to the server.
    const Answer first = lineDraft(ContentAddress::LocalLineDraft("Album3", "p12"), address);
    EXPECT_EQ(first.error, "");
    ASSERT_TRUE(first.texture);
    EXPECT_EQ(first.texture->width(), 6);
    EXPECT_EQ(first.texture->height(), 3);
    // The cache holds the downloaded bytes themselves, not a picture decoded and encoded again.
    EXPECT_EQ(fileText(ResourceLoaderManager::CacheFilePath(address)), asText(png));

    pack().remove(served(address));
    // The served file is gone, so this texture has to be decoded from the cached bytes.
    const Answer second = lineDraft("", address);
    EXPECT_EQ(second.error, "");
    ASSERT_TRUE(second.texture);
    EXPECT_EQ(second.texture->width(), 6);

    // A body that is no PNG is an error and stays out of the cache.
    const std::string broken = ContentAddress::LineDraft("Album3", "broken", build);
    // Raw text under a drawing's address: the request succeeds, so the error has to come from
    // decoding.
    pack().writeBytes(served(broken), "not a png");
    const Answer bad = lineDraft("", broken);
    EXPECT_NE(bad.error, "");
    EXPECT_FALSE(bad.texture);
    EXPECT_FALSE(plat::fs::fileExists(ResourceLoaderManager::CacheFilePath(broken)));
}

TEST_F(Loader, PlainFetchesAreNeverCached) {
    const std::string config = ContentAddress::AlbumConfig(build);
    const std::string images = ContentAddress::ImagesJson("Album3", build);
    const std::string ads = ContentAddress::AdsState();
    const std::string complete = ContentAddress::CompleteTexture("Album3", "done");
    pack().writeBytes(served(config), "{\"AlbumCategory\":[]}");
    pack().writeBytes(served(images), "{\"TextureItems\":[]}");
    pack().writeBytes(served(ads), "{\"isAds\":0}");
    pack().writePng(served(complete), 5, 7);

    Answer albumData, albumItems, adsState, completeTexture;
    // A marker, not an album: the address of a local is cast to give a unique non-null pointer. It
    // must not be dereferenced; the loader is expected to hand it back as it came.
    Tintora1::Album* const album = reinterpret_cast<Tintora1::Album*>(&albumItems);
    Tintora1::Album* albumBack = nullptr;
    const uint64_t start = rig_->frame();
    // The four calls are started before a frame is stepped, so they are under way together. That
    // is why await(), which runs one call to its end, is not used here.
    loader_->LoadServerAlbumData(config, [&](const std::string& e, const std::string& t) {
        ++albumData.count, albumData.frame = rig_->frame(), albumData.error = e, albumData.text = t;
    });
    loader_->LoadServerTextureItem(
        images, album, [&](const std::string& e, const std::string& t, Tintora1::Album* al) {
            ++albumItems.count, albumItems.frame = rig_->frame(), albumItems.error = e, albumItems.text = t;
            albumBack = al;
        });
    loader_->LoadAdsState(ads, [&](const std::string& e, const std::string& t) {
        ++adsState.count, adsState.frame = rig_->frame(), adsState.error = e, adsState.text = t;
    });
    loader_->ServerLoadCompleteTexture(complete, [&](const std::string& e, std::shared_ptr<plat::Texture> t) {
        ++completeTexture.count, completeTexture.frame = rig_->frame(), completeTexture.error = e;
        completeTexture.texture = std::move(t);
    });
    ASSERT_TRUE(rig_->runUntil(
        [&] { return albumData.count && albumItems.count && adsState.count && completeTexture.count; }));
    // As in await(), extra frames so that a callback firing twice is caught by the count below.
    rig_->app().step(3);
    EXPECT_EQ(albumData.text, "{\"AlbumCategory\":[]}");
    EXPECT_EQ(albumItems.text, "{\"TextureItems\":[]}");
    EXPECT_EQ(albumBack, album) << "the album comes back unchanged";
    EXPECT_EQ(adsState.text, "{\"isAds\":0}");
    ASSERT_TRUE(completeTexture.texture) << completeTexture.error;
    EXPECT_EQ(completeTexture.texture->width(), 5);
    EXPECT_EQ(completeTexture.texture->height(), 7);
    for (const Answer* a : {&albumData, &albumItems, &adsState, &completeTexture}) {
        EXPECT_EQ(a->error, "");
        EXPECT_EQ(a->count, 1);
        EXPECT_GT(a->frame, start);
    }
    // Even the folder must be absent, which covers cache files of whatever name.
    EXPECT_FALSE(plat::fs::folderExists(ResourceLoaderManager::CacheFolder())) << "nothing was cached";
}

TEST_F(Loader, FetchErrorsArePassedOnUnchanged) {
    // A server that is not there: curl's own text, as a direct fetch gives it.
    const std::string dead = "https://127.0.0.1:" + std::to_string(closedPort()) + "/Testing/A/Json/p.zip";
    // The expected text is taken from a direct request through the same fetcher, so curl's wording
    // is not written into the test.
    auto direct = rig_->fetcher().get(dead);
    ASSERT_TRUE(rig_->runUntil([&] { return direct->done(); }));
    // If this were empty, the comparisons below would accept a load that reported no error.
    ASSERT_NE(direct->error(), "");
    const std::string missing = ContentAddress::TextureInfoJson("Nowhere", "p", build);

    struct Case {
        std::string address;
        std::string error;
    };
    const Case cases[] = {{missing, "HTTP 404"}, {dead, direct->error()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const Answer info = textureInfo("", c.address);
        // Both sides are stripped of their timing, since the direct fetch and the loader's took
        // place at different moments.
        EXPECT_EQ(withoutTiming(info.error), withoutTiming(c.error));
        const Answer line = lineDraft("", c.address);
        EXPECT_EQ(withoutTiming(line.error), withoutTiming(c.error));
        EXPECT_FALSE(line.texture);
        Answer plain;
        await(plain, [&](Answer& a) {
            loader_->LoadServerAlbumData(c.address, [&a, this](const std::string& e, const std::string& t) {
                ++a.count, a.frame = rig_->frame(), a.error = e, a.text = t;
            });
        });
        EXPECT_EQ(withoutTiming(plain.error), withoutTiming(c.error));
        // With one address for all three parts the document fails first, so the error comes
        // without the "recolorpng" prefix of a failed map.
        EXPECT_EQ(withoutTiming(pureVector(c.address, c.address, c.address).error), withoutTiming(c.error));
    }
    EXPECT_NE(textureInfo("", missing).text.find("404 Not Found"), std::string::npos)
        << "the error page comes along";
    // None of the failed loads above may create the folder, let alone a file in it.
    EXPECT_FALSE(plat::fs::folderExists(ResourceLoaderManager::CacheFolder()));

    // A refused name leaves an empty address, which is answered without a fetch.
    EXPECT_EQ(textureInfo("", ContentAddress::TextureInfoJson("..", "p", build)).error, "empty address");
}

// Built-in resources in a folder of the test.
class BuiltInLoader : public Loader {
protected:
    // Called by Loader::SetUp() for each test, so each gets a new folder, filled before the rig is
    // built on it.
    std::string resources() override {
        // mkdtemp() writes the final name over the X characters, so this has to be a modifiable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/tintora-builtin-XXXXXX";
        if (!mkdtemp(pattern)) {
            return {};
        }
        resourceDir_ = pattern;
        ContentPack builtIn(resourceDir_);
        builtIn.writeBytes("Album/Album3/Json/p12.json", "{\"builtIn\":true}");
        // The height of 9 differs from the 8 of the cached drawing in the test below, so the
        // height tells which copy was used.
        builtIn.writePng("Album/Album3/LineDraft/p12.png", 2, 9);
        return resourceDir_;
    }
    void TearDown() override {
        // The base class first destroys the rig that was given this folder; then the folder can be
        // removed.
        Loader::TearDown();
        stdfs::remove_all(resourceDir_);
    }
    std::string resourceDir_;
};

TEST_F(BuiltInLoader, BuiltInCopiesWinOverCacheAndServer) {
    // Nothing is published on the server for these two addresses, so an answer has to come from
    // the built-in folder or the cache.
    const std::string info = ContentAddress::TextureInfoJson("Album3", "p12", build);
    const std::string line = ContentAddress::LineDraft("Album3", "p12", build);
    std::string error;
    ASSERT_TRUE(plat::fs::createFolders(ResourceLoaderManager::CacheFolder(), error)) << error;
    // The built-in and the cached document differ in their text, so the answer names its own
    // source.
    ASSERT_TRUE(plat::fs::writeText(ResourceLoaderManager::CacheFilePath(info), "{\"cached\":true}", error));
    const std::vector<uint8_t> cachedPng = ContentPack::pngBytes(8, 8);
    ASSERT_TRUE(plat::fs::writeFile(ResourceLoaderManager::CacheFilePath(line), cachedPng, error));

    EXPECT_EQ(textureInfo(ContentAddress::LocalTextureInfoJson("Album3", "p12"), info).text,
              "{\"builtIn\":true}");
    const Answer drawing = lineDraft(ContentAddress::LocalLineDraft("Album3", "p12"), line);
    ASSERT_TRUE(drawing.texture) << drawing.error;
    EXPECT_EQ(drawing.texture->height(), 9) << "the built-in drawing, not the cached one";

    // Without a built-in copy the cache serves.
    EXPECT_EQ(textureInfo(ContentAddress::LocalTextureInfoJson("Album3", "other"), info).text,
              "{\"cached\":true}");
    // The local name has no built-in file while the address is still that of p12, whose cached 8 x
    // 8 drawing is then used.
    const Answer cached = lineDraft(ContentAddress::LocalLineDraft("Album3", "other"), line);
    ASSERT_TRUE(cached.texture) << cached.error;
    EXPECT_EQ(cached.texture->height(), 8);
}

} // namespace
