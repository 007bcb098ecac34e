// A temporary resource root over the build's resources, for tests that replace templates.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>

namespace testsupport {

// Makes a new folder (named after prefix) that links every entry of the build's resources
// (TINTORA_RESOURCES) except "UIPanelPrefabs", which is a real folder holding copies of
// the panel templates named, so a test can add its own panels beside them. Returns an
// empty path when TINTORA_RESOURCES is unset or the folder cannot be made.
std::filesystem::path makeLinkedResourceRoot(const std::string& prefix,
                                             std::initializer_list<const char*> panelsToCopy);

} // namespace testsupport
