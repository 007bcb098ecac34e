// NginxServer — a real nginx on 127.0.0.1 for end-to-end tests.
//
// start() makes a fresh temporary folder, has openssl create a CA and a server
// certificate for 127.0.0.1 / localhost signed by it, writes an nginx configuration
// (daemon off, pid and logs in the folder) that serves root() over HTTPS on a free port
// (static files only),
// starts /usr/sbin/nginx as a child process and waits until the port accepts. The
// destructor stops nginx and removes the folder.
#pragma once

#include <string>
#include <sys/types.h>

namespace nginxtest {

class NginxServer {
public:
    // Serves a fresh empty folder (root()), or the given folder as it is.
    explicit NginxServer(std::string servedFolder = {}) : served_(std::move(servedFolder)) {}
    ~NginxServer();
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    // Starts the server; false with a reason (for the test to report) when it cannot.
    bool start(std::string& error);
    void stop();

    int port() const { return port_; }
    // "https://127.0.0.1:PORT/" (with the trailing slash).
    std::string baseUrl() const;
    // The folder served at the base URL; tests put their files there.
    const std::string& root() const { return root_; }
    // The PEM file of the CA that signed the server's certificate.
    const std::string& caFile() const { return caFile_; }

private:
    std::string served_, dir_, root_, caFile_;
    int port_ = 0;
    pid_t pid_ = -1;
};

} // namespace nginxtest
