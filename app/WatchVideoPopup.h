// WatchVideoPopup.h — the gallery's popup offered for a locked picture: its line drawing and a
// button that asks the host for an advert whose completion unlocks the picture.
//
// The single instance registers itself with GlobalControl when it is created and
// localises its two labels (each label's text is its key). A locked tile opens it by
// playing showState and setting isShowing; GlobalControl::UnlockItem closes it after a
// completed advert. The popup's layout binds the watch and close buttons ("watchButton",
// "closeButton") and names its raw image and animator ("image", "animator").
#pragma once

#include "platform/ui.h"

class WatchVideoPopup : public plat::Behaviour {
public:
    static constexpr const char* showState = "WatchVedioPopup_show";
    static constexpr const char* hideState = "WatchVedioPopup_hide";
    // Passed with both advert requests, so that the host's completion report unlocks a picture.
    static constexpr const char* unlockEventName = "UnLockTextureItem";
    static constexpr const char* titlePath = "subscr_video_content/content/watchvideo_button/title";
    static constexpr const char* textPath = "subscr_video_content/content/watchvideo_button/Text";

    // Asks for the advert: an interstitial while the recommended album's tab is the last
    // one pressed, a rewarded video otherwise. The popup stays open.
    void WatchVideo();
    // Plays the hide animation; the popup counts as closed from now on.
    virtual void CloseButtonClick();

    void readProperties(const nlohmann::json& properties, plat::TemplateContext& ctx) override;
    void remapReferences(const plat::ReferenceMap& map) override;

    // Registers the component type "WatchVideoPopup" for templates.
    static void Register();

    plat::Ref<plat::RawImage> image;    // the picture shown in the popup
    plat::Ref<plat::Animator> animator; // has showState and hideState
    bool isShowing = false;

protected:
    void awake() override;

private:
    plat::Ref<plat::Button> watchButton, closeButton;

    void localise(const char* path);
};
