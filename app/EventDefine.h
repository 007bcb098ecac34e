// EventDefine.h — the codes of the app-wide notices sent through EventCenter.
#pragma once

#include <cstdint>
#include <string>

enum class EventDefine : int32_t {
    ScrollViewRoll = 0,          // (int page, std::string albumName): jump the gallery's pager
    UpDateAudio = 1,             // (): refresh the sound buttons
    SetCompleteTextureEvent = 2, // (std::shared_ptr<plat::Texture>): a finished-picture image arrived
};

// The enumerator's name ("ScrollViewRoll"); the number for a value outside the enumeration.
std::string EventDefineName(EventDefine eventType);
