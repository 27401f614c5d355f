#pragma once

// The data that the commands which only read figures work on: a backup file's, or the program's
// data folder's, read alone.

#include "cli/command_line.h"
#include "data/store.h"

#include <memory>

namespace korvane::cli {

// The store of "--backup FILE" (restored into memory) or of "--data-dir DIR" (read alone, as
// openStoreForReading does); UsageError unless exactly one of the two is given.
std::unique_ptr<AppStore> openStoreSource(const ParsedArgs& parsed);

} // namespace korvane::cli
