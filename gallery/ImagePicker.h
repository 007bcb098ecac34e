// ImagePicker.h — on Android, an image chosen in the system image picker becomes a picture.
//
// The host activity is asked to open the picker (static PickImage() on the host class, the
// package identifier followed by the host activity's name). When the player has chosen, the
// host copies the image into the app's private storage; the game asks for it once per frame
// with TakePickedImage(), which answers null while the picker is open, "" when the player
// backed out, and otherwise the copied file's path, which is then imported as with
// `--import`. Off Android (no bridge) nothing is asked and the call returns false.
#pragma once

namespace Tintora1 {

class GlobalControl;

// Opens the system image picker; false (logged) where there is none or the host refused.
bool PickImageToImport(GlobalControl& globalControl);

} // namespace Tintora1
