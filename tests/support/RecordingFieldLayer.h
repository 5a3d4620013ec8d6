// A field layer that logs every call and keeps the field count, for tests of the screen programs.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "terminal/TerminalState.h"
#include "screen/FieldLayer.h"

namespace vaz::test {

// Keeps FieldCount and CurrentField in the FieldState the way the real field list does (at most
// 100 fields; removing them resets both; focusing a field makes it current) and logs each call as
// one line: "ExcluiCampos", "CriaCampos " + the seven descriptor bytes, "ReloadFromScreen",
// "FocusField " + n.
class RecordingFieldLayer final : public FieldLayer {
public:
    explicit RecordingFieldLayer(FieldState& fields) : fields_(fields) {}

    void ExcluiCampos() override {
        calls.push_back("ExcluiCampos");
        fields_.FieldCount = 0;
        fields_.CurrentField = 0;
    }
    void CriaCampos(const uint8_t* descriptor) override {
        calls.push_back("CriaCampos " + std::string(reinterpret_cast<const char*>(descriptor), 7));
        if (fields_.FieldCount < 100) ++fields_.FieldCount;
    }
    void ReloadFromScreen() override { calls.push_back("ReloadFromScreen"); }
    void FocusField(int n) override {
        calls.push_back("FocusField " + std::to_string(n));
        if (n >= 0 && n < fields_.FieldCount) fields_.CurrentField = n;
    }

    // The calls since the last Take(), which empties the log.
    std::vector<std::string> Take() { return std::exchange(calls, {}); }

    std::vector<std::string> calls;

private:
    FieldState& fields_;
};

} // namespace vaz::test
