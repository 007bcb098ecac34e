// OutputFolder.h — writing a folder of results so that a failure leaves nothing behind.
//
// Files are written into a hidden staging folder beside the target; only commit() puts
// them in place: replaceTarget() swaps the whole folder in (the old one is removed),
// mergeIntoTarget() moves each file into the target, creating it if needed. A staging folder
// that was not committed is removed when the object goes away.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace pack {

class OutputFolder {
public:
    explicit OutputFolder(std::filesystem::path target);
    ~OutputFolder();
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    // Creates an empty staging folder; false with a message when it cannot.
    bool begin(std::string& error);
    const std::filesystem::path& staging() const { return staging_; }
    const std::filesystem::path& target() const { return target_; }

    // Writes a file at a path relative to the folder, creating parent folders.
    bool write(std::string_view relative, std::span<const uint8_t> bytes, std::string& error);
    bool writeText(std::string_view relative, std::string_view text, std::string& error);
    // Hard-links (or copies) an already staged file to a second relative path.
    bool link(std::string_view from, std::string_view to, std::string& error);

    bool replaceTarget(std::string& error);
    bool mergeIntoTarget(std::string& error);

private:
    std::filesystem::path target_;
    std::filesystem::path staging_;
    bool done_ = false;
};

} // namespace pack
