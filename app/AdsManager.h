// AdsManager.h — the bridge to the host Android activity: adverts, privacy page, exit.
//
// Every request is a static method of the host activity's class (the package identifier,
// ".", and the TINTORA_HOST_ACTIVITY build setting) called through the Android bridge,
// with no result. Off Android no class is bound and every request does nothing. Whether
// adverts are wanted at all is the global control's business (GlobalControl::isAds).
#pragma once

#include <optional>
#include <string>

#include "model/BaseManager.h"

namespace Tintora1 {

class AdsManager : public BaseManager {
public:
    explicit AdsManager(GlobalControl* globalControl);

    // Binds the host class when the bridge reaches Java.
    void Init() override;

    void AddBannerAds();
    void RemoveBannerAds();
    void InitIntAds();
    // eventStr: none, or "UnLockTextureItem".
    void ShowInt(const std::optional<std::string>& eventStr);
    void InitRewardVideo();
    // eventStr: "AddPromptProps", "UnLockTextureItem" or "1".
    void ShowRewardVideo(const std::optional<std::string>& eventStr);
    void GoPrivacy();
    void DoExit();
    void ApplicationQuit();

    // The bound class name, none off Android.
    const std::optional<std::string>& CurJc() const { return curJc; }

    bool isFirstDay = false; // first-day mode from the advert configuration; memory only

    // The host activity's class name relative to the package (a build setting).
    static const char* HostActivityClass();

private:
    // Calls curJc.method(args); logs `unboundText` (when given) and does nothing when unbound.
    void CallHost(const char* method, bool withArgument, const std::optional<std::string>& argument,
                  const char* unboundText);

    std::optional<std::string> curJc;
};

} // namespace Tintora1
