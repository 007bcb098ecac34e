// AlbumDict.h — the album map: album display name → album, in catalogue order.
//
// Shared by the selection state (which owns it for the run) and the gallery; the albums
// themselves are described in Album.h.
#pragma once

#include <memory>
#include <string>

#include "content/InsertionOrderedMap.h"

namespace Tintora1 {

class Album;

using AlbumDict = InsertionOrderedMap<std::string, std::shared_ptr<Album>>;

} // namespace Tintora1
