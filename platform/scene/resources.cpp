// Resources: files under the resource root, found by path without extension.
#include "platform/resources.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/log.h"

#ifdef __ANDROID__
#include <SDL_rwops.h>
#endif

namespace plat {
namespace {

// Finds resource files under one root directory and reads them whole. The root is set on first
// use, from an environment variable or else "resources", and setRoot replaces it for later
// lookups. Both loaders go through findFile, which checks the path and tries candidate names, and
// then through readWhole. Android uses SDL for file access, other platforms the standard library.
std::string& rootDir() {
    static std::string root = [] {
        const char* env = std::getenv("TINTORA_RESOURCES");
        return std::string(env && *env ? env : "resources");
    }();
    return root;
}

// Refuses paths that could leave the root.
bool safePath(std::string_view path) {
    // An embedded NUL must be refused because c_str() consumers would stop there and open a
    // different name from the one checked.
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos ||
        path.find('\0') != std::string_view::npos)
        return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        std::string_view seg =
            path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // Whole segments are compared, so "a/../b" is refused while "a..b/c" passes.
        if (seg == "..")
            return false;
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return true;
}

#ifdef __ANDROID__
// On Android the resources are the APK's assets: SDL_RWFromFile reads a relative path from
// them (and an absolute one from the file system).
bool isFile(const std::string& p) {
    // Existence is probed by opening the file, so findFile opens and closes a match before
    // readWhole opens it again.
    SDL_RWops* file = SDL_RWFromFile(p.c_str(), "rb");
    if (!file)
        return false;
    SDL_RWclose(file);
    return true;
}

std::optional<std::string> readWhole(const std::string& path) {
    SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
    if (!file)
        return std::nullopt;
    std::string data;
    char buffer[16384];
    size_t n;
    // With an element size of 1 the result is a byte count, so a short last chunk is appended at
    // its exact length.
    while ((n = SDL_RWread(file, buffer, 1, sizeof buffer)) > 0)
        data.append(buffer, n);
    SDL_RWclose(file);
    return data;
}
#else
bool isFile(const std::string& p) {
    std::error_code ec;
    // The error_code overload returns false for a missing path instead of throwing.
    return std::filesystem::is_regular_file(p, ec);
}

std::optional<std::string> readWhole(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return data;
}
#endif

} // namespace

void Resources::setRoot(std::string dir) {
    rootDir() = std::move(dir);
}

const std::string& Resources::root() {
    return rootDir();
}

std::optional<std::string> Resources::findFile(std::string_view path,
                                               std::initializer_list<std::string_view> extensions) {
    if (!safePath(path)) {
        logWarning("resource path '" + std::string(path) +
                   "' is not a relative path inside the resource root; refused");
        return std::nullopt;
    }
    std::string base = rootDir() + "/" + std::string(path);
    // The exact name goes first, so a path that already carries its extension works, and it wins
    // over any extended one.
    if (isFile(base))
        return base;
    // Order decides between siblings: for loadText, "a.json" is taken before "a.txt".
    for (std::string_view ext : extensions) {
        std::string candidate = base + std::string(ext);
        if (isFile(candidate))
            return candidate;
    }
    return std::nullopt;
}

std::optional<std::string> Resources::loadText(std::string_view path) {
    auto file = findFile(path, {".json", ".txt", ".csv", ".xml", ".bytes"});
    // A file that is not found gives no warning here; one that is found but cannot be read does.
    if (!file)
        return std::nullopt;
    auto text = readWhole(*file);
    if (!text)
        logWarning("resource '" + std::string(path) + "': cannot read " + *file);
    return text;
}

std::optional<std::vector<uint8_t>> Resources::loadBytes(std::string_view path,
                                                         std::initializer_list<std::string_view> extensions) {
    auto file = findFile(path, extensions);
    if (!file)
        return std::nullopt;
    auto data = readWhole(*file);
    if (!data) {
        logWarning("resource '" + std::string(path) + "': cannot read " + *file);
        return std::nullopt;
    }
    return std::vector<uint8_t>(data->begin(), data->end());
}

} // namespace plat
