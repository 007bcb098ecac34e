// Commands.h — the command line of tintora-pack, callable in-process (tests do).
//
//   tintora-pack picture ART.svg --out DIR [--name N]
//   tintora-pack photo IMAGE --out DIR [--colours N] [--detail few|normal|many] [--name N]
//   tintora-pack generate DESCRIPTION.json --out ART.svg
//   tintora-pack build CATALOGUE.json|ART_DIR --out PACK [--resources DIR] [--jobs N]
//   tintora-pack render ART.svg --out PREVIEW.png [--scale S] [--center X,Y] [--size WxH] [--filled]
//   tintora-pack check PACK [--resources DIR]
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace pack {

// Runs one command; returns the process exit code (0 success, 1 failure, 2 usage).
// Results and reports go to `out`, problems to `err`.
int runCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace pack
