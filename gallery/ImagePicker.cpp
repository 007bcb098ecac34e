/*
 * Opens the system image picker through a static call on the host activity and then polls for the
 * outcome from a routine, one call per frame. The poll ends when a path arrives, the player backs
 * out, the call throws or the global control is replaced. A chosen path goes to ImportPicture
 * without a callback, so the picture is stored but not opened.
 */
#include "gallery/ImagePicker.h"

#include "app/AdsManager.h"
#include "app/services/GlobalControl.h"
#include "gallery/ImportPicture.h"
#include "platform/android.h"
#include "platform/device.h"
#include "platform/log.h"
#include "platform/scene/routine.h"

#include <memory>

namespace Tintora1 {

namespace {

// Compares addresses only and doesn't dereference gc, which may be gone by the time the routine
// resumes.
GlobalControl* stillCurrent(GlobalControl* gc) {
    return GlobalControl::Instance() == gc ? gc : nullptr;
}

plat::Routine waitForPick(GlobalControl* gc, std::string hostClass) {
    for (;;) {
        plat::WaitAwaiter frame = plat::nextFrame();
        co_await frame;
        GlobalControl* current = stillCurrent(gc);
        if (!current)
            co_return;
        plat::JavaValue picked;
        try {
            picked =
                plat::androidBridge().callStatic(hostClass, "TakePickedImage", {}, plat::JavaType::string());
        } catch (const plat::JavaException&) {
            co_return; // logged by the bridge; the picker cannot answer
        }
        // A null answer holds no string, so get_if returns a null pointer; an empty string is a
        // real answer and ends the wait below.
        const std::string* path = std::get_if<std::string>(&picked);
        if (!path)
            continue; // still choosing
        if (path->empty()) {
            plat::logInfo("ImagePicker: nothing chosen");
            co_return;
        }
        ImportPicture(*current, *path);
        co_return;
    }
}

} // namespace

bool PickImageToImport(GlobalControl& globalControl) {
    plat::AndroidBridge& bridge = plat::androidBridge();
    if (!bridge.available()) {
        plat::logInfo("ImagePicker: no system image picker here; use --import or drop a file on the window");
        return false;
    }
    const std::string hostClass = plat::packageId() + "." + AdsManager::HostActivityClass();
    try {
        bridge.callStatic(hostClass, "PickImage", {}, plat::JavaType::voidType());
    } catch (const plat::JavaException&) {
        return false; // logged by the bridge
    }
    // Reached only when the picker call didn't throw, so no routine is left waiting for a picker
    // that was refused.
    globalControl.startRoutine(waitForPick(&globalControl, hostClass), "ImagePicker");
    return true;
}

} // namespace Tintora1
