// A connection view that records what connecting and disconnecting change on the window.
#pragma once

#include <map>
#include <string>

#include "link/ConnectionView.h"

namespace vaz::test {

class RecordingConnectionView final : public ConnectionView {
public:
    void SetMenuEnabled(MenuItem item, bool enabled) override { menus[item] = enabled; }
    void SetConexaoCaption(const std::string& text) override { conexaoCaption = text; }
    void SetCaption(const std::string& text) override { caption = text; }
    void SetBackground(uint32_t rgb) override { background = rgb; }
    uint32_t Background() const override { return background; }
    void SetLogoVisible(bool visible) override { logoVisible = visible; }
    void HideMessagePanel() override { messagePanelVisible = false; }
    void ClearHelp() override { ++helpClears; }
    void CloseMainWindow() override { closed = true; }

    std::map<MenuItem, bool> menus;
    std::string conexaoCaption;
    std::string caption;
    uint32_t background = 0;
    bool logoVisible = true;
    bool messagePanelVisible = true;
    int helpClears = 0;
    bool closed = false;
};

} // namespace vaz::test
