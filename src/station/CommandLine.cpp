// Parsing of the program's parameters and the in-place wipe of the password argument.
#include "station/CommandLine.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

#include "base/Cp1252.h"

namespace vaz {
namespace {

constexpr std::string_view kUpdateWord = "ATUALIZA";
constexpr size_t kLoginPart = 8;

bool IsUpdateWord(std::string_view param) {
    return param.size() == kUpdateWord.size() &&
           std::equal(param.begin(), param.end(), kUpdateWord.begin(),
                      [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; });
}

void PutLoginPart(std::array<char, 17>& buffer, size_t at, const std::string& utf8) {
    const std::string bytes = Utf8ToCp1252(utf8);
    std::copy_n(bytes.begin(), std::min(kLoginPart, bytes.size()), buffer.begin() + at);
}

void Scrub(std::string& s) {
    if (!s.empty()) explicit_bzero(s.data(), s.size());
    s.clear();
}

} // namespace

CommandLine::CommandLine(int argc, char** argv) {
    const int params = argc - 1;
    if (params >= 1) connectAtStart_ = IsUpdateWord(argv[1]);
    if (params >= 2) {
        hasLogin_ = true;
        user_ = argv[1];
        password_ = WipeArgument(argc, argv, 2);
    }
}

CommandLine::~CommandLine() {
    ForgetLogin();
}

void CommandLine::Pega_comando(StartupState& startup) const {
    auto& buffer = startup.LoginBuffer;
    std::fill(buffer.begin(), buffer.end() - 1, ' ');
    buffer.back() = '\0';
    PutLoginPart(buffer, 0, user_);
    PutLoginPart(buffer, kLoginPart, password_);
}

void CommandLine::ForgetLogin() {
    Scrub(user_);
    Scrub(password_);
}

std::string CommandLine::WipeArgument(int argc, char** argv, int i) {
    if (i < 0 || i >= argc || argv[i] == nullptr) return {};
    std::string copy(argv[i]);
    std::memset(argv[i], 'x', copy.size());
    return copy;
}

} // namespace vaz
