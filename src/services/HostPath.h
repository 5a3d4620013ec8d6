// Where a file named by the host lies on this machine: Windows-style host paths mapped to local ones.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vaz {

// The two directories host paths are resolved against.
struct HostPathRoots {
    std::string programDir; // the program's directory: relative host paths live here
    std::string home;       // the user's home directory: drive C: and paths rooted on the drive
};

// The local path (UTF-8) of a path the host names in code page 1252, or nothing when the path has
// no place on this machine. The host writes paths the Windows way, so:
//   - '\' and '/' both separate directories; the result uses '/' only;
//   - "C:" (any letter case) is the home directory: "C:\dados\x.txt" is "<home>/dados/x.txt";
//     another drive letter is a directory of that letter in the home directory:
//     "D:\x.txt" is "<home>/D/x.txt"; "C:x.txt" (no separator after the colon) is taken as "C:\x.txt";
//   - a path rooted with '\' but without a drive is rooted on drive C: "\dados\x" is "<home>/dados/x";
//   - a path that starts with '/' is an absolute path of this machine and is kept;
//   - a network path ("\\server\share\...") and an empty path have no place here: nothing;
//   - any other path is relative to the program's directory.
// No directory is created: a path whose directory does not exist fails when the file is opened.
std::optional<std::string> LocalPathOf(std::string_view hostPath, const HostPathRoots& roots);

// The home directory of the user running the program ($HOME, else the password database's entry,
// else "/").
std::string HomeDirectory();

} // namespace vaz
