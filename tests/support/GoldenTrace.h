// Reads and plays golden trace files: bytes in, expected outcomes out, one directive a line.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vaz::test {

// Format, one directive per line; '#' outside quotes starts a comment, blank lines are skipped:
//   < 1B "=" 25 30 "Hello"     a directive symbol, then arguments
//   ? row 5 "Hello"            a symbol and a word select the handler ("? row")
// Arguments are words (hex bytes, numbers, names) or quoted strings with the escapes \" \\ \r
// \n \t and \xNN. Which handler a line goes to: "<symbol> <first word>" when such a handler is
// registered (the word is then consumed), otherwise "<symbol>". Lines that no handler takes, and
// malformed arguments, fail the test with the file and line.

// A malformed argument; the player reports it at the directive's line.
class TraceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A trace the player must not go on with (a format it does not read): reported, and the rest of
// the trace is not played.
class TraceRefused : public TraceError {
public:
    using TraceError::TraceError;
};

struct TraceArgument {
    std::string text;
    bool quoted = false;
};

struct TraceDirective {
    std::string where; // "file:line", for messages
    std::string key;   // "<", "? row", ...
    std::vector<TraceArgument> args;

    // All arguments as bytes: a word is one hex byte ("1B"), a quoted string its own bytes.
    std::vector<uint8_t> Bytes() const;
    // Bytes() as a string of raw bytes.
    std::string ByteString() const;
    // Argument i as a decimal number (a word).
    int Number(size_t i) const;
    // Argument i as a word (a name).
    std::string Word(size_t i) const;
    // Argument i as a byte string (quoted).
    std::string Text(size_t i) const;
    // Throws unless there are exactly n arguments.
    void ExpectCount(size_t n) const;
};

class GoldenTrace {
public:
    using Handler = std::function<void(const TraceDirective&)>;

    // A directive that drives the code under test (bytes in, keys, ...).
    void OnInput(const std::string& key, Handler handler);
    // A directive that checks an outcome. A trace must hold at least one.
    void OnCheck(const std::string& key, Handler handler);

    // Plays a trace; failures are reported through GoogleTest with the file and line.
    void PlayFile(const std::string& path);
    void PlayText(std::string_view text, const std::string& name);

    // Splits one line into its directive symbol and arguments; false for a blank or comment line.
    static bool ParseLine(std::string_view line, std::string& symbol, std::vector<TraceArgument>& args);

    // The golden files whose names start with prefix and end in ".trace", sorted.
    static std::vector<std::string> GoldenFiles(const std::string& prefix);

private:
    struct Entry {
        Handler handler;
        bool check = false;
    };

    // Plays one line; returns true when a check ran.
    bool PlayLine(std::string_view line, const std::string& where);
    const Entry* Find(const std::string& symbol, std::vector<TraceArgument>& args, std::string& key) const;

    std::map<std::string, Entry> handlers_;
};

// Printable rendering of bytes for messages: printable ASCII as is, others as \xNN.
std::string Visible(std::string_view bytes);

} // namespace vaz::test
