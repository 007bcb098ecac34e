/*
 * Finds an object by path and, when the root or the object is missing, logs who asked and returns
 * null, which callers must check.
 */
#include "app/PanelKit.h"

namespace Tintora1 {

plat::GameObject* ChildAt(plat::GameObject* root, std::string_view path, std::string_view who) {
    plat::GameObject* o = root ? root->findChild(path) : nullptr;
    if (!o)
        plat::logError(std::string(who) + ": no " + std::string(path) + " under " +
                       (root ? root->path() : std::string("nothing")));
    return o;
}

} // namespace Tintora1
