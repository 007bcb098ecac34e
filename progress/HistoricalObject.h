// HistoricalObject.h — the saved progress of one started picture.
//
// Keyed by picture name (TextureInfoName) alone: a picture shown in two albums has one
// record. Its progress document is compact JSON with the nine fields in declaration
// order and every character outside printable ASCII written as \uXXXX (upper-case hex);
// the reader takes any valid JSON object with these keys in any order.
//
// Fields are public and named as in the progress document. The three names read null
// as empty text, the coloured-region list reads null as empty.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Tintora1 {

class HistoricalObject {
public:
    std::string AlbumName;                        // album the picture was opened from (display name)
    std::string TextureInfoName;                  // picture name; the record's key
    std::string TextureInfoFolderName;            // the album's folder name (builds the picture's URLs)
    std::optional<std::string> ColoringProgress;  // "57%"; "100%" marks a finished picture
    int32_t NumberOfPrompts = 0;                  // hints left
    std::optional<std::string> StorageTime;       // local time of the last save, plat::DateTime text
    std::vector<int32_t> List_HistoricalColoring; // PartIds in the order they were coloured
    bool IsPureVector = false;
    bool IsLoad = false; // the finished-picture image ships with the app

    // Everything empty, 0 or false (what the reader starts from).
    HistoricalObject() = default;
    // A fresh record: 3 hints, nothing coloured, no progress text or save time.
    HistoricalObject(std::string albumName, std::string textureInfoName, std::string textureInfoFolderName,
                     bool isPureVector, bool isLoad);

    void SetColoringProgress(std::optional<std::string> value) { ColoringProgress = std::move(value); }
    // Negative counts become 0.
    void SetNumberOfPrompts(int32_t number) { NumberOfPrompts = number < 0 ? 0 : number; }
    // StorageTime = now, local time.
    void UpdateStorageTime();
    void SetIsPureVector(bool isPureVector) { IsPureVector = isPureVector; }

    // The progress document.
    std::string ToJson() const;
    // Reads a progress document into `out` (start from a default record); false with the
    // reason when it is not JSON, not an object, or a value has the wrong type.
    static bool FromJson(std::string_view json, HistoricalObject& out, std::string& error);
};

} // namespace Tintora1
