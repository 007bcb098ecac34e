// ImportPicture.h — a photo or drawing from the player's own files made into a picture, for
// `tintora --import FILE` (and, later, the gallery's "My pictures" entry).
//
// The image is converted by the image importer (import/) on a worker thread; a routine on
// the global control watches it once per frame, logs each stage with its per cent
// ("ImportPicture: palette 32%") and cancels it when the back key goes down. The finished
// picture is stored in the private data directory under "MyPictures/<name>/" and its
// documents are put in the download cache under the addresses the loader asks for folder
// "MyPictures", so that it opens, saves progress and replays like a server picture. Bad
// input is logged with the importer's message and nothing is stored.
#pragma once

#include <string>

namespace Tintora1 {

class GlobalControl;

// The album folder imported pictures belong to.
inline constexpr const char* MyPicturesFolder = "MyPictures";

// The picture name an image file gets: "my_" + its name's letters and digits + "_" + the
// first 8 hex digits of the MD5 of its bytes (the same file always gets the same name).
std::string ImportedPictureName(const std::string& file, const std::string& bytes);

// Starts importing FILE and opens the picture when it is done. False (logged) when the file
// cannot be read.
bool ImportPicture(GlobalControl& globalControl, const std::string& file);

// Removes an imported picture: its folder under MyPictures/, the cache files the loader
// reads for it and its saved progress. False (logged) for a name no import could have given.
bool DeleteImportedPicture(GlobalControl& globalControl, const std::string& name);

} // namespace Tintora1
