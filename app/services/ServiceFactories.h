// ServiceFactories.h — builds the global control's services that live in model/,
// progress/ and content/, and the cache-expiry routine.
#pragma once

namespace Tintora1 {

// Installs the factories into GlobalControl, to be called before a GlobalControl is created.
void InstallServiceFactories();

} // namespace Tintora1
