/*
 * Builds a temporary resource tree of symlinks around one real folder, so a test can add or
 * replace panel templates without writing into the build's own resources.
 */
#include "support/resource_root.h"

#include <cstdlib>
#include <stdlib.h>

namespace testsupport {

namespace stdfs = std::filesystem;

stdfs::path makeLinkedResourceRoot(const std::string& prefix,
                                   std::initializer_list<const char*> panelsToCopy) {
    const char* built = std::getenv("TINTORA_RESOURCES");
    if (!built || !*built)
        return {};
    std::string pattern = (stdfs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // mkdtemp overwrites the six X characters in pattern with a unique suffix, so pattern names
    // the real folder only after this call.
    if (!mkdtemp(pattern.data()))
        return {};
    const stdfs::path root = pattern;
    for (const auto& entry : stdfs::directory_iterator(built))
        if (entry.path().filename() != "UIPanelPrefabs")
            stdfs::create_directory_symlink(entry.path(), root / entry.path().filename());
    stdfs::create_directories(root / "UIPanelPrefabs");
    // copy_file throws when a named panel does not exist, so a wrong name ends in an exception and
    // not in an empty path.
    for (const char* panel : panelsToCopy)
        stdfs::copy_file(stdfs::path(built) / "UIPanelPrefabs" / panel, root / "UIPanelPrefabs" / panel);
    return root;
}

} // namespace testsupport
