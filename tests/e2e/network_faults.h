// network_faults.h — one fixture for network faults against the running app.
//
// Each case of faultCases() is one way a content server goes wrong (refused, reset in the
// middle of a body, cut short, trickling, a certificate for another host, HTTP 500, a body
// over the ceiling), over plain HTTP or over HTTPS (nginx with the test CA in front of the
// fault server). The fault server serves the build's content pack (the pack made from
// art/) plus a cache-clear date of now; SetUp starts it (and nginx) with the case's fault
// in place, startApp() starts the real app with its content bases there, heal() makes the
// same address a good server.
//
// A test of another screen adds itself to every case with
//   TEST_P(NetworkFaults, GalleryKeepsItsBuiltInAlbums) {
//       FaultApp::Options options;
//       options.standInPanels = {"GamePanel", "CompletedPanel"}; // the real gallery
//       FaultApp& app = startApp(options);
//       ... step with app.runUntil(...), check, heal(), check again ...
//   }
// in a file of tests/e2e/ (the cases are instantiated once, in network_fault_test.cpp).
#pragma once

#include "fault_app.h"
#include "nginx/nginx_server.h"
#include "support/fault_server.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace contenttest {

enum class Transport {
    Http,           // straight to the fault server
    Https,          // nginx with a certificate for 127.0.0.1 in front of it
    HttpsWrongHost, // nginx with a certificate for another host name in front of it (until heal())
};

struct FaultCase {
    const char* name;
    testsupport::Fault fault;
    Transport transport;
    // The fault hits only paths containing this (empty: every path).
    const char* onlyPaths;
    // Whether text documents (catalogue, picture list, advert configuration, cache-clear date)
    // fail too; a body cut short under its own honest length is only another document to them.
    bool failsText;
    // Text that every failed answer's error contains (empty: any error).
    const char* errorPart;
};

inline void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

// The table of faults.
const std::vector<FaultCase>& faultCases();

class NetworkFaults : public ::testing::TestWithParam<FaultCase> {
protected:
    // The limits the app's fetcher runs with here: a 1 s stall time and a 1 MiB body ceiling
    // (the content pack's files are far below it).
    static plat::FetchLimits testLimits();
    // The folder the good server serves: the build's content pack.
    static std::string packRoot();

    void SetUp() override;
    void TearDown() override;

    // Starts the app (its content bases at this case's server, the fetcher limited by
    // testLimits() and trusting the test CA), with the fault in place.
    FaultApp& startApp(FaultApp::Options options = {});
    // The same address serves good content from now on.
    void heal();
    // Ends the running app (before a test removes a data directory it started it over).
    void stopApp() { app_.reset(); }

    testsupport::FaultServer& server() { return *server_; }
    // The content base of this case: the fault server's or nginx's base URL.
    std::string baseUrl() const;
    // The date the good server publishes in "ClearCacheDate.txt".
    const std::string& serverDateText() const { return serverDate_; }

private:
    std::unique_ptr<testsupport::FaultServer> server_;
    std::unique_ptr<nginxtest::NginxServer> nginx_;
    std::unique_ptr<FaultApp> app_;
    std::string serverDate_;
};

} // namespace contenttest
