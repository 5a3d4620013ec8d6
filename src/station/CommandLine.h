// The program's parameters: "ATUALIZA" to connect at once, or a user and a password to log in.
#pragma once

#include <string>
#include <vector>

#include "station/StationState.h"

namespace vaz {

// Reads the command line once, before the window system sees it. Qt's own options (such as
// "-platform offscreen") are left to Qt: the parameters are the arguments that are not Qt's. The password is copied out and
// its bytes in argv are overwritten at once, so that other local users cannot read it from the
// process's command line (/proc/<pid>/cmdline); construct this before QApplication, which keeps
// its own pointers to argv.
class CommandLine {
public:
    CommandLine(int argc, char** argv);
    ~CommandLine();
    CommandLine(const CommandLine&) = delete;
    CommandLine& operator=(const CommandLine&) = delete;

    // Parameter 1 is "ATUALIZA" in any letter case: connect as if the user chose "Conexão".
    bool ConnectAtStart() const { return connectAtStart_; }

    // Two or more parameters: parameter 1 is the user and parameter 2 the password.
    bool HasLogin() const { return hasLogin_; }

    // Fills LoginBuffer: 16 blanks and a zero, then the first 8 characters (code page 1252) of the
    // user at 0-7 and of the password at 8-15.
    void Pega_comando(StartupState& startup) const;

    // Overwrites our copies of the user and the password once they are no longer needed.
    void ForgetLogin();

    // The indexes in argv of the user's parameters: every argument after the program's name that
    // is neither a Qt option nor a Qt option's value.
    static std::vector<int> UserParameters(int argc, char** argv);

    // Returns a copy of argv[i] and overwrites every byte of argv[i] with 'x' (its length stays,
    // so the other arguments do not move). Out-of-range indexes give an empty copy.
    static std::string WipeArgument(int argc, char** argv, int i);

private:
    bool connectAtStart_ = false;
    bool hasLogin_ = false;
    std::string user_;     // UTF-8, as the shell passed it
    std::string password_; // UTF-8, as the shell passed it
};

} // namespace vaz
