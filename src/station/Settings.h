// The keys of section "Parametros", their defaults, and the screen colour table.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "station/ProfileFile.h"

namespace vaz {

inline constexpr const char* kProfileName = "vazavovu.ini";
inline constexpr const char* kSection = "Parametros";

// The keys of section "Parametros": the fourteen the dialog writes, in its order, then the TLS
// keys, which only the file sets, and the zoom, which the window writes when the user zooms. Readers and the writer name a key only through this table.
struct SettingKey {
    static constexpr const char* Host = "Host";
    static constexpr const char* Identificacao = "Identificacao";
    static constexpr const char* Porta = "Porta";
    static constexpr const char* Timeout = "Timeout";
    static constexpr const char* Copia = "Copia";
    static constexpr const char* TeclaEsc = "TeclaEsc";
    static constexpr const char* TeclaMais = "TeclaMais";
    static constexpr const char* LogoBmp = "LogoBmp";
    static constexpr const char* LogoLinha = "LogoLinha";
    static constexpr const char* LogoColuna = "LogoColuna";
    static constexpr const char* LogoAltura = "LogoAltura";
    static constexpr const char* LogoLargura = "LogoLargura";
    static constexpr const char* CorTela = "CorTela";
    static constexpr const char* Impressora = "Impressora";
    static constexpr const char* TLS = "TLS";
    static constexpr const char* TLSArquivoCA = "TLSArquivoCA";
    static constexpr const char* Zoom = "Zoom";
};

// The logo and colour keys, read once at start-up in this order.
struct StartupSettings {
    std::string LogoBmp = "kvlogo.bmp"; // code page 1252, as written
    int LogoAltura = 292;
    int LogoLargura = 325;
    int LogoLinha = 45;
    int LogoColuna = 160;
    int CorTela = 7;
    int Zoom = 100; // percent; the window brings it into its range
};
StartupSettings ReadStartupSettings(const ProfileFile& ini);

// The connection keys, read afresh at every connect in this order.
struct ConnectionSettings {
    int Porta = 600;
    int Timeout = 10;
    std::string Host;
    std::string Identificacao;
    std::string Impressora;
    std::string Copia = "1";
    bool TeclaEsc = false;
    bool TeclaMais = false;
    // TLS around the connection (off unless asked for), and a PEM file of CA certificates
    // trusted besides the system's. The parameters dialog does not edit these two; saving it
    // keeps them as they are.
    bool TLS = false;
    std::string TLSArquivoCA; // code page 1252, as written
};
ConnectionSettings ReadConnectionSettings(const ProfileFile& ini);

struct ColourEntry {
    const char* Name; // as the parameters dialog lists it
    uint32_t Rgb;     // 0xRRGGBB
};
extern const std::array<ColourEntry, 9> kColourTable;

// The colour of a CorTela index, or nothing when the index is outside 0-8.
std::optional<uint32_t> ColourForIndex(int index);

} // namespace vaz
