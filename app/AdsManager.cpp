/*
 * Forwards the game's requests to static methods of the host activity's Java class. Init builds
 * the qualified class name when a bridge is available, and until then CallHost drops each request
 * before it reaches Java. The public requests differ only in the method name, in whether they
 * carry a string, and in the text logged when no class is bound.
 */
#include "app/AdsManager.h"

#include "platform/android.h"
#include "platform/device.h"
#include "platform/log.h"

#ifndef TINTORA_HOST_ACTIVITY
#define TINTORA_HOST_ACTIVITY "TintoraActivity"
#endif

namespace Tintora1 {

AdsManager::AdsManager(GlobalControl* globalControl) : BaseManager(globalControl) {}

const char* AdsManager::HostActivityClass() {
    return TINTORA_HOST_ACTIVITY;
}

void AdsManager::Init() {
    if (plat::androidBridge().available())
        curJc = plat::packageId() + "." + HostActivityClass();
}

void AdsManager::CallHost(const char* method, bool withArgument, const std::optional<std::string>& argument,
                          const char* unboundText) {
    if (!curJc) {
        // AddBannerAds, RemoveBannerAds, InitIntAds and ShowInt pass null here, so without a bound
        // class they are dropped silently.
        if (unboundText)
            plat::logInfo(unboundText);
        return;
    }
    std::vector<plat::JavaArg> args;
    // An absent event still travels as one argument, a Java null string, so ShowInt keeps its
    // one-parameter call; AddBannerAds, by contrast, sends an empty argument list.
    if (withArgument)
        args.push_back(argument ? plat::JavaArg::string(*argument) : plat::JavaArg::nullString());
    try {
        plat::androidBridge().callStatic(*curJc, method, args, plat::JavaType::voidType());
    } catch (const plat::JavaException&) {
        // Already logged by the bridge; a host that refuses a request must not end the game.
    }
}

void AdsManager::AddBannerAds() {
    CallHost("AddBannerAds", false, {}, nullptr);
}
void AdsManager::RemoveBannerAds() {
    CallHost("RemoveBannerAds", false, {}, nullptr);
}
void AdsManager::InitIntAds() {
    CallHost("InitIntAds", false, {}, nullptr);
}
void AdsManager::ShowInt(const std::optional<std::string>& eventStr) {
    CallHost("ShowInt", true, eventStr, nullptr);
}
void AdsManager::InitRewardVideo() {
    CallHost("InitRewardVideo", false, {}, "curl为空");
}
void AdsManager::ShowRewardVideo(const std::optional<std::string>& eventStr) {
    CallHost("ShowRewardVideo", true, eventStr, "curl为空");
}
void AdsManager::GoPrivacy() {
    CallHost("GoPrivacy", false, {}, "curl为空");
}
void AdsManager::DoExit() {
    CallHost("DoExit", false, {}, "curl为空");
}
void AdsManager::ApplicationQuit() {
    CallHost("ApplicationQuit", false, {}, "curJc == null");
}

} // namespace Tintora1
