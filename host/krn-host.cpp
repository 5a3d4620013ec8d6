// krn-host: the demo host. Listens on 127.0.0.1 only and serves every terminal that connects.
#include <pthread.h>
#include <signal.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "HostServer.h"
#include "TlsServer.h"

namespace {

using vaz::host::HostConfig;
using vaz::host::SessionEvent;

constexpr const char* kUsage =
    "usage: krn-host [--port N] [--allow ID[,ID...]] [--keepalive SECONDS] [--printer-base N]\n"
    "                [--user NAME] [--password TEXT] [--tls-cert FILE --tls-key FILE]\n"
    "                [--client-program FILE]\n"
    "  --port N           TCP port on 127.0.0.1 (default 600; 0 picks a free one)\n"
    "  --allow IDS        only these TerminalIds may connect (the option may be repeated)\n"
    "  --keepalive S      seconds between keep-alive frames (default 20)\n"
    "  --printer-base N   printer number of the first terminal (default 501)\n"
    "  --user NAME        the sample application's user (default demo)\n"
    "  --password TEXT    the sample application's password (default demo)\n"
    "  --tls-cert FILE    serve TLS with this PEM certificate (chain), host's own first\n"
    "  --tls-key FILE     the PEM private key of --tls-cert (both or neither; default: plain TCP)\n"
    "  --client-program F the program the update entry of the file services sends\n"
    "                     (default: the client of this build, ../src/vazavovu from krn-host)\n"
    "Every terminal gets the sample application, whose login screen shows its user and password.\n";

struct Options {
    uint16_t port = 600;
    HostConfig config;
    std::string tlsCert;
    std::string tlsKey;
};

std::optional<long> ParseNumber(std::string_view text, long min, long max) {
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < min || value > max)
        return std::nullopt;
    return value;
}

void AddAllowed(std::string_view list, std::vector<std::string>& allowed) {
    while (!list.empty()) {
        const size_t comma = list.find(',');
        const std::string_view id = list.substr(0, comma);
        if (!id.empty()) allowed.emplace_back(id);
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
}

// Nothing when the command line is wrong; the reason has been printed.
std::optional<Options> ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (option == "--help" || option == "-h") {
            std::cout << kUsage;
            std::exit(0);
        }
        if (i + 1 >= argc) {
            std::cerr << "krn-host: " << option << " needs a value\n" << kUsage;
            return std::nullopt;
        }
        const std::string_view value = argv[++i];
        std::optional<long> number;
        if (option == "--port" && (number = ParseNumber(value, 0, 65535))) {
            options.port = static_cast<uint16_t>(*number);
        } else if (option == "--keepalive" && (number = ParseNumber(value, 1, 86400))) {
            options.config.keepAliveInterval = std::chrono::seconds(*number);
        } else if (option == "--printer-base" && (number = ParseNumber(value, 2, 999))) {
            options.config.firstPrinterNumber = static_cast<int>(*number);
        } else if (option == "--user" && !value.empty() && value.size() <= 8) {
            options.config.demoUser = value;
        } else if (option == "--password" && !value.empty() && value.size() <= 8) {
            options.config.demoPassword = value;
        } else if (option == "--tls-cert" && !value.empty()) {
            options.tlsCert = value;
        } else if (option == "--tls-key" && !value.empty()) {
            options.tlsKey = value;
        } else if (option == "--client-program" && !value.empty()) {
            options.config.clientProgram = value;
        } else if (option == "--allow") {
            if (!options.config.allowList) options.config.allowList.emplace();
            AddAllowed(value, *options.config.allowList);
        } else {
            std::cerr << "krn-host: bad option or value: " << option << ' ' << value << '\n' << kUsage;
            return std::nullopt;
        }
    }
    if (options.tlsCert.empty() != options.tlsKey.empty()) {
        std::cerr << "krn-host: --tls-cert and --tls-key go together\n" << kUsage;
        return std::nullopt;
    }
    return options;
}

const char* EventName(SessionEvent::Kind kind) {
    switch (kind) {
    case SessionEvent::Kind::Identified:
        return "identified";
    case SessionEvent::Kind::Refused:
        return "refused";
    case SessionEvent::Kind::KeepAliveSent:
        return "keep-alive sent";
    case SessionEvent::Kind::KeepAliveAnswered:
        return "keep-alive answered";
    case SessionEvent::Kind::UnexpectedFrame:
        return "unexpected frame";
    case SessionEvent::Kind::ScreenReply:
        return "screen reply";
    case SessionEvent::Kind::ProtocolError:
        return "protocol error";
    case SessionEvent::Kind::Ended:
        return "session ended";
    }
    return "event";
}

// Sessions report from their own threads; one line at a time. The texts are already printable.
// Keep-alives that go and come back as they should are routine and not printed.
void LogEvent(const SessionEvent& event) {
    if (event.kind == SessionEvent::Kind::KeepAliveSent ||
        event.kind == SessionEvent::Kind::KeepAliveAnswered)
        return;
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    std::cout << "[" << (event.terminalId.empty() ? "-" : event.terminalId) << "] " << EventName(event.kind);
    if (!event.detail.empty()) std::cout << ": " << event.detail;
    std::cout << std::endl;
}

} // namespace

int main(int argc, char** argv) {
    std::optional<Options> options = ParseOptions(argc, argv);
    if (!options) return 2;
    options->config.onEvent = LogEvent;
    if (!options->tlsCert.empty()) {
        try {
            options->config.tls = std::make_shared<vaz::host::TlsCredentials>(options->tlsCert, options->tlsKey);
        } catch (const std::exception& e) {
            std::cerr << "krn-host: " << e.what() << '\n';
            return 1;
        }
    }
    if (options->config.clientProgram.empty()) {
        // The client of the same build: build/src/vazavovu beside build/host/krn-host.
        std::error_code ec;
        const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (!ec) options->config.clientProgram = (self.parent_path().parent_path() / "src" / "vazavovu").string();
    }

    // SIGINT and SIGTERM are taken by sigwait below; blocked before any thread starts, so every
    // thread inherits the mask and none of them is interrupted by the signal.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    try {
        vaz::host::HostServer server(options->config);
        const uint16_t port = server.Start(options->port);
        std::cout << "krn-host listening on 127.0.0.1:" << port << (options->config.tls ? " with TLS" : "")
                  << " (user " << options->config.demoUser << ")" << std::endl;
        int signal = 0;
        sigwait(&signals, &signal);
        std::cout << "krn-host stopping (" << strsignal(signal) << ")" << std::endl;
        server.Stop();
    } catch (const std::system_error& e) {
        std::cerr << "krn-host: cannot listen on 127.0.0.1:" << options->port << ": " << e.what()
                  << (options->port < 1024 ? " (ports below 1024 need privileges; see --port)" : "") << '\n';
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "krn-host: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
