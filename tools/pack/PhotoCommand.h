// PhotoCommand.h — `tintora-pack photo IMAGE --out DIR [--colours N] [--detail few|normal|many]
// [--name N] [--threads N]`: a photo or drawing made into a picture by the image importer.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace pack {

// Runs the photo command (args[0] == "photo"); returns the process exit code.
int photoCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The traced artwork of a catalogue photo, on one thread (the build runs pictures side by
// side); false with a message for a file that cannot make a picture.
bool photoArtwork(const std::filesystem::path& photo, std::string& svg, std::string& error);

} // namespace pack
