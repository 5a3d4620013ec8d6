// The parameters dialog's entries as text: reading them from the profile, their checks, writing them back.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/FrontEnd.h"
#include "station/ProfileFile.h"

namespace vaz {

// The entry that takes the focus after a failed check; None leaves it where it is.
enum class ParameterFocus { None, Host, Porta, Timeout, Copia };

// The first check that failed: what the box says, its kind and title, and where the focus goes.
struct ParameterFailure {
    std::string message; // UTF-8
    BoxKind kind;
    std::string title; // empty: the kind's own title
    ParameterFocus focus;
};

// What the dialog's entries hold, in the profile's code page 1252. Numbers stay text, as typed,
// until they are checked and written.
struct ParameterEntries {
    std::string Host;
    std::string Porta;
    std::string Identificacao;
    std::string Timeout;
    std::string Copia;
    bool TeclaEsc = false;
    bool TeclaMais = false;
    std::string LogoBmp;
    std::string LogoLinha;
    std::string LogoColuna;
    std::string LogoAltura;
    std::string LogoLargura;
    int CorTela = -1; // -1: no colour selected
    std::string Impressora;

    // Every key of the section, with its default when missing; integers as decimal text.
    static ParameterEntries Read(const ProfileFile& ini);

    // Whether a host text names a host we can reach: a usable address, or else a name that resolves.
    using HostKnown = std::function<bool(const std::string&)>;
    static bool DefaultHostKnown(const std::string& host);

    // The checks in their fixed order; nothing when all pass.
    std::optional<ParameterFailure> Check(const HostKnown& hostKnown = DefaultHostKnown) const;

    // Writes the fourteen keys in their fixed order (the caller flushes). Call after Check passed.
    void Write(ProfileFile& ini) const;

    // The logo's place and size as written and applied. An empty entry (the masks admit digits
    // only, so nothing else can lack a value) stands for the key's default: the standard place
    // and size, rather than a logo at 0,0 or one of no size.
    int LogoLinhaValue() const;
    int LogoColunaValue() const;
    int LogoAlturaValue() const;
    int LogoLarguraValue() const;

    // The colour of the selected index; white when nothing (or an unknown index) is selected.
    uint32_t Colour() const;
};

} // namespace vaz
