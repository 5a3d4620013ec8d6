// The keys of section "Parametros", their defaults, and the screen colour table.
#include "station/Settings.h"

namespace vaz {

StartupSettings ReadStartupSettings(const ProfileFile& ini) {
    StartupSettings s;
    s.LogoBmp = ini.ReadString(kSection, "LogoBmp", s.LogoBmp);
    s.LogoAltura = ini.ReadInteger(kSection, "LogoAltura", s.LogoAltura);
    s.LogoLargura = ini.ReadInteger(kSection, "LogoLargura", s.LogoLargura);
    s.LogoLinha = ini.ReadInteger(kSection, "LogoLinha", s.LogoLinha);
    s.LogoColuna = ini.ReadInteger(kSection, "LogoColuna", s.LogoColuna);
    s.CorTela = ini.ReadInteger(kSection, "CorTela", s.CorTela);
    return s;
}

ConnectionSettings ReadConnectionSettings(const ProfileFile& ini) {
    ConnectionSettings s;
    s.Porta = ini.ReadInteger(kSection, "Porta", s.Porta);
    s.Timeout = ini.ReadInteger(kSection, "Timeout", s.Timeout);
    s.Host = ini.ReadString(kSection, "Host", s.Host);
    s.Identificacao = ini.ReadString(kSection, "Identificacao", s.Identificacao);
    s.Impressora = ini.ReadString(kSection, "Impressora", s.Impressora);
    s.Copia = ini.ReadString(kSection, "Copia", s.Copia);
    s.TeclaEsc = ini.ReadBool(kSection, "TeclaEsc", s.TeclaEsc);
    s.TeclaMais = ini.ReadBool(kSection, "TeclaMais", s.TeclaMais);
    s.TLS = ini.ReadBool(kSection, "TLS", s.TLS);
    s.TLSArquivoCA = ini.ReadString(kSection, "TLSArquivoCA", s.TLSArquivoCA);
    return s;
}

const std::array<ColourEntry, 9> kColourTable = {{
    {"Preto", 0x000000},
    {"Branco", 0xFFFFFF},
    {"Verde", 0x008000},
    {"Marrom", 0x800000},
    {"Oliva", 0x808000},
    {"Azul", 0x0000FF},
    {"Vermelho", 0xFF0000},
    {"Petroleo", 0x008080},
    {"Amarelo", 0xFFFF00},
}};

std::optional<uint32_t> ColourForIndex(int index) {
    if (index < 0 || index >= static_cast<int>(kColourTable.size())) return std::nullopt;
    return kColourTable[static_cast<size_t>(index)].Rgb;
}

} // namespace vaz
