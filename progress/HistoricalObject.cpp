/*
 * Turns a progress record into its JSON text and back. Writing always puts out the full set of
 * fields, while reading goes through one JsonObjectReader whose error state is checked after the
 * last field, and then limits and cleans the list of coloured regions. Reading fills the caller's
 * record in place, so after a failure the record may be partly changed and should be discarded.
 */
#include "progress/HistoricalObject.h"

#include "platform/datetime.h"
#include "platform/json.h"
#include "platform/limits.h"
#include "platform/log.h"

#include <unordered_set>
#include <utility>

namespace Tintora1 {

namespace {

// Reading into an optional lets a null through, and the find call then tells null from a missing
// key: null sets the name to empty text, while a missing key leaves it as it was. After a reader
// error the name is left alone too.
void readName(plat::JsonObjectReader& reader, std::string_view key, std::string& out) {
    std::optional<std::string> text;
    reader.read(key, text);
    if (reader.ok() && reader.find(key)) {
        out = text.value_or("");
    }
}

} // namespace

HistoricalObject::HistoricalObject(std::string albumName, std::string textureInfoName,
                                   std::string textureInfoFolderName, bool isPureVector, bool isLoad)
    : AlbumName(std::move(albumName)), TextureInfoName(std::move(textureInfoName)),
      TextureInfoFolderName(std::move(textureInfoFolderName)), NumberOfPrompts(3), IsPureVector(isPureVector),
      IsLoad(isLoad) {}

void HistoricalObject::UpdateStorageTime() {
    StorageTime = plat::DateTime::now().toText();
}

// The order of the calls is the order of fields in the document, and each key must match the one
// FromJson reads.
std::string HistoricalObject::ToJson() const {
    plat::JsonWriter writer;
    writer.beginObject()
        .member("AlbumName", AlbumName)
        .member("TextureInfoName", TextureInfoName)
        .member("TextureInfoFolderName", TextureInfoFolderName)
        .member("ColoringProgress", ColoringProgress)
        .member("NumberOfPrompts", NumberOfPrompts)
        .member("StorageTime", StorageTime)
        .member("List_HistoricalColoring", List_HistoricalColoring)
        .member("IsPureVector", IsPureVector)
        .member("IsLoad", IsLoad)
        .endObject();
    return writer.text();
}

bool HistoricalObject::FromJson(std::string_view json, HistoricalObject& out, std::string& error) {
    nlohmann::json document;
    if (!plat::parseJson(json, document, error)) {
        error = "progress document is not JSON: " + error;
        return false;
    }
    plat::JsonObjectReader reader(document, "HistoricalObject");
    readName(reader, "AlbumName", out.AlbumName);
    readName(reader, "TextureInfoName", out.TextureInfoName);
    readName(reader, "TextureInfoFolderName", out.TextureInfoFolderName);
    reader.read("ColoringProgress", out.ColoringProgress)
        .read("NumberOfPrompts", out.NumberOfPrompts)
        .read("StorageTime", out.StorageTime);
    // A null list reads as nothing coloured.
    const nlohmann::json* coloured = reader.find("List_HistoricalColoring");
    if (coloured && coloured->is_null()) {
        out.List_HistoricalColoring.clear();
    } else {
        reader.read("List_HistoricalColoring", out.List_HistoricalColoring);
    }
    reader.read("IsPureVector", out.IsPureVector).read("IsLoad", out.IsLoad);
    if (!reader.ok()) {
        error = reader.error();
        return false;
    }
    // This check comes before the duplicate search so that the set below is never reserved for an
    // unbounded number of entries.
    if (out.List_HistoricalColoring.size() > plat::limits::regions) {
        error = "List_HistoricalColoring: " + std::to_string(out.List_HistoricalColoring.size()) +
                " entries, more than any picture has regions (" + std::to_string(plat::limits::regions) + ")";
        return false;
    }
    // A region is coloured once; a damaged record listing one twice would count it twice.
    std::unordered_set<int32_t> seen;
    seen.reserve(out.List_HistoricalColoring.size());
    const size_t before = out.List_HistoricalColoring.size();
    // insert reports false for an id already seen, so the first occurrence stays and the colouring
    // order is kept: 4, 7, 4, 9 becomes 4, 7, 9.
    std::erase_if(out.List_HistoricalColoring, [&seen](int32_t id) { return !seen.insert(id).second; });
    // Repeats only cause a warning; the record is still accepted with the shortened list.
    if (out.List_HistoricalColoring.size() != before)
        plat::logWarning("HistoricalObject " + out.TextureInfoName + ": " +
                         std::to_string(before - out.List_HistoricalColoring.size()) +
                         " repeated regions in the record dropped");
    return true;
}

} // namespace Tintora1
