#pragma once

// The program's data folder as the commands that work on it see it: where it is, and its store
// opened for changing or for reading alone.

#include "cli/command_line.h"
#include "data/store.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace korvane::cli {

// The folder where the program keeps its data, or nothing when this system does not say.
std::optional<std::filesystem::path> defaultDataFolder();

// The path in UTF-8, and the same between double quotes (through printable), for messages.
std::string shown(const std::filesystem::path& path);
std::string quoted(const std::filesystem::path& path);

// The folder of "--data-dir", or the default one; UsageError when there is neither.
std::filesystem::path dataFolder(const ParsedArgs& parsed);

// IoError "there is no Korvane Pro data in ..." unless the folder holds a database.
void requireData(const std::filesystem::path& folder);

// The store over the folder's database, for changing it, or IoError when the folder cannot be
// used: held by a running program, its data cannot be written (a full disk, a read-only folder),
// or not a place where the database can be kept (the program would then run on memory only,
// and an import into memory would be lost at once).
std::unique_ptr<AppStore> openStore(const std::filesystem::path& folder);

// Saved data that could not be read completely: loadProblemText, as the message.
class UnreadableDataError : public IoError {
public:
    using IoError::IoError;
};

// The store over the folder's data for reading alone: nothing in the folder is changed, and a
// program that runs with the folder and writes meanwhile is neither held up nor seen halfway.
// IoError when there is no data, UnreadableDataError when the data cannot be read completely
// (figures from part of it would look complete).
std::unique_ptr<AppStore> openStoreForReading(const std::filesystem::path& folder);

// "the saved data could not be read completely (...)", with where its copy is kept.
std::string loadProblemText(const LoadProblem& problem);

} // namespace korvane::cli
