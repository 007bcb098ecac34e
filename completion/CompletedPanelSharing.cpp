// CompletedPanel: saving the finished picture into the phone's gallery and sharing it.
//
// Both wait for the replay, then read the line drawing's rectangle back from the rendered
// screen at the end of a frame. On Android the gallery folder and the media scan come
// from the helper library com.webelinx.androidutils.Utils and sharing opens the system's
// share sheet; elsewhere both write into the private data directory and stop there.
#include <array>
#include <stdexcept>

#include "app/services/GlobalControl.h"
#include "completion/CompletedPanel.h"
#include "platform/android.h"
#include "platform/fs.h"
#include "platform/log.h"
#include "platform/ui.h"

namespace Tintora1 {

namespace {

// These names serve twice: to find the class for static calls, and as the declared types of
// arguments and results.
constexpr const char* intentClass = "android.content.Intent";
constexpr const char* uriClass = "android.net.Uri";
constexpr const char* contextClass = "android.content.Context";

// Decided at run time by the bridge, so the desktop and Android branches are both compiled in
// every build.
bool onAndroid() {
    return plat::androidBridge().available();
}

// The persistent data directory joined with a file name.
std::string dataPath(const std::string& fileName) {
    return plat::fs::dataRoot() + "/" + fileName;
}

// A helper-library object with the current activity as its context; throws when the
// library or the activity cannot be reached.
plat::JavaRef makeUtils(plat::AndroidBridge& bridge) {
    // The activity is fetched first, so that without one the function throws before any helper
    // object is made.
    plat::JavaRef activity = bridge.currentActivity();
    if (!activity)
        throw std::runtime_error("no current Android activity");
    plat::JavaValue made = bridge.callStatic(CompletedPanel::UtilsClass, "CreateInstance", {},
                                             plat::JavaType::object(CompletedPanel::UtilsClass));
    // The pointer is null when the answer is of another kind, and the reference itself may be
    // null; both cases end in the same exception.
    auto* utils = std::get_if<plat::JavaRef>(&made);
    if (!utils || !*utils)
        throw std::runtime_error(std::string(CompletedPanel::UtilsClass) +
                                 ".CreateInstance returned nothing");
    // The context is set before the object is handed out, so callers can use the helper at once.
    // The activity is declared as a Context here, not by its own class.
    bridge.call(*utils, "setContext", {plat::JavaArg::object(activity, contextClass)},
                plat::JavaType::voidType());
    return *utils;
}

// A string-valued static constant of android.content.Intent.
std::string intentConstant(plat::AndroidBridge& bridge, const char* name) {
    plat::JavaValue v = bridge.getStaticField(intentClass, name, plat::JavaType::string());
    if (auto* s = std::get_if<std::string>(&v))
        return *s;
    throw std::runtime_error(std::string(intentClass) + "." + name + " cannot be read");
}

// Encodes into memory before touching the file, so a failed encoding writes nothing at `path`. On
// false, `error` holds either the text set here or the one from writeFile.
bool writePng(const plat::Texture& image, const std::string& path, std::string& error) {
    std::vector<uint8_t> png;
    if (!image.encodePng(png)) {
        error = "the captured picture cannot be encoded as PNG";
        return false;
    }
    return plat::fs::writeFile(path, png, error);
}

} // namespace

std::string CompletedPanel::DateFileName(const plat::DateTime& when) {
    return std::to_string(when.year()) + std::to_string(when.month()) + std::to_string(when.day()) + "_" +
           std::to_string(when.hour()) + std::to_string(when.minute()) + std::to_string(when.second());
}

// Call it only after waiting for the end of a frame, when the interface has been drawn. It reads
// screen pixels, not the picture's texture, so whatever is drawn over the rectangle is captured
// too; ShareRoutine relies on that for its overlay.
std::shared_ptr<plat::Texture> CompletedPanel::Capture() const {
    const plat::RawImage* picture = rawImg_LineDraft.get();
    if (!picture)
        return nullptr;
    const plat::PixelRect rect = plat::screenPixelRect(picture->gameObject().transform());
    if (rect.empty() || !plat::Renderer::current())
        return nullptr;
    return plat::Texture::captureScreen(rect, plat::TextureFormat::RGB24);
}

void CompletedPanel::SaveAsPicture() {
    startRoutine(SaveAsPictureRoutine(), "SaveAsPicture");
}

void CompletedPanel::Share() {
    startRoutine(ShareRoutine(), "Share");
}

plat::Routine CompletedPanel::SaveAsPictureRoutine() {
    co_await plat::endOfFrame();
    ShowMessage("completedpanel_text_message_saving");
    // The wait comes after the flag is read, so one more frame passes once the replay is done. If
    // isDisplayed is first seen true at the end of frame 10, the capture happens at the end of
    // frame 11, with the last region drawn.
    for (bool displayed = false; !displayed;) {
        displayed = isDisplayed;
        co_await plat::endOfFrame();
    }
    const std::shared_ptr<plat::Texture> image = Capture();
    const std::string dateName = DateFileName(plat::DateTime::now());
    // Only a starting value: both branches below replace it before anything is written.
    std::string fullPath = dataPath(dateName + ".png");
    // C++ allows no co_await inside a catch block, so this flag carries the failure out to the
    // message and the timed wait below.
    bool isError = false;
    try {
        if (!image)
            throw std::runtime_error("the picture cannot be read back from the screen");
        if (!onAndroid()) {
            // A desktop player finds pictures in their pictures folder.
            const std::string folder = DesktopFolder();
            fullPath = folder + "/" + dateName + ".png";
        } else {
            const std::string gallery = ReturnGalleryFolder();
            if (gallery.empty())
                throw std::runtime_error("the gallery folder is unknown");
            const std::string folder = gallery + "/" + GalleryAlbum;
            fullPath = folder + "/" + dateName + ".png";
            std::string error;
            if (!plat::fs::folderExists(folder) && !plat::fs::createFolders(folder, error))
                throw std::runtime_error(error);
        }
        std::string error;
        if (!writePng(*image, fullPath, error))
            throw std::runtime_error(error);
        // Comes after the write because the scan needs the finished file. It does nothing off
        // Android, and an exception from it also leads to the failure message.
        RefreshGalleryFolder(fullPath);
    } catch (const std::exception& e) {
        plat::logError(std::string("CompletedPanel: saving the picture failed: ") + e.what());
        isError = true;
    }
    if (!isError)
        plat::logInfo("CompletedPanel: saved the picture to " + fullPath);
    if (isError)
        ShowMessage("completedpanel_text_message_savefailed");
    else if (!onAndroid())
        ShowMessage("completedpanel_text_message_savedto", fullPath);
    else
        ShowMessage("completedpanel_text_message_successfullysaved");
    // Success and failure both reach this point, so either message stays for a second and is then
    // taken down.
    co_await plat::waitSeconds(1);
    HideMessage();
}

plat::Routine CompletedPanel::ShareRoutine() {
    co_await plat::endOfFrame();
    ShowMessage("completedpanel_text_message_waitingtoshare");
    // The overlay is switched on in the same pass that sees the replay finished, before the wait.
    // If that is the end of frame 10, frame 11 is drawn with the overlay and captured at its end.
    for (bool displayed = false; !displayed;) {
        displayed = isDisplayed;
        if (displayed)
            SetOverlayShown(true);
        co_await plat::endOfFrame();
    }
    const std::shared_ptr<plat::Texture> image = Capture();
    // Hidden before the result is looked at, so the overlay also goes away when the capture is
    // null.
    SetOverlayShown(false);
    std::string fullPath = dataPath(ShareFileName);
    std::string error;
    bool desktopShared = false;
    if (!image) {
        plat::logError("CompletedPanel: sharing abandoned: the picture cannot be read back from the screen");
    } else if (!onAndroid()) {
        // No share sheet on the desktop: the share image goes where saved pictures go and its
        // path onto the clipboard, ready to paste into a mail or a chat.
        try {
            // The prefix keeps a shared image apart from a picture saved in the same second, which
            // would otherwise have the same name in this folder.
            fullPath = DesktopFolder() + "/share_" + DateFileName(plat::DateTime::now()) + ".png";
            if (!writePng(*image, fullPath, error))
                throw std::runtime_error(error);
            // A refused clipboard is not a failure, since the file exists by now: the message then
            // only tells where the picture was saved.
            const bool copied = plat::copyToClipboard(fullPath);
            plat::logInfo("CompletedPanel: the share image is " + fullPath +
                          (copied ? " (path copied)" : " (the clipboard refused the path)"));
            ShowMessage(copied ? "completedpanel_text_message_sharedto"
                               : "completedpanel_text_message_savedto",
                        fullPath);
            desktopShared = true;
        } catch (const std::exception& e) {
            plat::logError(std::string("CompletedPanel: sharing abandoned: ") + e.what());
        }
    } else if (!writePng(*image, fullPath, error)) {
        plat::logError("CompletedPanel: sharing abandoned: " + error);
    } else {
        try {
            ShareScreenshot(fullPath);
        } catch (const std::exception& e) {
            plat::logError(std::string("CompletedPanel: sharing failed: ") + e.what());
        }
    }
    // Only the desktop message holds a path to read, so only it is given time. On Android the
    // waiting text goes as soon as the share attempt returns.
    if (desktopShared)
        co_await plat::waitSeconds(2);
    // A failed share must not leave the waiting text up for good.
    HideMessage();
}

// Failure is reported by throwing, so the save, share and timelapse routines call it inside a try.
// The folder is checked on each call, so one deleted between two saves is made again.
std::string CompletedPanel::DesktopFolder() {
    const std::string pictures = plat::fs::userPicturesFolder();
    if (pictures.empty())
        throw std::runtime_error("no pictures folder (no home folder)");
    const std::string folder = pictures + "/" + DesktopAlbum;
    std::string error;
    if (!plat::fs::folderExists(folder) && !plat::fs::createFolders(folder, error))
        throw std::runtime_error(error);
    return folder;
}

std::string CompletedPanel::ReturnGalleryFolder() {
    if (!onAndroid())
        return {};
    plat::AndroidBridge& bridge = plat::androidBridge();
    plat::JavaRef utils = makeUtils(bridge);
    plat::JavaValue folder = bridge.call(utils, "returnGalleryFolder", {}, plat::JavaType::string());
    // An empty string is returned as it is, and SaveAsPictureRoutine rejects it; only an answer
    // that is not a string throws here.
    if (auto* path = std::get_if<std::string>(&folder))
        return *path;
    throw std::runtime_error(std::string(UtilsClass) + ".returnGalleryFolder returned nothing");
}

void CompletedPanel::RefreshGalleryFolder(const std::string& path) {
    if (!onAndroid())
        return;
    plat::AndroidBridge& bridge = plat::androidBridge();
    // Made before the work is queued, so that a missing library or activity throws to the caller.
    // The lambda holds its own copies of the helper and the path, because it may run after this
    // function has returned.
    plat::JavaRef utils = makeUtils(bridge);
    // The scan runs later on Android's UI thread; it needs nothing of the panel.
    bridge.runOnUiThread([utils, path] {
        plat::androidBridge().call(utils, "RefreshGallery", {plat::JavaArg::string(path)},
                                   plat::JavaType::voidType());
    });
}

void CompletedPanel::ShareScreenshot(const std::string& destination) {
    ShareFile(destination, "image/png");
}

// Builds a send intent piece by piece and starts it in the last call, so an exception on the way
// opens no share sheet.
void CompletedPanel::ShareFile(const std::string& destination, const std::string& mimeType) {
    if (!onAndroid())
        return;
    plat::AndroidBridge& bridge = plat::androidBridge();
    const plat::JavaType intentType = plat::JavaType::object(intentClass);
    plat::JavaRef intent = bridge.newObject(intentClass, {});
    if (!intent)
        throw std::runtime_error("an Android intent cannot be created");
    // Android's setAction, putExtra and setType return the intent itself, which is why the intent
    // type is given as their result and the answer is ignored.
    bridge.call(intent, "setAction", {plat::JavaArg::string(intentConstant(bridge, "ACTION_SEND"))},
                intentType);
    plat::JavaValue uriValue =
        bridge.callStatic(uriClass, "parse", {plat::JavaArg::string("file://" + destination)},
                          plat::JavaType::object(uriClass));
    auto* uri = std::get_if<plat::JavaRef>(&uriValue);
    if (!uri || !*uri)
        throw std::runtime_error("the share image's URI cannot be made");
    // putExtra has many overloads, and the declared argument type picks one. The URI is therefore
    // passed as Parcelable, because there is no overload for Uri itself.
    bridge.call(intent, "putExtra",
                {plat::JavaArg::string(intentConstant(bridge, "EXTRA_STREAM")),
                 plat::JavaArg::object(*uri, "android.os.Parcelable")},
                intentType);
    bridge.call(intent, "putExtra",
                {plat::JavaArg::string(intentConstant(bridge, "EXTRA_TEXT")),
                 plat::JavaArg::string("Check out my new design!")},
                intentType);
    bridge.call(
        intent, "putExtra",
        {plat::JavaArg::string(intentConstant(bridge, "EXTRA_SUBJECT")), plat::JavaArg::string("ZENDRA")},
        intentType);
    // Android's setType clears the intent's data URI; nothing is lost, because the file travels in
    // EXTRA_STREAM.
    bridge.call(intent, "setType", {plat::JavaArg::string(mimeType)}, intentType);
    // createChooser takes its title as a CharSequence, so the argument is spelt out with that type
    // instead of going through JavaArg::string.
    plat::JavaValue chooserValue = bridge.callStatic(
        intentClass, "createChooser",
        {plat::JavaArg::object(intent, intentClass),
         plat::JavaArg{std::string("SHARE IMAGE USING:"), plat::JavaType::object("java.lang.CharSequence")}},
        intentType);
    auto* chooser = std::get_if<plat::JavaRef>(&chooserValue);
    if (!chooser || !*chooser)
        throw std::runtime_error("the share chooser cannot be made");
    // The chooser is started from an activity because Android demands an extra new-task flag when
    // another kind of context starts one.
    plat::JavaRef activity = bridge.currentActivity();
    if (!activity)
        throw std::runtime_error("no current Android activity");
    bridge.call(activity, "startActivity", {plat::JavaArg::object(*chooser, intentClass)},
                plat::JavaType::voidType());
}

} // namespace Tintora1
