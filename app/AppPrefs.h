// AppPrefs.h — which preference store the app's services read and write.
//
// The app's own store (plat::appPrefs(), "prefs.json" in the data root) unless a test or
// tool points the app at another one for a while.
#pragma once

#include "platform/prefs.h"

namespace Tintora1 {

// The store in use.
plat::Prefs& AppPrefs();
// Uses that store from now on; null returns to plat::appPrefs(). The store must outlive its use.
void SetAppPrefs(plat::Prefs* store);

} // namespace Tintora1
