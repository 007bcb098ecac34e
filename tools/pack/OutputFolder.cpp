/*
 * Collects output in a hidden folder beside the target and puts it in place with renames. The
 * staging name carries the process id, so two runs for one target do not share a folder. begin()
 * has to come before any write, and link() needs a source that is already staged. Either closing
 * call sets done_, which stops the destructor from deleting the staging folder; on other exits the
 * destructor removes it.
 */
#include "tools/pack/OutputFolder.h"

#include <fstream>
#include <unistd.h>

namespace pack {

namespace fs = std::filesystem;

OutputFolder::OutputFolder(fs::path target) : target_(std::move(target)) {
    // A path with a trailing slash has an empty filename: "out/pack/" becomes "out/pack" here.
    // Otherwise parent_path() below would be the folder itself and staging would land inside the
    // target.
    if (target_.filename().empty())
        target_ = target_.parent_path();
    staging_ =
        target_.parent_path() / ("." + target_.filename().string() + ".staging-" + std::to_string(getpid()));
}

OutputFolder::~OutputFolder() {
    if (!done_) {
        std::error_code ec;
        fs::remove_all(staging_, ec);
    }
}

bool OutputFolder::begin(std::string& error) {
    std::error_code ec;
    // A crashed run that had the same process id may have left files here, and they would be
    // committed with the new ones.
    fs::remove_all(staging_, ec);
    if (!fs::create_directories(staging_, ec) && ec) {
        error = "cannot create " + staging_.string() + ": " + ec.message();
        return false;
    }
    return true;
}

bool OutputFolder::write(std::string_view relative, std::span<const uint8_t> bytes, std::string& error) {
    const fs::path path = staging_ / fs::path(relative);
    std::error_code ec;
    // The error code is not tested: if the parent folder is absent, the stream fails to open and
    // the check after close() reports it.
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Closing flushes the buffer, so a full disk shows up in the stream state before it is tested.
    out.close();
    if (!out) {
        error = "cannot write " + path.string();
        return false;
    }
    return true;
}

bool OutputFolder::writeText(std::string_view relative, std::string_view text, std::string& error) {
    return write(relative, {reinterpret_cast<const uint8_t*>(text.data()), text.size()}, error);
}

bool OutputFolder::link(std::string_view from, std::string_view to, std::string& error) {
    const fs::path src = staging_ / fs::path(from), dst = staging_ / fs::path(to);
    std::error_code ec;
    fs::create_directories(dst.parent_path(), ec);
    // Creating a hard link fails when the name exists, so an earlier file at this path goes first.
    fs::remove(dst, ec);
    fs::create_hard_link(src, dst, ec);
    if (ec) {
        ec.clear();
        fs::copy_file(src, dst, fs::copy_options::overwrite_existing, ec);
    }
    if (ec) {
        error = "cannot copy " + src.string() + " to " + dst.string() + ": " + ec.message();
        return false;
    }
    return true;
}

bool OutputFolder::replaceTarget(std::string& error) {
    std::error_code ec;
    const fs::path old =
        target_.parent_path() / ("." + target_.filename().string() + ".old-" + std::to_string(getpid()));
    fs::remove_all(old, ec);
    if (fs::exists(target_)) {
        // A folder cannot be renamed onto one that has content, so the old target steps aside and
        // is deleted only after the new one is in place.
        fs::rename(target_, old, ec);
        if (ec) {
            error = "cannot move the old " + target_.string() + " aside: " + ec.message();
            return false;
        }
    }
    fs::rename(staging_, target_, ec);
    if (ec) {
        // The message is built before the old folder is moved back, because that rename overwrites
        // ec.
        error = "cannot put " + target_.string() + " in place: " + ec.message();
        fs::rename(old, target_, ec);
        return false;
    }
    done_ = true;
    fs::remove_all(old, ec);
    return true;
}

bool OutputFolder::mergeIntoTarget(std::string& error) {
    std::error_code ec;
    if (!fs::exists(target_)) {
        // Only the parent is created, as replaceTarget() makes the target itself by renaming the
        // staging folder.
        fs::create_directories(target_.parent_path(), ec);
        return replaceTarget(error);
    }
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(staging_)) {
        if (!entry.is_regular_file())
            continue;
        // The path below staging is kept, so "a/b.png" lands at "a/b.png" in the target. A file
        // already there is replaced; others in the target stay.
        const fs::path dst = target_ / fs::relative(entry.path(), staging_);
        fs::create_directories(dst.parent_path(), ec);
        fs::rename(entry.path(), dst, ec);
        if (ec) {
            error = "cannot put " + dst.string() + " in place: " + ec.message();
            return false;
        }
    }
    fs::remove_all(staging_, ec);
    done_ = true;
    return true;
}

} // namespace pack
