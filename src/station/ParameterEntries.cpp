// The parameters dialog's entries as text: reading them from the profile, their checks, writing them back.
#include "station/ParameterEntries.h"

#include <charconv>

#include "station/HostCheck.h"
#include "station/Settings.h"

namespace vaz {
namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr int kMaxPort = 65535;
constexpr int kMinTimeout = 10;
constexpr int kMaxTimeout = 180;

// The value of an entry that holds digits only (surrounding blanks aside); nothing for an empty
// entry, any other character or a number too large for an int.
std::optional<int> DigitsValue(const std::string& text) {
    const std::string digits = TrimBlanks(text);
    if (digits.empty()) return std::nullopt;
    int value = 0;
    const char* end = digits.data() + digits.size();
    const auto [ptr, ec] = std::from_chars(digits.data(), end, value, 10);
    if (ec != std::errc() || ptr != end || digits.front() == '-') return std::nullopt;
    return value;
}

// A number that came from the file may carry a sign; the entries' masks cannot type one.
std::optional<int> IntegerValue(const std::string& text) {
    const std::string t = TrimBlanks(text);
    int value = 0;
    const char* end = t.data() + t.size();
    const auto [ptr, ec] = std::from_chars(t.data(), end, value, 10);
    if (t.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

bool InRange(const std::optional<int>& v, int low, int high) {
    return v && *v >= low && *v <= high;
}

ParameterFailure ErrorAt(const char* message, ParameterFocus focus) {
    return {message, BoxKind::Error, "", focus};
}

} // namespace

ParameterEntries ParameterEntries::Read(const ProfileFile& ini) {
    const ConnectionSettings c = ReadConnectionSettings(ini);
    const StartupSettings s = ReadStartupSettings(ini);
    ParameterEntries e;
    e.Host = c.Host;
    e.Porta = std::to_string(c.Porta);
    e.Identificacao = c.Identificacao;
    e.Timeout = std::to_string(c.Timeout);
    e.Copia = c.Copia;
    e.TeclaEsc = c.TeclaEsc;
    e.TeclaMais = c.TeclaMais;
    e.LogoBmp = s.LogoBmp;
    e.LogoLinha = std::to_string(s.LogoLinha);
    e.LogoColuna = std::to_string(s.LogoColuna);
    e.LogoAltura = std::to_string(s.LogoAltura);
    e.LogoLargura = std::to_string(s.LogoLargura);
    e.CorTela = s.CorTela;
    e.Impressora = c.Impressora;
    return e;
}

bool ParameterEntries::DefaultHostKnown(const std::string& host) {
    return CheckAddr(host) || CheckHost(host);
}

// Port numbers end at 65535: a larger one would silently become another port on the wire.
std::optional<ParameterFailure> ParameterEntries::Check(const HostKnown& hostKnown) const {
    if (!hostKnown(Host)) return ErrorAt("Host desconhecido", ParameterFocus::Host);
    if (!InRange(DigitsValue(Porta), 1, kMaxPort)) return ErrorAt("Porta inválida", ParameterFocus::Porta);
    if (!InRange(DigitsValue(Timeout), kMinTimeout, kMaxTimeout))
        return ErrorAt("Time-Out inválido", ParameterFocus::Timeout);
    if (Copia.empty() || Copia[0] < '0' || Copia[0] > '9')
        return ErrorAt("Número da cópia inválido !!!", ParameterFocus::Copia);
    if (!TeclaEsc && !TeclaMais)
        return ParameterFailure{"Falta tecla de Tx.", BoxKind::Plain, "Atenção", ParameterFocus::None};
    return std::nullopt;
}

void ParameterEntries::Write(ProfileFile& ini) const {
    const ConnectionSettings defaults;
    ini.WriteString(kSection, SettingKey::Host, Host);
    ini.WriteString(kSection, SettingKey::Identificacao, Identificacao);
    ini.WriteInteger(kSection, SettingKey::Porta, DigitsValue(Porta).value_or(defaults.Porta));
    ini.WriteInteger(kSection, SettingKey::Timeout, DigitsValue(Timeout).value_or(defaults.Timeout));
    ini.WriteString(kSection, SettingKey::Copia, Copia);
    ini.WriteBool(kSection, SettingKey::TeclaEsc, TeclaEsc);
    ini.WriteBool(kSection, SettingKey::TeclaMais, TeclaMais);
    ini.WriteString(kSection, SettingKey::LogoBmp, LogoBmp);
    ini.WriteInteger(kSection, SettingKey::LogoLinha, LogoLinhaValue());
    ini.WriteInteger(kSection, SettingKey::LogoColuna, LogoColunaValue());
    ini.WriteInteger(kSection, SettingKey::LogoAltura, LogoAlturaValue());
    ini.WriteInteger(kSection, SettingKey::LogoLargura, LogoLarguraValue());
    ini.WriteInteger(kSection, SettingKey::CorTela, CorTela);
    ini.WriteString(kSection, SettingKey::Impressora, Impressora);
}

int ParameterEntries::LogoLinhaValue() const {
    return IntegerValue(LogoLinha).value_or(StartupSettings{}.LogoLinha);
}

int ParameterEntries::LogoColunaValue() const {
    return IntegerValue(LogoColuna).value_or(StartupSettings{}.LogoColuna);
}

int ParameterEntries::LogoAlturaValue() const {
    return IntegerValue(LogoAltura).value_or(StartupSettings{}.LogoAltura);
}

int ParameterEntries::LogoLarguraValue() const {
    return IntegerValue(LogoLargura).value_or(StartupSettings{}.LogoLargura);
}

uint32_t ParameterEntries::Colour() const {
    return ColourForIndex(CorTela).value_or(kWhite);
}

} // namespace vaz
