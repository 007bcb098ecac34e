// PhotoCommand.h — `tintora-pack photo IMAGE --out DIR [--colours N] [--detail few|normal|many]
// [--name N] [--threads N]`: a photo or drawing made into a picture by the image importer.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace pack {

// Runs the photo command (args[0] == "photo"); returns the process exit code.
int photoCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace pack
