// PackChecker.h — validating a built pack the way the game will read it.
//
// Every catalogue entry must resolve to its files on each server, every document must
// parse with the game's own readers, every pure-vector region must bind to a shape of the
// SVG and every number label must lie inside its region. Problems are collected, not
// stopped at, so one run lists them all.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace pack {

struct CheckResult {
    size_t pictures = 0;               // pictures checked
    size_t files = 0;                  // files read
    std::vector<std::string> problems; // empty = the pack is sound
};

// `pack` is a pack folder (its merged/ tree is read) or a merged server tree itself;
// `resources`, when not empty, is a resource root whose Album/ folder is checked too.
CheckResult checkPack(const std::filesystem::path& pack, const std::filesystem::path& resources = {});

} // namespace pack
