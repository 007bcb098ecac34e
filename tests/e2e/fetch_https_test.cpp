/*
 * Runs plat::Fetcher against a real nginx over HTTPS and checks what a finished request reports:
 * status, error text and body. The suite setup starts the server and fills its root with archives
 * and text files, which the tests then ask for by relative path. Most tests go through fetch(),
 * which builds a fetcher of its own for each call, so the CA file given to one call does not carry
 * over to the next. The last test uses the app's shared fetcher instead and polls it itself.
 */
#include "nginx/nginx_server.h"
#include "platform/codec.h"
#include "platform/http.h"
#include "platform/log.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

namespace {

namespace stdfs = std::filesystem;

// One nginx for the whole suite: starting it (with new certificates) takes a moment.
class HttpsFetch : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server_ = new nginxtest::NginxServer;
        // A failed start is only remembered here; SetUp() then fails each test with the stored
        // reason. server_ stays set, so the teardown still deletes it.
        if (!server_->start(startError_)) {
            return;
        }
        const std::string zips = std::string(TINTORA_TEST_DATA_DIR) + "/zip/";
        stdfs::create_directories(server_->root() + "/Album3/Json");
        stdfs::copy_file(zips + "two-entries.zip", server_->root() + "/Album3/Json/p12.zip");
        stdfs::copy_file(zips + "truncated.zip", server_->root() + "/Album3/Json/broken.zip");
        std::ofstream(server_->root() + "/ClearCacheDate.txt") << "2024/03/05 07:08:09\n";
        // The space and the non-ASCII letters make this a path that cannot stand in a URL as it
        // is, and fetch() passes it on unescaped.
        stdfs::create_directories(server_->root() + "/精选 album");
        std::ofstream(server_->root() + "/精选 album/images.json") << "{\"TextureItems\":[]}";
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(startError_.empty()) << startError_; }

    // Fetches with a fetcher that trusts the test CA unless told otherwise.
    std::shared_ptr<plat::FetchRequest> fetch(const std::string& path,
                                              const std::string& caFile = server_->caFile()) {
        plat::Fetcher fetcher;
        fetcher.setExtraCaFile(caFile);
        auto request = fetcher.get(server_->baseUrl() + path);
        // No engine runs here to poll each frame, so the loop does it. The 20 second limit turns a
        // hung transfer into a failed expectation; that is not fatal, so the caller still gets the
        // unfinished request back.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!request->done() && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            fetcher.poll();
        }
        EXPECT_TRUE(request->done()) << path;
        return request;
    }

    static nginxtest::NginxServer* server_;
    static std::string startError_;
};

nginxtest::NginxServer* HttpsFetch::server_ = nullptr;
std::string HttpsFetch::startError_;

TEST_F(HttpsFetch, DownloadsAndExtractsAnArchive) {
    auto request = fetch("Album3/Json/p12.zip");
    ASSERT_TRUE(request->ok()) << request->error();
    EXPECT_EQ(request->status(), 200);
    const plat::ZipEntry entry = plat::readFirstZipEntry(request->bytes());
    ASSERT_EQ(entry.status, plat::ZipStatus::Ok) << entry.error;
    EXPECT_EQ(std::string(entry.bytes.begin(), entry.bytes.end()), "{\"name\":\"精选\"}");
}

TEST_F(HttpsFetch, ServerAnswersAndFailures) {
    struct Case {
        const char* path;
        // Compared with the whole error text, so "HTTP 404" must be all that the request reports.
        const char* errorPart; // empty: success
        long status;
    };
    const Case cases[] = {
        {"ClearCacheDate.txt", "", 200},
        {"精选 album/images.json", "", 200},
        {"Album3/Json/missing.zip", "HTTP 404", 404},
        {"Album3/Json/broken.zip", "", 200}, // the transfer is fine; the archive is not
    };
    for (const auto& c : cases) {
        auto request = fetch(c.path);
        EXPECT_EQ(request->status(), c.status) << c.path;
        // Tests the first character: "" begins with the terminating zero and so takes the success
        // branch.
        if (*c.errorPart) {
            EXPECT_EQ(request->error(), c.errorPart) << c.path;
            EXPECT_NE(request->text().find("404 Not Found"), std::string::npos) << "the error page is kept";
        } else {
            EXPECT_EQ(request->error(), "") << c.path;
        }
    }
    EXPECT_EQ(fetch("ClearCacheDate.txt")->text(), "2024/03/05 07:08:09\n");
    EXPECT_EQ(plat::readFirstZipEntry(fetch("Album3/Json/broken.zip")->bytes()).status,
              plat::ZipStatus::Damaged);
}

TEST_F(HttpsFetch, UntrustedCertificateFails) {
    // Without the test CA the system store alone does not know the server's issuer.
    auto request = fetch("ClearCacheDate.txt", "");
    EXPECT_NE(request->error().find("SSL certificate problem"), std::string::npos) << request->error();
    EXPECT_TRUE(request->text().empty());

    // Must exist before the fetch below, because the CA path is handed to the fetcher inside
    // fetch().
    plat::LogCapture log;
    auto unreadable = fetch("ClearCacheDate.txt", "/nonexistent/ca.pem");
    EXPECT_TRUE(log.contains(plat::LogLevel::Error, "extra CA file /nonexistent/ca.pem"));
    EXPECT_NE(unreadable->error().find("SSL certificate problem"), std::string::npos) << unreadable->error();
}

TEST_F(HttpsFetch, ExtraCaFileMayHoldSeveralCertificates) {
    // An unrelated certificate in front of the test CA does not hide it.
    const std::string combined = server_->root() + "/../combined.pem";
    std::ifstream system("/etc/ssl/certs/ca-certificates.crt");
    std::string firstSystemCert;
    // getline drops the line end, so it is put back; stopping at the first END line copies just
    // one certificate.
    for (std::string line; std::getline(system, line);) {
        firstSystemCert += line + "\n";
        if (line == "-----END CERTIFICATE-----") {
            break;
        }
    }
    std::ifstream testCa(server_->caFile());
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the fetcher reads it.
    std::ofstream(combined) << firstSystemCert << testCa.rdbuf();
    auto request = fetch("ClearCacheDate.txt", combined);
    EXPECT_TRUE(request->ok()) << request->error();
}

TEST_F(HttpsFetch, AppFetcherTrustsTheCaNamedInTheEnvironment) {
    // The variable is set only around the appFetcher() call and is gone before the request starts,
    // so the fetcher must have taken up the CA by the time that call returns.
    setenv("TINTORA_CA_FILE", server_->caFile().c_str(), 1);
    plat::Fetcher& fetcher = plat::appFetcher();
    unsetenv("TINTORA_CA_FILE");
    auto request = fetcher.get(server_->baseUrl() + "ClearCacheDate.txt");
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!request->done() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        fetcher.poll();
    }
    EXPECT_TRUE(request->ok()) << request->error();
}

} // namespace
