// resources.h — built-in resources, loaded by path without extension.
//
// A resource path is relative to the resource root, '/'-separated and without the file
// extension: "Album/album_config" finds "Album/album_config.json" (or .txt, .csv, ...).
// A path naming a file with its extension works too. Paths that are absolute or climb
// out of the root ("..") are refused with a warning. A missing resource answers none,
// never throws. The root is process-wide: TINTORA_RESOURCES from the environment, else
// "resources" beside the working directory, until setRoot changes it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

class Resources {
public:
    // Sets the folder (a file system path) that resource paths are relative to.
    static void setRoot(std::string dir);
    static const std::string& root();

    // The file system path of a resource: the path as given if that file exists, else the
    // first existing path + extension; none when nothing is there.
    static std::optional<std::string> findFile(std::string_view path,
                                               std::initializer_list<std::string_view> extensions);
    // Whole text of a resource (tries .json, .txt, .csv, .xml, .bytes in that order); none when missing or
    // unreadable.
    static std::optional<std::string> loadText(std::string_view path);
    // Bytes of a resource, given with its extension or found with the extensions given.
    static std::optional<std::vector<uint8_t>>
    loadBytes(std::string_view path, std::initializer_list<std::string_view> extensions = {
                                         ".bytes", ".png", ".jpg", ".zip", ".svg", ".json", ".txt"});
};

} // namespace plat
