// Base64: the strict decoder on arbitrary text, and the encoder against it.
#include "fuzz/fuzz_support.h"
#include "platform/codec.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    std::vector<uint8_t> decoded;
    std::string error;
    if (plat::decodeBase64(text, decoded, error)) {
        FUZZ_CHECK(decoded.size() <= size / 4 * 3);
        // Accepted text re-encodes to text that decodes to the same bytes.
        std::vector<uint8_t> again;
        FUZZ_CHECK(plat::decodeBase64(plat::encodeBase64(decoded), again, error));
        FUZZ_CHECK(again == decoded);
    } else {
        FUZZ_CHECK(!error.empty());
        FUZZ_CHECK(decoded.empty());
    }

    // Any bytes survive a round trip.
    const std::string encoded = plat::encodeBase64({data, size});
    std::vector<uint8_t> back;
    FUZZ_CHECK(plat::decodeBase64(encoded, back, error));
    FUZZ_CHECK(back.size() == size && std::equal(back.begin(), back.end(), data));
    return 0;
}
