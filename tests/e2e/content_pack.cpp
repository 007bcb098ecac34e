/*
 * Builds zip and PNG bytes and puts them under the root folder. Each write ends in writeBytes, so
 * path joining, folder creation and replacement of old content happen in one place. The two static
 * builders use no root, so a test can alter the bytes before writing them.
 */
#include "content_pack.h"

#include "platform/png.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace contenttest {

namespace stdfs = std::filesystem;

std::string ContentPack::zipBytes(const std::vector<ZipItem>& items) {
    // mkstemp fills in the X's in place, so this must be a writable array; afterwards it holds the
    // real name.
    char pattern[] = "/tmp/tintora-zip-XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd < 0) {
        ADD_FAILURE() << "no temporary file for a zip";
        return {};
    }
    ::close(fd);
    const std::string path = pattern;
    int errorCode = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &errorCode);
    if (!archive) {
        ADD_FAILURE() << "zip_open failed: " << errorCode;
        return {};
    }
    for (const ZipItem& item : items) {
        if (!item.name.empty() && item.name.back() == '/') {
            EXPECT_GE(zip_dir_add(archive, item.name.c_str(), ZIP_FL_ENC_UTF_8), 0) << zip_strerror(archive);
            continue;
        }
        // The final 0 leaves ownership with the item. libzip reads the buffer only in zip_close,
        // so the items must stay alive and unchanged until then.
        zip_source_t* source = zip_source_buffer(archive, item.content.data(), item.content.size(), 0);
        EXPECT_GE(zip_file_add(archive, item.name.c_str(), source, ZIP_FL_ENC_UTF_8), 0)
            << zip_strerror(archive);
    }
    // Entries reach the disk only here, so the read below has to come after it.
    EXPECT_EQ(zip_close(archive), 0) << "zip_close failed";
    std::ifstream file(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    stdfs::remove(path);
    return bytes;
}

std::vector<uint8_t> ContentPack::pngBytes(int width, int height) {
    plat::Image image;
    image.width = width;
    image.height = height;
    image.channels = 4;
    image.pixels.resize(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        // The cast keeps the low 8 bits: byte 0 is 3, byte 36 is 255 and byte 37 wraps from 262 to
        // 6. Alpha varies too.
        image.pixels[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    std::vector<uint8_t> png;
    std::string error;
    EXPECT_TRUE(plat::encodePng(image, png, error)) << error;
    return png;
}

void ContentPack::writeZip(const std::string& path, const std::vector<ZipItem>& items) const {
    writeBytes(path, zipBytes(items));
}

void ContentPack::writeBytes(const std::string& path, std::string_view bytes) const {
    const stdfs::path target = stdfs::path(root_) / path;
    stdfs::create_directories(target.parent_path());
    std::ofstream file(target, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed assertion leaves only this function; writePng still returns its bytes.
    ASSERT_TRUE(file.good()) << "cannot write " << target;
}

std::vector<uint8_t> ContentPack::writePng(const std::string& path, int width, int height) const {
    std::vector<uint8_t> png = pngBytes(width, height);
    writeBytes(path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
    return png;
}

void ContentPack::remove(const std::string& path) const {
    std::error_code ec;
    // A missing file makes remove return false without throwing, which fails the test.
    EXPECT_TRUE(stdfs::remove(stdfs::path(root_) / path, ec)) << path;
}

} // namespace contenttest
