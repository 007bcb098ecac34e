#include "progress/HistoricalObject.h"

#include "platform/datetime.h"
#include "platform/json.h"

#include <utility>

namespace Tintora1 {

namespace {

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
    return true;
}

} // namespace Tintora1
