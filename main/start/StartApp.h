// StartApp.h — starts the app on an engine: component types, services, scene content and
// the global control.
//
// The entry point calls StartApp once the engine (and, for drawing, its window) exists, the
// resource root is set and the app's fetcher is polled every frame (plat::pollFetcherEachFrame). It registers
// the component types of every screen, builds the scene content (the panels' parent "Canvas", the overlay
// "GamePanelCanvas" with its loading indicator "item_Loading") and creates the object "GlobalControl", whose
// creation builds the services and enters the gallery; its catalogue parser is then given the gallery's tile
// factory at once (the gallery merges its first picture list in a later frame).
#pragma once

#include "app/services/GlobalControl.h"
#include "platform/scene.h"

namespace Tintora1 {

// Registers the component types the app's templates use (UI components included). Safe to call more than
// once.
void RegisterAppComponents();

// The new global control; null (logged) when the scene content could not be built.
GlobalControl* StartApp(plat::Engine& engine);

} // namespace Tintora1
