// OpenPicture.h — opens one picture for colouring the way a gallery tile does, for the
// `tintora --open FOLDER/NAME` command line and for tests.
//
// The picture's texture info comes through the loader (built-in copy, then the cache,
// then the server), its progress record from the store or a fresh one, its line drawing
// and finished-picture image likewise; meanwhile the loading indicator shows. When all
// has arrived the three are made the selection and the colouring screen is pushed.
// Every answer arrives in a later frame; a failure is logged, hides the indicator and
// leaves the app where it was.
#pragma once

#include <string>
#include <string_view>

namespace Tintora1 {

class GlobalControl;

// Splits "FOLDER/NAME" (an album folder and a picture name); false for anything else.
bool SplitPicturePath(std::string_view folderAndName, std::string& folder, std::string& name);

// Starts opening the picture NAME of the album folder FOLDER ("Album3/flowers_row");
// isPureVector says which kind of picture it is; the album's built-in picture list, when it
// names the picture, decides instead (logged when they differ). False (logged) for a
// malformed path.
bool OpenPicture(GlobalControl& globalControl, std::string_view folderAndName, bool isPureVector);

} // namespace Tintora1
