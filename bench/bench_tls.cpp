// What TLS costs on loopback: the connect with its handshake, a host record of 20000
// incompressible bytes arriving, and a small record's round trip; each beside plain TCP.
//
// Run: build-rel/bench/bench_tls. The certificates are made at start-up with a CA of their own.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "HostServer.h"
#include "ScriptedHost.h"
#include "TlsServer.h"
#include "link/TcpSocket.h"
#include "support/TestCertificates.h"

namespace {

using namespace std::chrono_literals;
using vaz::ConnectResult;
using vaz::TcpSocket;
using vaz::TlsSettings;

vaz::test::TestCertificates& Certificates() {
    static vaz::test::TestCertificates certificates;
    return certificates;
}

std::shared_ptr<const vaz::host::TlsCredentials> Credentials() {
    static const auto issued = Certificates().Loopback();
    static const auto credentials = std::make_shared<const vaz::host::TlsCredentials>(issued.certFile, issued.keyFile);
    return credentials;
}

TlsSettings Settings(bool tls) { return tls ? TlsSettings{true, Certificates().CaFile()} : TlsSettings{}; }

void Connect(TcpSocket& socket, uint16_t port, bool tls) {
    ConnectResult r = socket.StartConnect("127.0.0.1", port, Settings(tls));
    while (r == ConnectResult::Pending)
        r = socket.PollConnect(10ms);
    if (r != ConnectResult::Connected) throw std::runtime_error("connect: " + socket.LastError());
}

// StartConnect to connected, against the demo host (which then sees the terminal hang up).
void BM_Connect(benchmark::State& state) {
    const bool tls = state.range(0) != 0;
    vaz::host::HostConfig config;
    if (tls) config.tls = Credentials();
    vaz::host::HostServer server(config);
    const uint16_t port = server.Start();
    for (auto _ : state) {
        TcpSocket socket;
        Connect(socket, port, tls);
    }
    state.SetLabel(tls ? "TLS" : "plain");
}
// Few connects per demo host: a burst of more than its listen backlog (16) of short-lived
// connections makes some wait a second for the SYN to be sent again, which is not what is measured.
BENCHMARK(BM_Connect)->Arg(0)->Arg(1)->Iterations(12)->Repetitions(5)->Unit(benchmark::kMicrosecond);

// One 20000-byte record of noise: the host frames, (encrypts,) sends; the terminal reads it whole.
void BM_HostRecord(benchmark::State& state) {
    const bool tls = state.range(0) != 0;
    vaz::host::ScriptedHost host(0, tls ? Credentials() : nullptr);
    TcpSocket socket;
    Connect(socket, host.Port(), tls);
    if (!host.WaitForClient(5s)) throw std::runtime_error("no client");
    std::mt19937 random(3);
    std::string record(20000, '\0');
    for (char& c : record)
        c = static_cast<char>(random() >> 24);
    std::vector<uint8_t> in(3 + record.size());
    for (auto _ : state) {
        host.SendRecord(7, record);
        socket.ReadExact(in.data(), in.size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(record.size()));
    state.SetLabel(tls ? "TLS" : "plain");
}
BENCHMARK(BM_HostRecord)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A small host record out and the terminal's three-byte answer back, as a keep-alive goes.
void BM_RoundTrip(benchmark::State& state) {
    const bool tls = state.range(0) != 0;
    vaz::host::ScriptedHost host(0, tls ? Credentials() : nullptr);
    TcpSocket socket;
    Connect(socket, host.Port(), tls);
    if (!host.WaitForClient(5s)) throw std::runtime_error("no client");
    const std::vector<uint8_t> answer{0x01, 0x00, 0x03, '*', '*', '*'};
    std::vector<uint8_t> in(3 + 6);
    for (auto _ : state) {
        host.SendRecord(1, "001abc");
        socket.ReadExact(in.data(), in.size());
        socket.WriteAll(answer.data(), answer.size());
        if (!host.NextClientFrame(5s)) throw std::runtime_error("no answer");
    }
    state.SetLabel(tls ? "TLS" : "plain");
}
BENCHMARK(BM_RoundTrip)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
