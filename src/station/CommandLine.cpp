// Parsing of the program's parameters and the in-place wipe of the password argument.
#include "station/CommandLine.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>
#include <vector>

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

// Qt's own options, which QApplication takes out of the argument list for itself: they are not
// the user's parameters. Each may be written with one dash or two.
constexpr std::string_view kQtOptionsWithValue[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowicon",
    "qwindowtitle", "session", "style", "stylesheet",
    "display", "name", "visual", "geometry", "title", "icon"}; // the last ones: the X11 platform's
constexpr std::string_view kQtFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "testability"};
constexpr std::string_view kQtOptionsWithAssignment[] = {"style=", "stylesheet=", "qmljsdebugger="};

// How many arguments the Qt option `arg` takes up, its value included; 0 when it is no Qt option.
int QtOptionLength(std::string_view arg) {
    if (arg.size() < 2 || arg[0] != '-') return 0;
    arg.remove_prefix(arg[1] == '-' ? 2 : 1);
    for (std::string_view option : kQtOptionsWithValue)
        if (arg == option) return 2;
    for (std::string_view option : kQtFlags)
        if (arg == option) return 1;
    for (std::string_view option : kQtOptionsWithAssignment)
        if (arg.starts_with(option)) return 1;
    return 0;
}

void Scrub(std::string& s) {
    if (!s.empty()) explicit_bzero(s.data(), s.size());
    s.clear();
}

} // namespace

CommandLine::CommandLine(int argc, char** argv) {
    const std::vector<int> params = UserParameters(argc, argv);
    if (params.size() >= 1) connectAtStart_ = IsUpdateWord(argv[params[0]]);
    if (params.size() >= 2) {
        hasLogin_ = true;
        user_ = argv[params[0]];
        password_ = WipeArgument(argc, argv, params[1]);
    }
}

std::vector<int> CommandLine::UserParameters(int argc, char** argv) {
    std::vector<int> params;
    for (int i = 1; i < argc && argv[i] != nullptr;) {
        const int qt = QtOptionLength(argv[i]);
        if (qt == 0) params.push_back(i);
        i += std::max(qt, 1);
    }
    return params;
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
