// Toast.h — a short message over every screen that goes away by itself.
//
// Any screen says with it what the player must know and no other control shows: a picture
// that could not be loaded, a picture that needs the network while there is none. The text
// is a key of the localisation table, shown in the device's language (the key itself when
// the table lacks it, so a missing row is seen, not silent). One toast at a time: a new
// message replaces the one showing. It sits on the overlay canvas of the loading indicator
// (above every panel), takes no touches and hides after showSeconds.
#pragma once

#include <string>

#include "platform/scene.h"
#include "platform/ui.h"

namespace Tintora1 {

class GlobalControl;

class Toast : public plat::Behaviour {
public:
    static constexpr double showSeconds = 2.5;
    // Localisation keys of the messages the gallery and the screens show.
    static constexpr const char* pictureLoadFailed = "toast_picture_load_failed";
    static constexpr const char* pictureNeedsNetwork = "toast_picture_needs_network";

    // Shows the message of `key`; null (logged) when there is no overlay to show it on.
    static Toast* Show(GlobalControl& globalControl, const std::string& key);
    // The toast object of the overlay (made on first use), null before.
    static Toast* Find(GlobalControl& globalControl);

    // Whether a message shows, and which text.
    bool IsShowing() const;
    std::string ShownText() const;

private:
    void Present(const std::string& text);
    plat::Routine HideLater();

    plat::Ref<plat::Text> label_;
    plat::RoutineHandle hide_;
};

} // namespace Tintora1
