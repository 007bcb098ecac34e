// NginxServer — a real nginx on 127.0.0.1 for end-to-end tests.
//
// start() makes a fresh temporary folder, has openssl create a CA and a server
// certificate for 127.0.0.1 / localhost signed by it, writes an nginx configuration
// (daemon off, pid and logs in the folder) that serves root() over HTTPS on a free port
// (static files only) — or, with Options::upstreamPort, passes every request on to a
// plain-HTTP server on 127.0.0.1 (TLS in front of a test server) —
// starts /usr/sbin/nginx as a child process and waits until the port accepts. The
// destructor stops nginx and removes the folder.
#pragma once

#include <string>
#include <sys/types.h>

namespace nginxtest {

class NginxServer {
public:
    struct Options {
        std::string servedFolder; // served as it is; empty: a fresh empty folder (root())
        int upstreamPort = 0;     // not 0: requests go on to http://127.0.0.1:upstreamPort instead
        // The server certificate's subjectAltName; another name makes every client's host check fail.
        std::string certificateNames = "IP:127.0.0.1,DNS:localhost";
    };

    // Serves a fresh empty folder (root()), or the given folder as it is.
    explicit NginxServer(std::string servedFolder = {}) : served_(std::move(servedFolder)) {}
    explicit NginxServer(Options options)
        : served_(std::move(options.servedFolder)), upstreamPort_(options.upstreamPort),
          names_(std::move(options.certificateNames)) {}
    ~NginxServer();
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    // Starts the server; false with a reason (for the test to report) when it cannot.
    bool start(std::string& error);
    void stop();
    // Restarts on the same port with a new server certificate for these names, signed by
    // the same CA (a server that was misconfigured and is fixed, at the same address).
    bool reissueCertificate(std::string certificateNames, std::string& error);

    int port() const { return port_; }
    // "https://127.0.0.1:PORT/" (with the trailing slash).
    std::string baseUrl() const;
    // The folder served at the base URL; tests put their files there.
    const std::string& root() const { return root_; }
    // The PEM file of the CA that signed the server's certificate.
    const std::string& caFile() const { return caFile_; }

private:
    bool issueServerCertificate(std::string& error);
    bool launch(std::string& error);

    std::string served_, dir_, root_, caFile_;
    int upstreamPort_ = 0;
    std::string names_ = "IP:127.0.0.1,DNS:localhost";
    int port_ = 0;
    pid_t pid_ = -1;
};

} // namespace nginxtest
