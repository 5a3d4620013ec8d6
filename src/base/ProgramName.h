// The program's name as its windows and boxes show it, and its version as the host knows it.
#pragma once

namespace vaz {

// The main window's caption while not connected, the title of every message box, and the first
// line of the about box.
inline constexpr const char* kMainCaption = "Zederozi Vavireridizi (K.R.N.)";

// Shown in the status bar ("Ver: 9.0") and sent in the identification message.
inline constexpr const char* kVersion = "9.0";

} // namespace vaz
