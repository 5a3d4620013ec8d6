// The key values the keyboard handlers receive: typed characters, key codes and modifier flags.
#pragma once

#include <cstdint>

namespace vaz {

// Typed characters with a meaning of their own (code page 1252 otherwise).
inline constexpr uint8_t kKeyBackspace = 8;
inline constexpr uint8_t kKeyEnter = 13;
inline constexpr uint8_t kKeyEsc = 27;

// Released keys are named by the codes the host's terminals have always used (the PC's virtual
// key codes), whatever the window system calls them.
inline constexpr int kKeyCodeUp = 38;
inline constexpr int kKeyCodeDown = 40;
inline constexpr int kKeyCodeH = 72;
inline constexpr int kKeyCodeF1 = 112;
inline constexpr int kKeyCodeF12 = 123;

// Modifier keys held at a key release, as a set of these bits.
enum KeyShift : unsigned {
    kShiftNone = 0,
    kShiftShift = 1,
    kShiftAlt = 2,
    kShiftCtrl = 4,
};

} // namespace vaz
