// The workstation's part of the terminal state: start-up, the command line's login and the instance guard.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vaz {

// Start-up, command line and the close rule.
struct StartupState {
    std::string ExeDir;            // directory of the program, with the trailing '/'
    uint32_t ScreenColour = 0;     // 0xRRGGBB; black until the profile's CorTela says otherwise
    uint16_t AutoLogin = 0;        // 1 when started with a user and a password
    std::array<char, 17> LoginBuffer{}; // user in 0-7, password in 8-15, blank-padded, zero-terminated
    uint8_t CloseAllowed = 0;      // the main window closes only when this is 1
};

// The single-instance guard held while connected.
struct IdentityState {
    int InstanceSemaphore = -1;    // descriptor of the held lock file, or -1
};

} // namespace vaz
