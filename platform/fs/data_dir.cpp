/*
 * Turns caller paths into absolute ones under a shared data root and does the file work on them
 * with POSIX calls and std::filesystem. The path functions go through resolve first, which asks
 * dataRoot for the prefix of a relative path; that first request settles the default root unless
 * setDataRoot ran before it. writeFile names its temporaries with temporaryName, and
 * parseTemporaryName reads the same pattern back for listings and clean-up, so the two must change
 * together. The root is the state shared between calls, guarded by a mutex, along with the counter
 * that numbers the temporaries.
 */
#include "platform/fs.h"

#include "platform/log.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __ANDROID__
#include <SDL_system.h>
#endif

namespace plat::fs {

namespace stdfs = std::filesystem;

namespace {

// Guards rootPath, which dataRoot may fill in lazily while another thread resolves a path.
std::mutex rootMutex;
// Empty means no root has been chosen yet. It is kept without a trailing slash because resolve
// adds the separator itself.
std::string rootPath;

} // namespace

std::string defaultDataRoot() {
#ifdef __ANDROID__
    // The app's private internal storage (Context.getFilesDir()).
    if (const char* internal = SDL_AndroidGetInternalStoragePath()) {
        return internal;
    }
#endif
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // Only an absolute value counts; a relative or empty one falls through to HOME, which gets the
    // same test.
    if (xdg && xdg[0] == '/') {
        return std::string(xdg) + "/tintora";
    }
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') {
        return std::string(home) + "/.local/share/tintora";
    }
    // Last resort without a usable environment: a folder under the current working directory.
    return (stdfs::current_path() / "tintora-data").string();
}

namespace {

std::string withoutTrailingSlash(std::string path) {
    // The size test keeps the root folder itself: "/a//" becomes "/a", but "/" stays "/". An empty
    // string passes through unchanged.
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

std::string errnoText(int code) {
    return std::strerror(code);
}

// write may take fewer bytes than asked, so the loop advances by what was accepted: of 100 bytes
// with 60 written, it goes round again for the last 40. A call interrupted by a signal is
// repeated. Size 0 succeeds at once, which is how an empty file gets written. On false, errno
// still holds the reason for the caller.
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

// The temporary name is unique per process and call, so two writers never share one; it
// starts with "." and carries the writer's process id (see isTemporaryName).
std::string temporaryName(const std::string& fileName) {
    static std::atomic<unsigned> counter{0};
    // For example, the first write of "progress.json" by process 4321 uses
    // ".progress.json.tmp4321-0", and the next write in that process ends in "-1", whatever its
    // target.
    return "." + fileName + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

bool allDigits(std::string_view text) {
    // Empty text is refused, so a missing process id or counter does not pass. The cast is needed
    // because isdigit is undefined for negative char values, which UTF-8 bytes can be.
    return !text.empty() && std::all_of(text.begin(), text.end(),
                                        [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// Splits ".NAME.tmpPID-N" into NAME and PID; false for any other name.
bool parseTemporaryName(std::string_view fileName, std::string_view& target, long& pid) {
    if (fileName.size() < 2 || fileName.front() != '.') {
        return false;
    }
    // Searching from the end lets the target's own name contain ".tmp": ".a.tmp.tmp7-2" gives
    // target "a.tmp" and pid 7. A position below 2 would leave no target name, as in ".tmp7-2".
    const size_t tmp = fileName.rfind(".tmp");
    if (tmp == std::string_view::npos || tmp < 2) {
        return false;
    }
    const std::string_view numbers = fileName.substr(tmp + 4);
    const size_t dash = numbers.find('-');
    // Both sides of the dash must be digits. At most nine digits are taken for the process id, so
    // the number fits a 32-bit long and stol below cannot throw.
    if (dash == std::string_view::npos || !allDigits(numbers.substr(0, dash)) ||
        !allDigits(numbers.substr(dash + 1)) || dash > 9) {
        return false;
    }
    // target is a view into fileName, so the caller must keep that string alive while using it.
    target = fileName.substr(1, tmp - 1);
    pid = std::stol(std::string(numbers.substr(0, dash)));
    return true;
}

// fsync of the folder makes the rename itself survive a power loss.
void syncFolder(const std::string& folder) {
    // Best effort: a folder that cannot be opened is skipped without an error, since the change it
    // would flush has already been made.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

const std::string& dataRoot() {
    std::lock_guard lock(rootMutex);
    // The default is worked out on the first request only. Calling setDataRoot earlier therefore
    // means the default folder is not created at all.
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
    // Normalising is done on the text alone, so the folder need not exist yet: "data/../x" given
    // in /home/u becomes "/home/u/x".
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
    // The lock covers just the assignment; the slower folder creation above runs outside it. A
    // folder that could not be created is logged, and the root still changes.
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
    // Normalising first moves any surplus ".." to the front, so checking the first component is
    // enough: "a/../b" becomes "b" and passes, while "a/../../b" becomes "../b" and is refused.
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
    // The error text is dropped: a path that resolve refuses simply counts as not existing, as
    // does one whose status cannot be read.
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
    stdfs::path folder = stdfs::path(absolute).lexically_normal();
    // A normalised "a/b/" ends in an empty file name. Stepping to its parent gives "a/b", so the
    // same folder is not listed twice in the walk below.
    if (!folder.has_filename()) {
        folder = folder.parent_path();
    }
    std::error_code ec;
    std::vector<stdfs::path> missing; // innermost first
    // Must run before create_directories, since afterwards nothing would be missing. With only the
    // root present, "Cache/img" records Cache/img and then Cache, and the flush at the end covers
    // Cache and then the root. A folder that already exists records nothing and flushes nothing.
    for (stdfs::path p = folder; !p.empty() && p != p.root_path() && !stdfs::exists(p, ec);
         p = p.parent_path()) {
        missing.push_back(p);
    }
    stdfs::create_directories(folder, ec);
    if (ec || !stdfs::is_directory(folder, ec)) {
        error = "cannot create folder " + absolute + ": " +
                (ec ? ec.message() : std::string("a file of that name exists"));
        return false;
    }
    // A new folder's entry lives in its parent: flushing the parents keeps a file written
    // into the new folder from vanishing with it after a power loss.
    for (const stdfs::path& created : missing) {
        syncFolder(created.parent_path().string());
    }
    return true;
}

bool writeFile(std::string_view path, std::span<const uint8_t> bytes, std::string& error) {
    std::string absolute;
    if (!resolve(path, absolute, error)) {
        return false;
    }
    const stdfs::path target(absolute);
    // A path ending in "/" has no file name, and renaming onto it could not produce a file.
    if (target.filename().empty()) {
        error = "cannot write " + absolute + ": no file name";
        return false;
    }
    const std::string folder = target.parent_path().string();
    const std::string temporary = folder + "/" + temporaryName(target.filename().string());
    // O_EXCL makes the open fail if the name is already taken, so an existing file is never
    // written over here. The temporary sits beside the target because rename works only within one
    // file system.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot write " + absolute + ": " + errnoText(errno);
        return false;
    }
    // The bytes must reach the disk before the rename; otherwise a power loss could leave the new
    // name on a file with missing content.
    const bool written = writeAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    // Saved now because the close below may overwrite errno.
    const int writeErrno = errno;
    // close comes first in the condition so that it also runs after a failed write. Its own
    // failure counts too, as some file systems report a write error only then.
    if (::close(fd) != 0 || !written) {
        error = "cannot write " + absolute + ": " + errnoText(written ? errno : writeErrno);
        ::unlink(temporary.c_str());
        return false;
    }
    // The rename replaces an existing target in one step, so a reader sees either the old content
    // or the new. Until it succeeds the target is untouched, and the failure paths only have the
    // temporary to remove.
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

bool readFile(std::string_view path, std::vector<uint8_t>& bytes, std::string& error, size_t maxBytes) {
    std::string absolute;
    if (!resolve(path, absolute, error)) {
        return false;
    }
    // Non-blocking, so a FIFO put where a file belongs is refused below instead of waiting
    // for a writer; it changes nothing for a regular file.
    const int fd = ::open(absolute.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = "cannot read " + absolute + ": " + errnoText(errno);
        return false;
    }
    struct stat info {};
    // The type is checked on the open descriptor, not on the path, so it describes the very file
    // that is read below even if the path is replaced meanwhile.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = "cannot read " + absolute + ": not a file";
        ::close(fd);
        return false;
    }
    // Refuses an oversized file before any memory is reserved for it. Failures up to this point
    // leave the caller's bytes as they were; a later one can leave part of the file in them.
    if (static_cast<uint64_t>(info.st_size) > maxBytes) {
        error = "cannot read " + absolute + ": larger than " + std::to_string(maxBytes) + " bytes";
        ::close(fd);
        return false;
    }
    bytes.clear();
    bytes.reserve(static_cast<size_t>(info.st_size));
    uint8_t buffer[65536];
    // Reads until end of file instead of trusting the reported size, which serves only as a
    // reservation hint; the file may grow or shrink in the meantime.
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
        // With maxBytes 100000, a first read of 65536 bytes fits, but a second of 40000 would make
        // 105536 and is refused before it is appended.
        if (bytes.size() + static_cast<size_t>(got) > maxBytes) { // grew while being read
            error = "cannot read " + absolute + ": larger than " + std::to_string(maxBytes) + " bytes";
            ::close(fd);
            return false;
        }
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    ::close(fd);
    return true;
}

bool readText(std::string_view path, std::string& text, std::string& error, size_t maxBytes) {
    // Reading into a separate buffer leaves text unchanged when the read fails.
    std::vector<uint8_t> bytes;
    if (!readFile(path, bytes, error, maxBytes)) {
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
    // Needed because remove would also delete an empty folder; this limits the call to regular
    // files.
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
    // remove_all treats a missing path as success, so this check is what makes it a failure, and
    // it also keeps a plain file from being deleted here. If remove_all stops part-way, some of
    // the contents may already be gone.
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
    // Cleared only once the folder is open, so a folder that cannot be opened leaves the caller's
    // list alone.
    paths.clear();
    for (const auto& entry : it) {
        std::error_code typeError;
        // A temporary file left by a write that was cut off is not one of the folder's files.
        if (!isTemporaryName(entry.path().filename().string()) && entry.is_regular_file(typeError)) {
            paths.push_back(entry.path().string());
        }
    }
    // Directory iteration has no defined order; sorting makes the result repeatable.
    std::sort(paths.begin(), paths.end());
    return true;
}

bool isTemporaryName(std::string_view fileName) {
    std::string_view target;
    long pid = 0;
    return parseTemporaryName(fileName, target, pid);
}

int removeLeftoverTemporaries(std::string_view folder, std::string_view forFile) {
    std::string absolute, error;
    std::error_code ec;
    if (!resolve(folder, absolute, error) || !stdfs::is_directory(absolute, ec)) {
        return 0;
    }
    const auto now = stdfs::file_time_type::clock::now();
    int removed = 0;
    // The error-code forms of the constructor and increment end the loop on a failure instead of
    // throwing; what was removed until then is still counted.
    for (auto it = stdfs::directory_iterator(absolute, ec); !ec && it != stdfs::directory_iterator();
         it.increment(ec)) {
        const stdfs::directory_entry& entry = *it;
        std::string_view target;
        long pid = 0;
        // Must be a named string that lives through the loop body, because target points into it.
        const std::string name = entry.path().filename().string();
        if (!parseTemporaryName(name, target, pid) || (!forFile.empty() && target != forFile)) {
            continue;
        }
        // A process that still runs may be writing it right now, unless it is very old.
        const bool writerGone =
            pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
        // When the time cannot be read, the file does not count as old, so only an ended writer
        // can get it removed. Age also catches a leftover whose process id has since been given to
        // another running process.
        std::error_code timeError;
        const auto written = stdfs::last_write_time(entry.path(), timeError);
        const bool old = !timeError && now - written > std::chrono::minutes(10);
        std::error_code removeError;
        // remove answers false when the file has already gone, so one cleared by someone else
        // meanwhile is not counted.
        if ((writerGone || old) && stdfs::remove(entry.path(), removeError)) {
            ++removed;
        }
    }
    if (removed > 0) {
        logInfo("removed " + std::to_string(removed) + " temporary file(s) of interrupted writes in " +
                absolute);
    }
    return removed;
}

std::string userPicturesFolder() {
    const char* home = std::getenv("HOME");
    // Trimmed the same way as the tool's answer below, so that "/home/u/" and "/home/u" compare
    // equal.
    const std::string homeDir = home && *home ? withoutTrailingSlash(home) : std::string();
    std::string answer;
    // A fixed command: nothing from outside goes into it.
    if (FILE* p = popen("xdg-user-dir PICTURES 2>/dev/null", "r")) {
        char buf[4096];
        // fgets returns at most 4095 characters a time, so a longer line arrives in pieces that
        // are joined here.
        while (fgets(buf, sizeof buf, p))
            answer += buf;
        pclose(p);
    }
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r'))
        answer.pop_back();
    answer = withoutTrailingSlash(answer);
    // If the tool is absent, answer stays empty and the fallback below applies, as it does for a
    // relative path.
    if (!answer.empty() && answer[0] == '/' && answer != homeDir)
        return answer;
    return homeDir.empty() ? std::string() : homeDir + "/Pictures";
}

} // namespace plat::fs
