// Finds a file whose name differs only in letter case, as the Windows client's names always did.
#pragma once

#include <optional>
#include <string>

namespace vaz {

// The path of `name` as it exists on disk. A relative `name` is taken inside `dir` (the current
// directory when `dir` is empty); an absolute one ignores `dir`. When the exact path does not
// exist, each missing part of `name` is looked up in its directory without regard to letter case
// (code page 1252 letters, so "LOGÓTIPO.BMP" finds "logótipo.bmp"); among several such names the
// first in byte order wins, so the answer does not depend on the directory's order. Nothing when
// no such file exists.
std::optional<std::string> FindFileIgnoringCase(const std::string& dir, const std::string& name);

} // namespace vaz
