#pragma once

// Whole files that the user names (a backup, a chart, a finished report), read and written the
// one way that the screens, the reports and the command line share. Plain C++: the command line
// is built without Qt, for Windows too. Paths are UTF-8 on every platform.

#include "data/seam.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// A size past which a file is of no use to its reader, and why: "larger than 20 MB, more than
// any tank calibration chart".
struct SizeLimit {
    std::size_t bytes = 0;
    std::string_view tooLarge;
};

// The file's bytes, with StorageBackend::kReadSlack bytes of spare capacity so that the JSON
// reader parses a backup where it lies. FileError `could not read "PATH": reason` when it cannot
// be read, and `could not read "PATH": the file is TOO LARGE` when it holds more than the limit's
// bytes: a regular file is then not read at all, anything else no further than the limit.
std::string readWholeFile(const std::string& path, std::optional<SizeLimit> limit = std::nullopt);

// Writes `bytes` to a new file beside `path` and renames it over `path` only once every byte is
// on the disk, so that a failed or interrupted write never leaves half a file, nor destroys a
// file of that name that was there before (whose permissions the new one keeps). A symbolic
// link is written through: the file at its end is replaced (made, when there is none) and the
// link stays. FileError `could not write "PATH": reason` when it fails, `not a regular file`
// when PATH is a folder, a device or a pipe, which is left untouched; no temporary file is left
// behind then. On Linux the new file has no name until it is complete, so that a killed process
// leaves nothing; elsewhere the next write to PATH removes what a killed one left.
void writeFileAtomically(const std::string& path, std::string_view bytes);

#ifndef _WIN32
// Flushes an open folder to the disk after a rename in it: 0, or the errno value of the failure.
// Tests put a failing disk in its place. (Windows flushes the rename itself.)
Seam<int(int descriptor)>& folderSyncSeam();
#endif

} // namespace korvane
