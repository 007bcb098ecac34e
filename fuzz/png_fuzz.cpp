// PNG decoding on arbitrary bytes; an accepted image is consistent and encodes again.
//
// Almost every mutation breaks a chunk checksum, and the decoder stops there; so the
// input is decoded as it is and then once more with every whole chunk's CRC rewritten,
// which lets mutations reach the chunk readers and the inflater.
#include "fuzz/fuzz_support.h"
#include "platform/png.h"

#include <zlib.h>

namespace {

uint32_t readBigEndian(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// Rewrites the CRC of every complete chunk after the 8-byte signature; false when none changed.
bool fixChunkChecksums(std::vector<uint8_t>& png) {
    bool changed = false;
    size_t at = 8;
    while (at + 12 <= png.size()) {
        const size_t length = readBigEndian(&png[at]);
        if (length > png.size() - at - 12) {
            break;
        }
        const uint32_t crc = static_cast<uint32_t>(crc32(0, &png[at + 4], static_cast<uInt>(length + 4)));
        uint8_t* stored = &png[at + 8 + length];
        if (readBigEndian(stored) != crc) {
            stored[0] = uint8_t(crc >> 24);
            stored[1] = uint8_t(crc >> 16);
            stored[2] = uint8_t(crc >> 8);
            stored[3] = uint8_t(crc);
            changed = true;
        }
        at += 12 + length;
    }
    return changed;
}

void decodeAndCheck(std::span<const uint8_t> bytes) {
    plat::Image image;
    std::string error;
    if (!plat::decodePng(bytes, image, error)) {
        FUZZ_CHECK(!error.empty());
        return;
    }
    FUZZ_CHECK(image.width > 0 && image.height > 0);
    FUZZ_CHECK(image.width <= plat::maxPngSide && image.height <= plat::maxPngSide);
    FUZZ_CHECK(image.channels == 4);
    FUZZ_CHECK(image.pixels.size() == size_t(image.width) * size_t(image.height) * 4);
    // Small images go back through the encoder and decode to the same pixels.
    if (image.pixels.size() <= 1u << 16) {
        std::vector<uint8_t> encoded;
        FUZZ_CHECK(plat::encodePng(image, encoded, error));
        plat::Image again;
        FUZZ_CHECK(plat::decodePng(encoded, again, error));
        FUZZ_CHECK(again.width == image.width && again.height == image.height &&
                   again.pixels == image.pixels);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    decodeAndCheck({data, size});
    std::vector<uint8_t> fixed(data, data + size);
    if (fixChunkChecksums(fixed)) {
        decodeAndCheck(fixed);
    }
    return 0;
}
