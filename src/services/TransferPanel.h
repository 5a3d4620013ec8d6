// The progress panel of a transfer (Panel3 with lb_msg_txrx, Gauge1 and bt_cancela) as the core sees it.
#pragma once

#include <cstdint>
#include <string>

namespace vaz {

// Main thread only. The window implements it; tests record it.
class TransferPanel {
public:
    virtual ~TransferPanel() = default;
    // Shows the panel with its message (UTF-8) and repaints it at once.
    virtual void ShowTransfer(const std::string& message) = 0;
    // The gauge at value of maximum (a maximum of 0 shows an empty gauge).
    virtual void SetGauge(uint64_t value, uint64_t maximum) = 0;
    virtual void HideTransfer() = 0;
};

// A panel that shows nothing, where the core runs without a window.
class NullTransferPanel final : public TransferPanel {
public:
    void ShowTransfer(const std::string&) override {}
    void SetGauge(uint64_t, uint64_t) override {}
    void HideTransfer() override {}
};

} // namespace vaz
