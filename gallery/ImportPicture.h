// ImportPicture.h — a photo or drawing from the player's own files made into a picture, for
// `tintora --import FILE`, a file dropped on the window and the gallery's "My pictures" page.
//
// The image is converted by the image importer (import/) on a worker thread; a routine on
// the global control watches it once per frame, logs each stage with its per cent
// ("ImportPicture: palette 32%") and cancels it when the back key goes down. The finished
// picture is stored in the private data directory under "MyPictures/<name>/" and its
// documents are put in the download cache under the addresses the loader asks for folder
// "MyPictures", so that it opens, saves progress and replays like a server picture; its
// finished image is read from its folder (ContentAddress::CompleteTexture). Bad input is
// logged with the importer's message and nothing is stored. One import runs at a time.
#pragma once

#include "content/ContentAddress.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Tintora1 {

class GlobalControl;

// The album folder imported pictures belong to.
inline constexpr const char* MyPicturesFolder = ContentAddress::importedFolderName.data();

// What the import under way has got to, for a progress bar.
struct ImportStatus {
    bool running = false;
    int stage = 0;   // imp::Stage
    int percent = 0; // 0..100 over the whole conversion
    // Counts the imports that ended (stored, failed or cancelled), so that a screen sees one end.
    uint64_t finished = 0;
    std::string lastStored; // the name of the last picture stored, empty before the first
    // Counts the imports that failed (bad input, not stored); a cancelled one is no failure.
    uint64_t failed = 0;
};
ImportStatus CurrentImport();

// Called in a later frame with the stored picture's name.
using ImportedCallBack = std::function<void(const std::string& name)>;

// The picture name an image file gets: "my_" + its name's letters and digits + "_" + the
// first 8 hex digits of the MD5 of its bytes (the same file always gets the same name).
std::string ImportedPictureName(const std::string& file, const std::string& bytes);

// Starts importing FILE; onStored runs once the picture is stored (never on failure), and
// while a picture that will open is made the loading indicator shows. False (logged) when
// the file cannot be read or another import is under way.
bool ImportPicture(GlobalControl& globalControl, const std::string& file, ImportedCallBack onStored = {});

// The names of the imported pictures stored in the data directory, newest first (equal
// times by name); folders whose name no import gives, or without a picture, are left out.
std::vector<std::string> ImportedPictureNames();

// Removes an imported picture: its folder under MyPictures/, the cache files the loader
// reads for it and its saved progress. False (logged) for a name no import could have given.
bool DeleteImportedPicture(GlobalControl& globalControl, const std::string& name);

} // namespace Tintora1
