#include "platform/fs.h"

#include "platform/log.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace plat::fs {

namespace stdfs = std::filesystem;

namespace {

std::mutex rootMutex;
std::string rootPath;

} // namespace

std::string defaultDataRoot() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') {
        return std::string(xdg) + "/tintora";
    }
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') {
        return std::string(home) + "/.local/share/tintora";
    }
    return (stdfs::current_path() / "tintora-data").string();
}

namespace {

std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

std::string errnoText(int code) {
    return std::strerror(code);
}

bool writeAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// fsync of the folder makes the rename itself survive a power loss.
void syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

const std::string& dataRoot() {
    std::lock_guard lock(rootMutex);
    if (rootPath.empty()) {
        rootPath = withoutTrailingSlash(defaultDataRoot());
        std::error_code ec;
        stdfs::create_directories(rootPath, ec);
        if (ec) {
            logWarning("data directory " + rootPath + " cannot be created: " + ec.message());
        }
    }
    return rootPath;
}

void setDataRoot(std::string path) {
    std::error_code ec;
    std::string absolute = stdfs::absolute(path, ec).lexically_normal().string();
    if (ec || path.empty()) {
        logWarning("data directory '" + path + "' is not usable; keeping the default");
        return;
    }
    absolute = withoutTrailingSlash(absolute);
    stdfs::create_directories(absolute, ec);
    if (ec) {
        logWarning("data directory " + absolute + " cannot be created: " + ec.message());
    }
    std::lock_guard lock(rootMutex);
    rootPath = absolute;
}

bool resolve(std::string_view path, std::string& absolute, std::string& error) {
    if (path.empty()) {
        error = "empty path";
        return false;
    }
    if (path.front() == '/') {
        absolute = std::string(path);
        return true;
    }
    const stdfs::path relative = stdfs::path(std::string(path)).lexically_normal();
    if (!relative.empty() && *relative.begin() == "..") {
        error = "path '" + std::string(path) + "' leaves the data directory";
        return false;
    }
    absolute = dataRoot() + "/" + std::string(path);
    return true;
}

bool fileExists(std::string_view path) {
    std::string absolute, error;
    std::error_code ec;
    return resolve(path, absolute, error) && stdfs::is_regular_file(absolute, ec);
}

bool folderExists(std::string_view path) {
    std::string absolute, error;
    std::error_code ec;
    return resolve(path, absolute, error) && stdfs::is_directory(absolute, ec);
}

bool createFolders(std::string_view path, std::string& error) {
    std::string absolute;
    if (!resolve(path, absolute, error)) {
        return false;
    }
    std::error_code ec;
    stdfs::create_directories(absolute, ec);
    if (ec || !stdfs::is_directory(absolute, ec)) {
        error = "cannot create folder " + absolute + ": " +
                (ec ? ec.message() : std::string("a file of that name exists"));
        return false;
    }
    return true;
}

bool writeFile(std::string_view path, std::span<const uint8_t> bytes, std::string& error) {
    std::string absolute;
    if (!resolve(path, absolute, error)) {
        return false;
    }
    const stdfs::path target(absolute);
    if (target.filename().empty()) {
        error = "cannot write " + absolute + ": no file name";
        return false;
    }
    const std::string folder = target.parent_path().string();
    // The temporary name is unique per process and call, so two writers never share one.
    static std::atomic<unsigned> counter{0};
    const std::string temporary = folder + "/." + target.filename().string() + ".tmp" +
                                  std::to_string(::getpid()) + "-" + std::to_string(counter++);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot write " + absolute + ": " + errnoText(errno);
        return false;
    }
    const bool written = writeAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    const int writeErrno = errno;
    if (::close(fd) != 0 || !written) {
        error = "cannot write " + absolute + ": " + errnoText(written ? errno : writeErrno);
        ::unlink(temporary.c_str());
        return false;
    }
    if (::rename(temporary.c_str(), absolute.c_str()) != 0) {
        error = "cannot write " + absolute + ": " + errnoText(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    syncFolder(folder.empty() ? "/" : folder);
    return true;
}

bool writeText(std::string_view path, std::string_view text, std::string& error) {
    return writeFile(path, {reinterpret_cast<const uint8_t*>(text.data()), text.size()}, error);
}

bool readFile(std::string_view path, std::vector<uint8_t>& bytes, std::string& error) {
    std::string absolute;
    if (!resolve(path, absolute, error)) {
        return false;
    }
    const int fd = ::open(absolute.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot read " + absolute + ": " + errnoText(errno);
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = "cannot read " + absolute + ": not a file";
        ::close(fd);
        return false;
    }
    bytes.clear();
    bytes.reserve(static_cast<size_t>(info.st_size));
    uint8_t buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = "cannot read " + absolute + ": " + errnoText(errno);
            ::close(fd);
            return false;
        }
        if (got == 0) {
            break;
        }
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    ::close(fd);
    return true;
}

bool readText(std::string_view path, std::string& text, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!readFile(path, bytes, error)) {
        return false;
    }
    text.assign(bytes.begin(), bytes.end());
    return true;
}

bool deleteFile(std::string_view path, std::string& error) {
    std::string absolute;
    if (!resolve(path, absolute, error)) {
        return false;
    }
    std::error_code ec;
    if (!stdfs::is_regular_file(absolute, ec)) {
        error = "cannot delete " + absolute + ": no such file";
        return false;
    }
    if (!stdfs::remove(absolute, ec)) {
        error = "cannot delete " + absolute + ": " + ec.message();
        return false;
    }
    return true;
}

bool deleteFolder(std::string_view path, std::string& error) {
    std::string absolute;
    if (!resolve(path, absolute, error)) {
        return false;
    }
    std::error_code ec;
    if (!stdfs::is_directory(absolute, ec)) {
        error = "cannot delete " + absolute + ": no such folder";
        return false;
    }
    stdfs::remove_all(absolute, ec);
    if (ec) {
        error = "cannot delete " + absolute + ": " + ec.message();
        return false;
    }
    return true;
}

bool listFiles(std::string_view folder, std::vector<std::string>& paths, std::string& error) {
    std::string absolute;
    if (!resolve(folder, absolute, error)) {
        return false;
    }
    std::error_code ec;
    stdfs::directory_iterator it(absolute, ec);
    if (ec) {
        error = "cannot list " + absolute + ": " + ec.message();
        return false;
    }
    paths.clear();
    for (const auto& entry : it) {
        std::error_code typeError;
        // A temporary file left by a write that was cut off is not one of the folder's files.
        const std::string name = entry.path().filename().string();
        const bool leftover = name.front() == '.' && name.find(".tmp") != std::string::npos;
        if (!leftover && entry.is_regular_file(typeError)) {
            paths.push_back(entry.path().string());
        }
    }
    std::sort(paths.begin(), paths.end());
    return true;
}

} // namespace plat::fs
