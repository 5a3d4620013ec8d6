// Reading relato.rrl and relato.dat into the report state, and the variables' answers.
#include "services/ReportImport.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <utility>

#include "base/Cp1252.h"

namespace vaz {

namespace {

struct TypeName {
    std::string_view text;
    ReportFieldType type;
};
constexpr TypeName kTypes[] = {
    {"STRING", ReportFieldType::String}, {"INTEGER", ReportFieldType::Integer}, {"FLOAT", ReportFieldType::Float},
    {"DATE", ReportFieldType::Date},     {"TIME", ReportFieldType::Time},
};

[[noreturn]] void BadLine(size_t lineNumber, std::string_view line, const std::string& why) {
    throw EReportDefinitionError("Definição do relatório, linha " + std::to_string(lineNumber) + " (" +
                                 Cp1252ToUtf8(line) + "): " + why);
}

int SizeOf(size_t lineNumber, std::string_view line, std::string_view text) {
    std::string_view s = text;
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    int value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size())
        BadLine(lineNumber, line, "'" + Cp1252ToUtf8(text) + "' não é um tamanho válido");
    return value;
}

void DefinitionLine(size_t lineNumber, std::string_view line, ReportDefinition& out) {
    const size_t first = line.find(';');
    const size_t second = first == std::string_view::npos ? first : line.find(';', first + 1);
    if (second == std::string_view::npos) BadLine(lineNumber, line, "esperado nome;tipo;tamanho");
    const std::string_view name = line.substr(0, first);
    const std::string_view type = line.substr(first + 1, second - first - 1);
    const int size = SizeOf(lineNumber, line, line.substr(second + 1));
    if (ReportUpper(type) == kVariableType) {
        out.variables.push_back(ReportUpper(name));
        return;
    }
    for (const TypeName& t : kTypes) {
        if (type == t.text) {
            out.fields.push_back(ReportFieldDef{std::string(name), t.type, size});
            return;
        }
    }
    BadLine(lineNumber, line, "tipo de campo desconhecido '" + Cp1252ToUtf8(type) + "'");
}

bool ReadFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

} // namespace

ReportDefinition ParseReportDefinition(std::string_view text) {
    ReportDefinition out;
    bool inTemplate = false;
    size_t lineNumber = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        ++lineNumber;
        if (inTemplate) {
            out.templateText.append(line);
            out.templateText.append("\r\n");
        } else if (line == kDatasetEndMarker) {
            inTemplate = true;
        } else {
            DefinitionLine(lineNumber, line, out);
        }
    }
    if (!inTemplate)
        throw EReportDefinitionError("Definição do relatório sem a linha " + std::string(kDatasetEndMarker) + " !!!");
    return out;
}

void LoadReportData(std::string_view bytes, ReportState& state) {
    ReportTable& table = state.ClientDataSet;
    table.Empty();
    size_t pos = 0;
    while (pos < bytes.size()) {
        const uint8_t code = static_cast<uint8_t>(bytes[pos++]);
        if (code == 0) {
            table.Post();
            continue;
        }
        if (bytes.size() - pos < 2) break;
        const size_t length =
            size_t{static_cast<uint8_t>(bytes[pos])} * 255 + static_cast<uint8_t>(bytes[pos + 1]);
        pos += 2;
        const size_t available = std::min(length, bytes.size() - pos);
        if (available == 0) break;
        std::string_view value = bytes.substr(pos, std::min(available, kMaxReportValue));
        pos += available;
        if (const size_t zero = value.find('\0'); zero != std::string_view::npos) value = value.substr(0, zero);
        if (code != 255) {
            table.SetFieldText(code, value);
            continue;
        }
        const size_t eq = value.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string name = ReportUpper(value.substr(0, eq));
        for (size_t i = 0; i < state.ReportVarNames.size(); ++i) {
            if (state.ReportVarNames[i] == name) {
                state.ReportVarValues[i] = std::string(value.substr(eq + 1));
                break;
            }
        }
    }
    // A last row the host did not end with its 0 byte is kept.
    table.Post();
}

ReportImport::ReportImport(ReportState& state, std::string directory, TemplateLoader loadTemplate)
    : state_(state), directory_(std::move(directory)), loadTemplate_(std::move(loadTemplate)) {}

std::string ReportImport::PathOf(const char* file) const {
    if (directory_.empty() || directory_.back() == '/') return directory_ + file;
    return directory_ + "/" + file;
}

void ReportImport::ImportaRelatorio() {
    const std::string definitionPath = PathOf(kReportDefinitionFile);
    std::string definitionText;
    if (!ReadFile(definitionPath, definitionText)) return;

    state_.ClientDataSet.Clear();
    state_.ReportVarNames.clear();
    state_.ReportVarValues.clear();
    ReportDefinition definition = ParseReportDefinition(definitionText);
    for (ReportFieldDef& field : definition.fields) state_.ClientDataSet.AddField(std::move(field));
    state_.ReportVarNames = std::move(definition.variables);
    state_.ReportVarValues.assign(state_.ReportVarNames.size(), std::string());

    const std::string templatePath = PathOf(kReportTemplateFile);
    {
        std::ofstream out(templatePath, std::ios::binary | std::ios::trunc);
        out << definition.templateText;
        out.close();
        if (!out) throw EReportDefinitionError("Erro ao gravar o arquivo " + templatePath + " !!!");
    }
    if (loadTemplate_) loadTemplate_(templatePath);
    std::remove(templatePath.c_str());
    std::remove(definitionPath.c_str());

    const std::string dataPath = PathOf(kReportDataFile);
    std::string data;
    if (!ReadFile(dataPath, data)) return;
    LoadReportData(data, state_);
    std::remove(dataPath.c_str());
}

std::optional<std::string> ReportImport::frxReportGetValue(std::string_view name) const {
    const std::string wanted = ReportUpper(name);
    for (size_t i = 0; i < state_.ReportVarNames.size(); ++i)
        if (state_.ReportVarNames[i] == wanted)
            return i < state_.ReportVarValues.size() ? state_.ReportVarValues[i] : std::string();
    return std::nullopt;
}

} // namespace vaz
