// The keyboard's part of the terminal state: its flags between one key event and the next.
#pragma once

#include <cstdint>

namespace vaz {

struct KeyboardState {
    uint16_t FieldTyped = 0; // 1 once a key passed a non-numeric field's filter; cleared on entry
    uint8_t ArrowGuard = 0;  // 1 after a '2' or '8' press, until the next key release
    uint8_t HelpOpen = 0;    // 1 while the help window is open and a key release waits for it
};

} // namespace vaz
