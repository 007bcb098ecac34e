// fs.h — the app's private data directory.
//
// One root folder holds everything the app keeps between runs: the download cache,
// saved progress, the preference store, shared images. On the desktop the root is
// $XDG_DATA_HOME/tintora (or ~/.local/share/tintora) unless --data-dir sets it; on
// Android the entry point sets the app's internal storage folder.
//
// Every path argument is either absolute (used as it is, as callers that build
// "root + /Cache/..." do) or relative to the root; a relative path that climbs out of
// the root with ".." is refused. Writes are atomic: the bytes go to a temporary file in
// the same folder (".NAME.tmpPID-N"), are flushed to the disk and then renamed over the
// target, and the folder is flushed too, so a crash leaves the old file or the new one,
// never a part. A crash can leave the temporary file behind: listings skip it and
// removeLeftoverTemporaries clears it at the next start. Failures return false with an
// error text that names the path; nothing here throws.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plat::fs {

// The data root: an absolute path without a trailing "/". Created when first asked for.
const std::string& dataRoot();

// Where the root is when nothing set it: $XDG_DATA_HOME/tintora or ~/.local/share/tintora.
std::string defaultDataRoot();

// The user's pictures folder on the desktop: what `xdg-user-dir PICTURES` names, else
// ~/Pictures (also when the tool names the home folder itself, its answer for "not set");
// empty when there is no home folder.
std::string userPicturesFolder();

// Sets the data root (--data-dir on the desktop, internal storage on Android); relative
// paths are taken from the working directory.
void setDataRoot(std::string path);

// The absolute form of a path (absolute as given; relative joined to the root).
// Returns false with an error for an empty path or a relative one that escapes the root.
bool resolve(std::string_view path, std::string& absolute, std::string& error);

// Whether a regular file / a folder exists at the path.
bool fileExists(std::string_view path);
bool folderExists(std::string_view path);

// Creates the folder and any missing parents (flushing the new entries to the disk);
// true when it exists afterwards.
bool createFolders(std::string_view path, std::string& error);

// Replaces (or creates) the file with the bytes, atomically. The folder must exist.
bool writeFile(std::string_view path, std::span<const uint8_t> bytes, std::string& error);
bool writeText(std::string_view path, std::string_view text, std::string& error);

// Reads the whole file; a file larger than maxBytes, or anything but a regular file (a
// FIFO, a device), is refused with an error.
bool readFile(std::string_view path, std::vector<uint8_t>& bytes, std::string& error,
              size_t maxBytes = SIZE_MAX);
bool readText(std::string_view path, std::string& text, std::string& error, size_t maxBytes = SIZE_MAX);

// Deletes a file; false when it does not exist or cannot be removed.
bool deleteFile(std::string_view path, std::string& error);

// Deletes a folder with everything in it; false when it does not exist or cannot be removed.
bool deleteFolder(std::string_view path, std::string& error);

// The absolute paths of the regular files directly in a folder, sorted by name, without
// the temporary files of writes. False when the folder does not exist or cannot be read.
bool listFiles(std::string_view folder, std::vector<std::string>& paths, std::string& error);

// Whether a file name is that of a write's temporary file (".NAME.tmpPID-N").
bool isTemporaryName(std::string_view fileName);

// Deletes the temporary files that interrupted writes left in a folder: those whose
// writing process has ended, and any older than ten minutes (no write takes that long).
// forFile limits it to the temporaries of that file name. Answers how many were removed
// (logged); a missing folder has none.
int removeLeftoverTemporaries(std::string_view folder, std::string_view forFile = {});

} // namespace plat::fs
