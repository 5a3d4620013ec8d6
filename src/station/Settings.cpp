// The keys of section "Parametros", their defaults, and the screen colour table.
#include "station/Settings.h"

namespace vaz {

StartupSettings ReadStartupSettings(const ProfileFile& ini) {
    StartupSettings s;
    s.LogoBmp = ini.ReadString(kSection, SettingKey::LogoBmp, s.LogoBmp);
    s.LogoAltura = ini.ReadInteger(kSection, SettingKey::LogoAltura, s.LogoAltura);
    s.LogoLargura = ini.ReadInteger(kSection, SettingKey::LogoLargura, s.LogoLargura);
    s.LogoLinha = ini.ReadInteger(kSection, SettingKey::LogoLinha, s.LogoLinha);
    s.LogoColuna = ini.ReadInteger(kSection, SettingKey::LogoColuna, s.LogoColuna);
    s.CorTela = ini.ReadInteger(kSection, SettingKey::CorTela, s.CorTela);
    s.Zoom = ini.ReadInteger(kSection, SettingKey::Zoom, s.Zoom);
    return s;
}

ConnectionSettings ReadConnectionSettings(const ProfileFile& ini) {
    ConnectionSettings s;
    s.Porta = ini.ReadInteger(kSection, SettingKey::Porta, s.Porta);
    s.Timeout = ini.ReadInteger(kSection, SettingKey::Timeout, s.Timeout);
    s.Host = ini.ReadString(kSection, SettingKey::Host, s.Host);
    s.Identificacao = ini.ReadString(kSection, SettingKey::Identificacao, s.Identificacao);
    s.Impressora = ini.ReadString(kSection, SettingKey::Impressora, s.Impressora);
    s.Copia = ini.ReadString(kSection, SettingKey::Copia, s.Copia);
    s.TeclaEsc = ini.ReadBool(kSection, SettingKey::TeclaEsc, s.TeclaEsc);
    s.TeclaMais = ini.ReadBool(kSection, SettingKey::TeclaMais, s.TeclaMais);
    s.TLS = ini.ReadBool(kSection, SettingKey::TLS, s.TLS);
    s.TLSArquivoCA = ini.ReadString(kSection, SettingKey::TLSArquivoCA, s.TLSArquivoCA);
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
