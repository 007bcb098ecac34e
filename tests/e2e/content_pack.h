// content_pack.h — small content packs for the content-delivery end-to-end tests.
//
// Writes files into a served folder: zip archives (libzip) with chosen entries, raw
// bytes for damaged or empty archives, PNGs of a given size. Paths are relative to the
// pack's root folder; missing folders are created.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace contenttest {

struct ZipItem {
    std::string name;    // a name ending in "/" is a directory entry
    std::string content; // ignored for directories
};

class ContentPack {
public:
    explicit ContentPack(std::string root) : root_(std::move(root)) {}

    const std::string& root() const { return root_; }

    // A zip archive with these entries, in order (deflated). Fails the test when it cannot be written.
    void writeZip(const std::string& path, const std::vector<ZipItem>& items) const;
    // Exact bytes (a damaged or empty "archive", a date file, a document).
    void writeBytes(const std::string& path, std::string_view bytes) const;
    // A width x height RGBA PNG; returns its bytes.
    std::vector<uint8_t> writePng(const std::string& path, int width, int height) const;
    // Removes a file so that a request for it would now answer 404.
    void remove(const std::string& path) const;

    // The bytes of an archive made from these entries, without writing it.
    static std::string zipBytes(const std::vector<ZipItem>& items);
    // PNG bytes of a width x height RGBA image with a fixed pattern.
    static std::vector<uint8_t> pngBytes(int width, int height);

private:
    std::string root_;
};

} // namespace contenttest
