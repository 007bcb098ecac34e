/*
 * Builds the server side of one fault case and starts the app against it. The fault server holds
 * the content; for the HTTPS cases nginx stands in front and passes requests on to it, and
 * baseUrl() picks whichever of the two the app should talk to. SetUp must have run before
 * startApp(), because the app takes its address and CA file from those servers. Healing changes
 * the running servers in place, so the app keeps its address.
 */
#include "network_faults.h"

#include "platform/datetime.h"

#include <cstdlib>
#include <filesystem>

namespace contenttest {

namespace stdfs = std::filesystem;
using testsupport::Fault;

namespace {

constexpr const char* goodNames = "IP:127.0.0.1,DNS:localhost";
// Leaves out the address the app connects to, so the host name check fails although the CA is
// trusted.
constexpr const char* wrongNames = "DNS:content.example.org";

} // namespace

// Built on the first call, so the table doesn't depend on the order in which static objects of
// different files are set up.
const std::vector<FaultCase>& faultCases() {
    // clang-format off
    static const std::vector<FaultCase> cases = {
        {"Refused",                Fault::Refuse,          Transport::Http,           "",        true,  "Couldn't connect"},
        {"ResetMidBody",           Fault::ResetMidBody,    Transport::Http,           "",        true,  "reset by peer"},
        {"ResetMidBodyOverTls",    Fault::ResetMidBody,    Transport::Https,          "",        true,  ""},
        {"CutShortArchive",        Fault::CutShort,        Transport::Http,           "Album3/", false, ""},
        {"CutShortLyingLength",    Fault::CutShortLying,   Transport::Http,           "",        true,  "bytes remaining to read"},
        {"CutShortLyingOverTls",   Fault::CutShortLying,   Transport::Https,          "",        true,  ""},
        {"Trickle",                Fault::Trickle,         Transport::Http,           "",        true,  "too slow"},
        {"TrickleOverTls",         Fault::Trickle,         Transport::Https,          "",        true,  "too slow"},
        {"CertificateForOtherHost",Fault::None,            Transport::HttpsWrongHost, "",        true,  "certificate"},
        {"ServerError",            Fault::ServerError,     Transport::Http,           "",        true,  "HTTP 500"},
        {"OverCeiling",            Fault::Oversize,        Transport::Http,           "",        true,  "body larger than"},
        {"OverCeilingChunked",     Fault::OversizeChunked, Transport::Http,           "",        true,  "body larger than"},
    };
    // clang-format on
    return cases;
}

plat::FetchLimits NetworkFaults::testLimits() {
    plat::FetchLimits limits;
    limits.stallSeconds = 1;
    limits.maxBodyBytes = size_t{1} << 20;
    return limits;
}

std::string NetworkFaults::packRoot() {
    // With /build/resources this gives /build/pack/merged. If the variable is unset the path is
    // empty and SetUp stops at its directory check.
    const char* resources = std::getenv("TINTORA_RESOURCES");
    return resources ? (stdfs::path(resources).parent_path() / "pack" / "merged").string() : std::string();
}

void NetworkFaults::SetUp() {
    const FaultCase& c = GetParam();
    ASSERT_TRUE(stdfs::is_directory(packRoot())) << "no content pack at " << packRoot();
    server_ = std::make_unique<testsupport::FaultServer>(packRoot());
    serverDate_ = plat::DateTime::now().toText();
    server_->put("ClearCacheDate.txt", serverDate_);
    // Slower than the stall time, and larger than the ceiling.
    server_->setTrickleInterval(std::chrono::milliseconds(1500));
    // Twice the ceiling of 1048576 bytes, so 2097152.
    server_->setOversizeBytes(testLimits().maxBodyBytes * 2);
    std::string error;
    ASSERT_TRUE(server_->start(error)) << error;
    if (c.transport != Transport::Http) {
        nginxtest::NginxServer::Options options;
        options.upstreamPort = server_->port();
        options.certificateNames = c.transport == Transport::HttpsWrongHost ? wrongNames : goodNames;
        nginx_ = std::make_unique<nginxtest::NginxServer>(options);
        ASSERT_TRUE(nginx_->start(error)) << error;
    }
    // Set last, once the servers are up.
    server_->setFault(c.fault, c.onlyPaths);
}

void NetworkFaults::TearDown() {
    // Clients go before what they talk to: the app, then nginx, then the fault server behind it.
    app_.reset();
    nginx_.reset();
    server_.reset();
}

std::string NetworkFaults::baseUrl() const {
    return nginx_ ? nginx_->baseUrl() : server_->baseUrl();
}

FaultApp& NetworkFaults::startApp(FaultApp::Options options) {
    app_.reset();
    // Replaces any limits the caller put into options.
    options.limits = testLimits();
    if (nginx_)
        options.caFile = nginx_->caFile();
    app_ = std::make_unique<FaultApp>(baseUrl(), std::move(options));
    return *app_;
}

void NetworkFaults::heal() {
    server_->setFault(Fault::None);
    // Elsewhere the certificate, if there is one, was right from the start.
    if (GetParam().transport == Transport::HttpsWrongHost) {
        std::string error;
        ASSERT_TRUE(nginx_->reissueCertificate(goodNames, error)) << error;
    }
}

} // namespace contenttest
