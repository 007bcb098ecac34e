/*
 * Runs nginx as a child process behind a throwaway certificate authority. start() makes the folder
 * and the CA, then issueServerCertificate() signs a server certificate and launch() writes the
 * configuration, spawns nginx and polls until the port answers. reissueCertificate() repeats only
 * the last two steps, so the folder, CA and port stay the same. The child is tracked through pid_,
 * which is -1 whenever there is no process to signal or reap.
 */
#include "nginx/nginx_server.h"
#include "support/loopback.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace nginxtest {

namespace stdfs = std::filesystem;

namespace {

// Probes the port with a real connection and drops it at once; a refused connection simply means
// not ready yet.
bool accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

// Runs a program to its end; true when it exits with 0.
bool run(const std::vector<std::string>& argv, const std::string& log) {
    // These pointers refer to the strings in argv, which must stay alive and unchanged until the
    // spawn call returns.
    std::vector<char*> args;
    for (const auto& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    // The argument array has to end with a null pointer, which is how the spawn call finds its
    // length.
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Output and errors open the same log separately; appending keeps them from overwriting each
    // other and keeps the messages of earlier commands.
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    pid_t pid = -1;
    // The variant with p searches PATH, as callers pass a bare program name. It returns the error
    // number itself instead of setting errno.
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        return false;
    }
    int status = 0;
    // A signal can interrupt the wait, so EINTR means wait again rather than give up on the child.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal has no exit code and counts as a failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A file that cannot be opened reads as an empty string, so error messages can be built from logs
// that may not exist.
std::string readAll(const std::string& path) {
    std::ifstream file(path);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

} // namespace

NginxServer::~NginxServer() {
    // nginx keeps its logs, pid file and temporary files in the folder, so it has to end before
    // the folder is removed.
    stop();
    if (!dir_.empty()) {
        std::error_code ec;
        stdfs::remove_all(dir_, ec);
    }
}

std::string NginxServer::baseUrl() const {
    return "https://127.0.0.1:" + std::to_string(port_) + "/";
}

bool NginxServer::start(std::string& error) {
    char pattern[] = "/tmp/tintora-nginx-XXXXXX";
    if (!mkdtemp(pattern)) {
        error = "no temporary folder";
        return false;
    }
    dir_ = pattern;
    // The path is made absolute because nginx would resolve a relative root against its own
    // prefix, not the test's working directory.
    root_ = served_.empty() ? dir_ + "/www" : stdfs::absolute(served_).string();
    caFile_ = dir_ + "/ca.pem";
    stdfs::create_directories(root_);
    stdfs::create_directories(dir_ + "/tmp");
    const std::string log = dir_ + "/openssl.log";
    const std::string d = dir_ + "/";
    if (!run({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
              "-nodes", "-keyout", d + "ca.key", "-out", caFile_, "-days", "2", "-subj",
              "/CN=Tintora Test CA"},
             log)) {
        error = "openssl failed: " + readAll(log);
        return false;
    }
    if (!issueServerCertificate(error)) {
        return false;
    }
    // Chosen once per start() and kept in port_, so a later relaunch comes back at the same
    // address.
    port_ = testsupport::freeLoopbackPort();
    return launch(error);
}

bool NginxServer::reissueCertificate(std::string certificateNames, std::string& error) {
    if (dir_.empty()) {
        error = "not started";
        return false;
    }
    // nginx loads its certificate when it starts, so the old process ends first and a new one
    // picks up the new files.
    stop();
    names_ = std::move(certificateNames);
    return issueServerCertificate(error) && launch(error);
}

bool NginxServer::issueServerCertificate(std::string& error) {
    const std::string d = dir_ + "/";
    const std::string log = d + "openssl.log";
    std::ofstream(d + "server.ext") << "basicConstraints=CA:FALSE\n"
                                       "keyUsage=digitalSignature,keyEncipherment\n"
                                       "extendedKeyUsage=serverAuth\n"
                                       "subjectAltName="
                                    << names_ << "\n";
    // First a new key and signing request, then the CA's signature over it with the extensions
    // from server.ext; if the request fails, the signing is skipped.
    const bool issued =
        run({"openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
             "-keyout", d + "server.key", "-out", d + "server.csr", "-subj", "/CN=Tintora Test Server"},
            log) &&
        run({"openssl", "x509", "-req", "-in", d + "server.csr", "-CA", caFile_, "-CAkey", d + "ca.key",
             "-CAcreateserial", "-out", d + "server.pem", "-days", "2", "-extfile", d + "server.ext"},
            log);
    if (!issued) {
        error = "openssl failed: " + readAll(log);
    }
    return issued;
}

bool NginxServer::launch(std::string& error) {
    const std::string d = dir_ + "/";
    const std::string config = d + "nginx.conf";
    // Proxying passes every byte on as it comes (no buffering), so a slow or broken
    // upstream answer reaches the client as it is, only wrapped in TLS.
    const std::string content = upstreamPort_ ? "    location / {\n"
                                                "      proxy_pass http://127.0.0.1:" +
                                                    std::to_string(upstreamPort_) +
                                                    ";\n"
                                                    "      proxy_buffering off;\n"
                                                    "      proxy_read_timeout 60s;\n"
                                                    "    }\n"
                                              : "    root " + root_ + ";\n";
    // With daemon and master process off, nginx stays the very process that was spawned, so pid_
    // is the one to wait for and signal. The temporary paths are set inside the folder so nginx
    // does not need its system-wide ones.
    std::ofstream(config)
        << "daemon off;\n"
           "master_process off;\n"
           "worker_processes 1;\n"
           "pid "
        << d
        << "nginx.pid;\n"
           "error_log "
        << d
        << "error.log warn;\n"
           "events { worker_connections 64; }\n"
           "http {\n"
           "  access_log off;\n"
           "  client_body_temp_path "
        << d
        << "tmp/body;\n"
           "  proxy_temp_path "
        << d
        << "tmp/proxy;\n"
           "  fastcgi_temp_path "
        << d
        << "tmp/fastcgi;\n"
           "  uwsgi_temp_path "
        << d
        << "tmp/uwsgi;\n"
           "  scgi_temp_path "
        << d
        << "tmp/scgi;\n"
           "  types { text/plain txt; application/json json; application/zip zip; image/png png; }\n"
           "  default_type application/octet-stream;\n"
           "  server {\n"
           "    listen 127.0.0.1:"
        << port_
        << " ssl;\n"
           "    server_name localhost;\n"
           "    ssl_certificate "
        << d
        << "server.pem;\n"
           "    ssl_certificate_key "
        << d << "server.key;\n"
        << content
        << "  }\n"
           "}\n";
    std::vector<std::string> argv{"/usr/sbin/nginx", "-c", config, "-p", d};
    std::vector<char*> args;
    for (auto& a : argv) {
        args.push_back(a.data());
    }
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string out = d + "nginx.out";
    // Truncated on each launch, so a failure message shows only this process's output.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int rc = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        pid_ = -1;
        error = "cannot start /usr/sbin/nginx";
        return false;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        // Checked before the port, so a rejected configuration fails at once with nginx's own
        // message instead of using up the ten seconds. This call also reaps the child, hence pid_
        // is cleared to keep stop() from signalling a stale id.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            error = "nginx exited: " + readAll(out) + readAll(d + "error.log");
            return false;
        }
        if (accepts(port_)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The child is still running here, so stop() ends it before the failure is returned.
    error = "nginx did not accept on port " + std::to_string(port_) + ": " + readAll(d + "error.log");
    stop();
    return false;
}

void NginxServer::stop() {
    // Makes repeated calls harmless: the destructor calls this even after an explicit stop or a
    // failed launch.
    if (pid_ <= 0) {
        return;
    }
    ::kill(pid_, SIGQUIT);
    // SIGQUIT asks nginx to finish its open requests first, and a slow one could hold it up; after
    // five seconds it is killed instead.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    // Zero means the child is still running; its pid means it has ended and been reaped.
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
}

} // namespace nginxtest
