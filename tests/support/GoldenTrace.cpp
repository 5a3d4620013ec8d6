// Golden trace parsing and playback through GoogleTest.
#include "support/GoldenTrace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vaz::test {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Reads the escape after a backslash at text[i]; advances i past it.
char Unescape(std::string_view text, size_t& i) {
    if (i >= text.size()) throw TraceError("backslash at the end of the line");
    char c = text[i++];
    switch (c) {
    case '"':
    case '\\':
        return c;
    case 'r':
        return '\r';
    case 'n':
        return '\n';
    case 't':
        return '\t';
    case 'x': {
        int hi = i < text.size() ? HexDigit(text[i]) : -1;
        int lo = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
        if (hi < 0 || lo < 0) throw TraceError("\\x needs two hex digits");
        i += 2;
        return static_cast<char>(hi * 16 + lo);
    }
    default:
        throw TraceError(std::string("unknown escape \\") + c);
    }
}

TraceArgument QuotedAt(std::string_view line, size_t& i) {
    TraceArgument arg{"", true};
    ++i; // opening quote
    while (i < line.size() && line[i] != '"') {
        char c = line[i++];
        arg.text.push_back(c == '\\' ? Unescape(line, i) : c);
    }
    if (i >= line.size()) throw TraceError("unterminated string");
    ++i; // closing quote
    return arg;
}

TraceArgument WordAt(std::string_view line, size_t& i) {
    size_t start = i;
    while (i < line.size() && !IsSpace(line[i]) && line[i] != '"' && line[i] != '#')
        ++i;
    return TraceArgument{std::string(line.substr(start, i - start)), false};
}

uint8_t HexByte(const std::string& word) {
    if (word.empty() || word.size() > 2) throw TraceError("not a hex byte: " + word);
    int value = 0;
    for (char c : word) {
        int d = HexDigit(c);
        if (d < 0) throw TraceError("not a hex byte: " + word);
        value = value * 16 + d;
    }
    return static_cast<uint8_t>(value);
}

} // namespace

std::string Visible(std::string_view bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c >= 32 && c <= 126 && c != '\\') {
            out.push_back(static_cast<char>(c));
        } else {
            static const char* hex = "0123456789ABCDEF";
            out += "\\x";
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

std::vector<uint8_t> TraceDirective::Bytes() const {
    std::vector<uint8_t> bytes;
    for (const TraceArgument& a : args) {
        if (a.quoted)
            bytes.insert(bytes.end(), a.text.begin(), a.text.end());
        else
            bytes.push_back(HexByte(a.text));
    }
    return bytes;
}

std::string TraceDirective::ByteString() const {
    std::vector<uint8_t> bytes = Bytes();
    return std::string(bytes.begin(), bytes.end());
}

int TraceDirective::Number(size_t i) const {
    if (i >= args.size()) throw TraceError("missing number argument");
    const TraceArgument& a = args[i];
    if (a.quoted || a.text.empty() || a.text.size() > 9 ||
        !std::all_of(a.text.begin(), a.text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        throw TraceError("not a decimal number: " + a.text);
    return std::stoi(a.text);
}

std::string TraceDirective::Word(size_t i) const {
    if (i >= args.size() || args[i].quoted) throw TraceError("missing name argument");
    return args[i].text;
}

std::string TraceDirective::Text(size_t i) const {
    if (i >= args.size() || !args[i].quoted) throw TraceError("missing quoted argument");
    return args[i].text;
}

void TraceDirective::ExpectCount(size_t n) const {
    if (args.size() != n)
        throw TraceError("expected " + std::to_string(n) + " arguments, got " + std::to_string(args.size()));
}

void GoldenTrace::OnInput(const std::string& key, Handler handler) {
    handlers_[key] = {std::move(handler), false};
}

void GoldenTrace::OnCheck(const std::string& key, Handler handler) {
    handlers_[key] = {std::move(handler), true};
}

bool GoldenTrace::ParseLine(std::string_view line, std::string& symbol, std::vector<TraceArgument>& args) {
    symbol.clear();
    args.clear();
    size_t i = 0;
    while (i < line.size()) {
        if (IsSpace(line[i])) {
            ++i;
        } else if (line[i] == '#') {
            break;
        } else if (line[i] == '"') {
            if (symbol.empty()) throw TraceError("a line starts with its directive symbol");
            args.push_back(QuotedAt(line, i));
        } else if (symbol.empty()) {
            symbol = WordAt(line, i).text;
        } else {
            args.push_back(WordAt(line, i));
        }
    }
    return !symbol.empty();
}

const GoldenTrace::Entry* GoldenTrace::Find(const std::string& symbol, std::vector<TraceArgument>& args,
                                            std::string& key) const {
    if (!args.empty() && !args.front().quoted) {
        auto it = handlers_.find(symbol + " " + args.front().text);
        if (it != handlers_.end()) {
            key = it->first;
            args.erase(args.begin());
            return &it->second;
        }
    }
    auto it = handlers_.find(symbol);
    key = symbol;
    return it == handlers_.end() ? nullptr : &it->second;
}

bool GoldenTrace::PlayLine(std::string_view line, const std::string& where) {
    TraceDirective d;
    d.where = where;
    std::string symbol;
    if (!ParseLine(line, symbol, d.args)) return false;
    const Entry* entry = Find(symbol, d.args, d.key);
    if (!entry) throw TraceError("no handler for this directive");
    SCOPED_TRACE(where + ": " + std::string(line));
    entry->handler(d);
    return entry->check;
}

void GoldenTrace::PlayText(std::string_view text, const std::string& name) {
    bool checked = false;
    int number = 0;
    std::istringstream in{std::string(text)};
    for (std::string line; std::getline(in, line);) {
        std::string where = name + ":" + std::to_string(++number);
        try {
            checked = PlayLine(line, where) || checked;
        } catch (const TraceRefused& e) {
            ADD_FAILURE() << where << ": " << e.what();
            return;
        } catch (const TraceError& e) {
            ADD_FAILURE() << where << ": " << e.what() << "\n  " << line;
        }
    }
    if (!checked) ADD_FAILURE() << name << ": the trace checks nothing";
}

void GoldenTrace::PlayFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ADD_FAILURE() << "cannot open " << path;
        return;
    }
    std::ostringstream text;
    text << in.rdbuf();
    PlayText(text.str(), std::filesystem::path(path).filename().string());
}

std::vector<std::string> GoldenTrace::GoldenFiles(const std::string& prefix) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(VAZ_GOLDEN_DIR)) {
        std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name.starts_with(prefix) && name.ends_with(".trace"))
            files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace vaz::test
