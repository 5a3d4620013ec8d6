// pdftotext and pdfinfo run on a PDF, their output read back.
#include "support/PdfText.h"

#include <cstdio>
#include <cstring>
#include <regex>
#include <stdexcept>
#include <sys/wait.h>

namespace vaz::test {

namespace {

std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string Run(const std::string& command) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot run " + command);
    std::string out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    const int status = ::pclose(pipe);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(command + " failed");
    return out;
}

std::string Unescape(std::string s) {
    const std::pair<const char*, const char*> entities[] = {{"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}};
    for (const auto& [from, to] : entities)
        for (size_t at; (at = s.find(from)) != std::string::npos;) s.replace(at, std::strlen(from), to);
    return s;
}

} // namespace

std::vector<PdfWord> PdfWords(const std::string& pdfPath) {
    const std::string html = Run("pdftotext -bbox " + Quote(pdfPath) + " -");
    std::vector<PdfWord> words;
    int page = 0;
    static const std::regex word(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    size_t pos = 0;
    while (pos < html.size()) {
        const size_t nextPage = html.find("<page ", pos);
        const size_t nextWord = html.find("<word ", pos);
        if (nextWord == std::string::npos) break;
        if (nextPage != std::string::npos && nextPage < nextWord) {
            ++page;
            pos = nextPage + 1;
            continue;
        }
        const size_t end = html.find("</word>", nextWord);
        std::smatch m;
        const std::string one = html.substr(nextWord, end + 7 - nextWord);
        if (std::regex_match(one, m, word))
            words.push_back({page, std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), Unescape(m[5])});
        pos = end + 7;
    }
    return words;
}

std::string PdfPageText(const std::string& pdfPath, int page) {
    const std::string p = std::to_string(page);
    return Run("pdftotext -layout -f " + p + " -l " + p + " " + Quote(pdfPath) + " -");
}

int PdfPageCount(const std::string& pdfPath) {
    const std::string info = Run("pdfinfo " + Quote(pdfPath));
    std::smatch m;
    static const std::regex pages(R"re(Pages:\s+(\d+))re");
    if (!std::regex_search(info, m, pages)) return 0;
    return std::stoi(m[1]);
}

} // namespace vaz::test
