// Command 1: the download beside the program, the checks, the swap by renames, the restart, and every
// way it can fail leaving the program file whole.
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "services/ProcessStart.h"
#include "services/ProgramUpdate.h"
#include "support/TransferRig.h"

namespace vaz::test {
namespace {

using Frames = std::vector<ClientFrame>;
namespace fs = std::filesystem;

class RecordingStarter : public ProcessStarter {
public:
    int Start(const StartRequest& r) override {
        requests.push_back(r);
        lockReleasedFirst = lockReleases > 0;
        return answer;
    }
    std::vector<StartRequest> requests;
    int answer = 0;
    int lockReleases = 0;
    bool lockReleasedFirst = false;
};

// Two different executables of this machine: the program in place and the new version.
const std::string& OldProgram() {
    static const std::string bytes = ReadFile("/bin/true");
    return bytes;
}
const std::string& NewProgram() {
    static const std::string bytes = ReadFile("/usr/bin/env");
    return bytes;
}

class UpdateRig : public TransferRig {
public:
    UpdateRig() {
        fs::create_directory(dir / "bin");
        WriteFile(program, OldProgram());
        chmod(program.c_str(), 0751);
    }

    void Command(const std::string& hostName, const std::string& size) {
        const std::string fields = hostName + '\x04' + size;
        update.Recebe_programa(reinterpret_cast<const uint8_t*>(fields.c_str()));
    }

    // The host's blocks: each carries one byte more than the data, which is not program data.
    void Serve(const std::string& bytes, size_t chunk = 19999) {
        for (size_t at = 0; at < bytes.size(); at += chunk)
            Host(7, bytes.substr(at, chunk) + '\xEE');
    }

    // Nothing but the program file itself (and the saved copy, when asked for) in its directory.
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir / "bin"))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    RecordingStarter starter;
    int desconectas = 0;
    int closes = 0;
    std::string program = dir / "bin/vazavovu";
    ProgramUpdate update{UpdateParts{link, startup},
                         UpdateLinks{frontEnd, panel, transmitter, exchange, starter,
                                     [this] { ++desconectas; }, [this] { ++starter.lockReleases; },
                                     [this] { ++closes; }},
                         program};
};

TEST(ProgramUpdate, ADownloadEndedByTheHostReplacesTheProgramAndRestartsIt) {
    UpdateRig rig;
    rig.Command("VAZAVOVU.EXE", "40000");
    EXPECT_EQ(rig.Sent(), (Frames{ClientFrame{5, "EVAZAVOVU.EXE"}}));
    EXPECT_EQ(rig.panel.message, "... ATUALIZANDO O PROGRAMA - Aguarde ...");
    rig.Serve(NewProgram());
    EXPECT_EQ(ReadFile(rig.program), OldProgram()) << "the program's name keeps the old one meanwhile";
    const size_t blocks = (NewProgram().size() + 19998) / 19999;
    EXPECT_EQ(rig.Sent(), (Frames(blocks, Empty(6))));
    EXPECT_EQ(rig.panel.value, NewProgram().size() + blocks) << "the gauge counts whole payloads";

    rig.Host(4);
    EXPECT_TRUE(rig.Sent().empty()) << "no status: the connection ends instead";
    EXPECT_EQ(rig.desconectas, 1);
    EXPECT_EQ(ReadFile(rig.program), NewProgram());
    EXPECT_EQ(ReadFile(rig.dir / "bin/old_vazavovu.exe"), OldProgram());
    struct stat st {};
    ASSERT_EQ(stat(rig.program.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0751u) << "the new program gets the old one's mode";
    EXPECT_EQ(rig.Leftovers(), (std::vector<std::string>{"old_vazavovu.exe", "vazavovu"}));
    ASSERT_EQ(rig.starter.requests.size(), 1u);
    EXPECT_EQ(rig.starter.requests[0].argv, (std::vector<std::string>{rig.program, "ATUALIZA"}));
    EXPECT_FALSE(rig.starter.requests[0].detached);
    EXPECT_TRUE(rig.starter.lockReleasedFirst);
    EXPECT_EQ(rig.startup.CloseAllowed, 1);
    EXPECT_EQ(rig.closes, 1);
    EXPECT_TRUE(rig.frontEnd.boxes.empty());
}

TEST(ProgramUpdate, AProgramThatCannotStartIsPutBackAndThisOneGoesOn) {
    UpdateRig rig;
    rig.starter.answer = ENOEXEC;
    rig.Command("VAZAVOVU.EXE", "1");
    rig.Serve(NewProgram());
    rig.Host(4);
    EXPECT_EQ(rig.starter.requests.size(), 1u);
    EXPECT_EQ(ReadFile(rig.program), OldProgram());
    EXPECT_EQ(rig.startup.CloseAllowed, 0);
    EXPECT_EQ(rig.closes, 0);
    ASSERT_EQ(rig.frontEnd.boxes.size(), 1u);
    EXPECT_EQ(rig.frontEnd.boxes[0].text, "Não foi possível iniciar o programa atualizado !!!\r"
                                          "O programa anterior foi restaurado.\rExec format error");
}

// While it lives, no file of this process may grow past limit bytes: a write beyond fails with
// EFBIG (the signal that would end the process is ignored meanwhile), as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit) {
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit lower = previous_;
        lower.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
};

// Each way an update ends without a new program: the frames after the request, the disconnects,
// and the box; the program file is the old one, byte for byte, and no download is left behind.
struct FailureCase {
    const char* name;
    std::function<void(UpdateRig&)> act;
    Frames frames;
    int desconectas;
    std::string box; // the start of the last box; empty: none
};
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class UpdateFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(UpdateFailures, LeaveTheProgramWhole) {
    const FailureCase& c = GetParam();
    UpdateRig rig;
    rig.Command("VAZAVOVU.EXE", "70000");
    rig.Sent();
    c.act(rig);
    EXPECT_EQ(rig.Sent(), c.frames);
    EXPECT_EQ(rig.desconectas, c.desconectas);
    const std::string lastBox = rig.frontEnd.boxes.empty() ? "" : rig.frontEnd.boxes.back().text;
    EXPECT_EQ(lastBox.substr(0, c.box.size()), c.box);
    if (c.box.empty()) {
        EXPECT_TRUE(rig.frontEnd.boxes.empty());
    }
    EXPECT_EQ(ReadFile(rig.program), OldProgram());
    EXPECT_EQ(rig.Leftovers(), std::vector<std::string>{"vazavovu"});
    EXPECT_TRUE(rig.starter.requests.empty());
    EXPECT_FALSE(rig.exchange.Running());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateFailures,
    ::testing::Values(
        FailureCase{"host_cannot_open", [](UpdateRig& r) { r.Host(21); }, Frames{StatusFailed()}, 0,
                    "Erro de OPEN no HOST !!!"},
        FailureCase{"cancelled",
                    [](UpdateRig& r) {
                        r.Host(7, std::string(1000, 'x') + '\xEE');
                        r.transfer.CancelRequested = true;
                        r.exchange.Pump();
                    },
                    Frames{Empty(6), Empty(4)}, 1, ""},
        FailureCase{"write_failed",
                    [](UpdateRig& r) {
                        FileSizeLimit limit(30000); // the second block does not fit
                        r.Serve(NewProgram());
                    },
                    Frames{Empty(6), Empty(21)}, 1, "Erro de gravação !!!\rFile too large"},
        FailureCase{"connection_ended",
                    [](UpdateRig& r) {
                        r.Serve(NewProgram().substr(0, 30000));
                        r.link.LinkUp = false;
                        r.exchange.ConnectionEnded();
                    },
                    Frames{Empty(6), Empty(6)}, 0, "Conexão encerrada durante a atualização do programa !!!"},
        FailureCase{
            "truncated",
            [](UpdateRig& r) {
                r.Serve(NewProgram().substr(0, NewProgram().size() / 2));
                r.Host(4);
                r.Sent();
            },
            Frames{}, 1,
            "O programa recebido não é válido !!!\rO programa atual foi mantido.\rarquivo incompleto"},
        FailureCase{"not_a_program",
                    [](UpdateRig& r) {
                        r.Serve("MZ\x90 this is no program of this machine");
                        r.Host(4);
                        r.Sent();
                    },
                    Frames{}, 1, "O programa recebido não é válido !!!"},
        FailureCase{"empty", [](UpdateRig& r) { r.Host(4); }, Frames{}, 1,
                    "O programa recebido não é válido !!!"}),
    [](const auto& info) { return std::string(info.param.name); });

// Signed updates: the key named by the profile, the signature fetched after the program.
class SignedUpdate : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_GE(sodium_init(), 0);
        crypto_sign_keypair(publicKey_, secretKey_);
        char hex[2 * crypto_sign_PUBLICKEYBYTES + 1];
        sodium_bin2hex(hex, sizeof hex, publicKey_, sizeof publicKey_);
        WriteFile(rig_.dir / "chave.pub", std::string(hex) + "\n");
        WriteFile(rig_.dir / "vazavovu.ini", "[Parametros]\r\nChaveAtualizacao=chave.pub\r\n");
    }

    std::string Sign(const std::string& bytes) {
        unsigned char sig[crypto_sign_BYTES];
        crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                             secretKey_);
        return std::string(reinterpret_cast<const char*>(sig), sizeof sig);
    }

    // The program, then the signature request and whatever the host answers it with.
    void Download(const std::function<void()>& signatureAnswer) {
        rig_.Command("VAZAVOVU.EXE", "1");
        rig_.Serve(NewProgram());
        rig_.Host(4);
        rig_.Sent();
        EXPECT_EQ(rig_.desconectas, 0) << "the signature comes before the disconnect";
        signatureAnswer();
    }

    UpdateRig rig_;
    unsigned char publicKey_[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey_[crypto_sign_SECRETKEYBYTES];
};

TEST_F(SignedUpdate, AGoodSignatureLetsTheProgramIn) {
    rig_.Command("VAZAVOVU.EXE", "1");
    rig_.Serve(NewProgram());
    rig_.Sent();
    rig_.Host(4);
    EXPECT_EQ(rig_.Sent(), (Frames{ClientFrame{5, "EVAZAVOVU.EXE.sig"}}));
    rig_.Host(7, Sign(NewProgram()));
    rig_.Host(4);
    EXPECT_EQ(rig_.Sent(), Frames{Empty(6)});
    EXPECT_EQ(rig_.desconectas, 1);
    EXPECT_EQ(ReadFile(rig_.program), NewProgram());
    EXPECT_EQ(rig_.starter.requests.size(), 1u);
}

TEST_F(SignedUpdate, AMissingOrWrongSignatureKeepsTheOldProgram) {
    const std::vector<std::pair<const char*, std::function<void()>>> answers = {
        {"missing", [&] { rig_.Host(21); }},
        {"of other bytes", [&] { rig_.Host(7, Sign(OldProgram())), rig_.Host(4); }},
        {"cut short", [&] { rig_.Host(7, Sign(NewProgram()).substr(0, 40)), rig_.Host(4); }},
    };
    for (const auto& [name, answer] : answers) {
        SCOPED_TRACE(name);
        rig_.desconectas = 0;
        rig_.frontEnd.boxes.clear();
        Download(answer);
        EXPECT_EQ(rig_.desconectas, 1);
        ASSERT_FALSE(rig_.frontEnd.boxes.empty());
        EXPECT_EQ(rig_.frontEnd.boxes.back().text,
                  "Assinatura do programa ausente ou inválida !!!\rO programa atual foi mantido.");
        EXPECT_EQ(ReadFile(rig_.program), OldProgram());
        EXPECT_EQ(rig_.Leftovers(), std::vector<std::string>{"vazavovu"});
        EXPECT_TRUE(rig_.starter.requests.empty());
    }
}

TEST_F(SignedUpdate, AKeyFileThatCannotBeReadStopsBeforeDownloading) {
    WriteFile(rig_.dir / "chave.pub", "not a key");
    rig_.Command("VAZAVOVU.EXE", "1");
    EXPECT_TRUE(rig_.Sent().empty());
    EXPECT_EQ(rig_.desconectas, 1);
    ASSERT_EQ(rig_.frontEnd.boxes.size(), 1u);
    EXPECT_EQ(rig_.frontEnd.boxes[0].text,
              "Chave de atualização inválida !!!\r" + rig_.dir.Path() + "/chave.pub");
}

} // namespace
} // namespace vaz::test
