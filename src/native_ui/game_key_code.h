#pragma once

namespace ZOQ::NativeUi {

// The game's key code (a USB HID keyboard usage number) for a wxWidgets key
// code, or 0 for keys that are not forwarded.
int game_key_code(int wx_key_code);

} // namespace ZOQ::NativeUi
