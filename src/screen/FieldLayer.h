// What the screen needs of the input fields: create, remove, refill from the screen, focus.
#pragma once

#include <cstdint>

namespace vaz {

// Implemented by the field list (which owns the edit controls through the window's factory).
// The screen programs create fields from descriptors, the display interpreter removes them all
// when the screen is cleared, and the dispatcher refills and focuses them after each record.
class FieldLayer {
public:
    virtual ~FieldLayer() = default;

    // Removes all input fields and resets the cell map, the field count and CurrentField.
    virtual void ExcluiCampos() = 0;

    // Creates one field from a seven-byte descriptor (still encoded, as it stands in a program).
    virtual void CriaCampos(const uint8_t* descriptor) = 0;

    // The field part of a mode 'T' repaint: every field's text is rebuilt from the characters
    // under it in the text plane (numeric fields then formatted).
    virtual void ReloadFromScreen() = 0;

    // Gives the keyboard focus to field n, if there is such a field.
    virtual void FocusField(int n) = 0;
};

// For a screen without fields (tests, tools): nothing to create, remove or focus.
class NullFieldLayer final : public FieldLayer {
public:
    void ExcluiCampos() override {}
    void CriaCampos(const uint8_t*) override {}
    void ReloadFromScreen() override {}
    void FocusField(int) override {}
};

} // namespace vaz
