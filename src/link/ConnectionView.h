// The main window's controls as the connection code sees them.
#pragma once

#include <cstdint>
#include <string>

namespace vaz {

enum class MenuItem { Conexao, Parametros, Printscreen, Sair, Ajuda };

// What connecting and disconnecting change on the window: menus, caption, background, logo, the
// message panel and the help text. Main thread only; a test implementation records the calls.
class ConnectionView {
public:
    virtual ~ConnectionView() = default;
    virtual void SetMenuEnabled(MenuItem item, bool enabled) = 0;
    virtual void SetConexaoCaption(const std::string& caption) = 0;
    // The window caption and the application title (task bar text), UTF-8.
    virtual void SetCaption(const std::string& caption) = 0;
    virtual void SetBackground(uint32_t rgb) = 0;
    virtual uint32_t Background() const = 0;
    virtual void SetLogoVisible(bool visible) = 0;
    virtual void HideMessagePanel() = 0;
    virtual void ClearHelp() = 0;
    // Closes the main window, which ends the program; CloseAllowed has been set first.
    virtual void CloseMainWindow() = 0;
};

// A view that shows nothing, where the core runs without a window (benchmarks, tests that do not
// look at the window's state).
class NullConnectionView final : public ConnectionView {
public:
    void SetMenuEnabled(MenuItem, bool) override {}
    void SetConexaoCaption(const std::string&) override {}
    void SetCaption(const std::string&) override {}
    void SetBackground(uint32_t) override {}
    uint32_t Background() const override { return 0; }
    void SetLogoVisible(bool) override {}
    void HideMessagePanel() override {}
    void ClearHelp() override {}
    void CloseMainWindow() override {}
};

} // namespace vaz
