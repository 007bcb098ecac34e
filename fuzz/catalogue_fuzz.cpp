// The album catalogue: merging a catalogue document into the album map, as the built-in
// catalogue and then the server's are merged at start-up.
#include "app/services/JsonParserManager.h"
#include "fuzz/fuzz_support.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    const std::string_view json(reinterpret_cast<const char*>(data), size);
    Tintora1::AlbumDict albums;
    std::string error;
    if (!Tintora1::JsonParserManager::ParseAlbumData(json, albums, &error)) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    for (const auto& entry : albums) {
        FUZZ_CHECK(entry.second != nullptr);
        FUZZ_CHECK(entry.second->albumName == entry.first);
        FUZZ_CHECK(entry.second->Dict_TextureItem.size() == 0);
    }
    // Merging the same catalogue again only finds albums the map has.
    const size_t count = albums.size();
    FUZZ_CHECK(Tintora1::JsonParserManager::ParseAlbumData(json, albums, &error));
    FUZZ_CHECK(albums.size() == count);
    return 0;
}
