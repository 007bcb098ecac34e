// PanelKit.h — what every screen and window uses to set itself up from its template.
//
// Looking up the components a screen drives, binding its buttons and handing out callbacks
// that outlive the object they call: each is written once here, so every screen reports a
// missing part the same way and no callback reaches an object that is gone.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/log.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace Tintora1 {

// A callable that runs `action(owner, args...)` while `owner` lives and does nothing once it
// has been destroyed: for button listeners, loader answers and timers that may come late.
template <class Owner, class Action> auto WhileAlive(Owner& owner, Action action) {
    return [ref = plat::Ref<Owner>(&owner), action = std::move(action)](auto&&... args) {
        if (Owner* alive = ref.get())
            std::invoke(action, *alive, std::forward<decltype(args)>(args)...);
    };
}

// Adds a click listener that calls `action` on `owner` while it lives (see WhileAlive).
template <class Owner, class Action> void BindClick(plat::Button& button, Owner& owner, Action action) {
    button.addListener(WhileAlive(owner, std::move(action)));
}

// The object at `path` under `root`; null, with an error line "<who>: no <path> under <root>",
// when there is none.
plat::GameObject* ChildAt(plat::GameObject* root, std::string_view path, std::string_view who);

// The component T of the object at `path` under `root`; null, with an error line naming
// `who`, the path and the root, when the object or its component is missing.
template <class T> T* ComponentAt(plat::GameObject* root, std::string_view path, std::string_view who) {
    plat::GameObject* o = root ? root->findChild(path) : nullptr;
    T* c = o ? o->getComponent<T>() : nullptr;
    if (!c)
        plat::logError(std::string(who) + ": no " + std::string(path) +
                       " (or it lacks its component) under " +
                       (root ? root->path() : std::string("nothing")));
    return c;
}

// Binds the button at `path` under `root` to `action` on `owner` (see BindClick); false,
// with the error line of ComponentAt, when there is no such button.
template <class Owner, class Action>
bool BindButton(plat::GameObject* root, std::string_view path, Owner& owner, Action action,
                std::string_view who) {
    plat::Button* button = ComponentAt<plat::Button>(root, path, who);
    if (button)
        BindClick(*button, owner, std::move(action));
    return button != nullptr;
}

} // namespace Tintora1
