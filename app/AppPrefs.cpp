/*
 * Redirects preference access through a non-owning pointer, with the platform's store as the
 * fallback.
 */
#include "app/AppPrefs.h"

namespace Tintora1 {

namespace {
plat::Prefs* g_store = nullptr;
}

plat::Prefs& AppPrefs() {
    return g_store ? *g_store : plat::appPrefs();
}

void SetAppPrefs(plat::Prefs* store) {
    g_store = store;
}

} // namespace Tintora1
