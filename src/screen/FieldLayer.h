// What the screen needs of the input fields: removing them all when the screen is cleared.
#pragma once

namespace vaz {

// Implemented by the field list; the display interpreter only ever removes every field.
class FieldLayer {
public:
    virtual ~FieldLayer() = default;

    // Removes all input fields and resets the cell map and the field count.
    virtual void ExcluiCampos() = 0;
};

// For a screen without fields (tests, tools): there is nothing to remove.
class NullFieldLayer final : public FieldLayer {
public:
    void ExcluiCampos() override {}
};

} // namespace vaz
