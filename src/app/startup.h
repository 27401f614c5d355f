#pragma once

#include "data/seam.h"

#include <QString>
#include <filesystem>
#include <memory>

namespace korvane {

class AppStore;
struct LoadProblem;

// Shows one message to the user and waits until it is read: a warning box in the theme of the
// system's brightness (the stored theme is not known before the store is open). Tests collect
// the texts instead.
Seam<void(const QString& text)>& tellUserSeam();

inline constexpr const char* kAlreadyRunning = "Korvane Pro is already running.";

// Sets the organisation and application names that the data folder is derived from.
void setApplicationIdentity();

// The per-user data folder.
std::filesystem::path dataFolder();

// Opens the data in `folder` and loads the store. When another copy of the program holds the
// folder, tells the user so and gives nothing: nothing is written then. When the folder cannot
// be used at all the store runs in memory for this run. When the saved data could not be read,
// the user is told once, with where the untouched copy is.
std::unique_ptr<AppStore> openStore(const std::filesystem::path& folder);

// The plain-words message about data that could not be read.
QString loadProblemMessage(const LoadProblem& problem);

} // namespace korvane
