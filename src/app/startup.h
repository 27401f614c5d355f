#pragma once

#include "data/seam.h"

#include <QObject>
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

// Opens the data in `folder` and loads the store. When another copy of the program, or another
// program, holds the folder, tells the user which and gives nothing: nothing is written then.
// When the saved data cannot be written (a full disk, a read-only folder), it is shown all the
// same and the user is told that no change can be saved, and why. When the folder cannot be used
// at all the store runs in memory for this run. When the saved data could not be read, the user
// is told once, with where the untouched copy is.
//
// With StoreLoad::inBackground, the readings, receipts and deleted readings are left to other
// threads (AppStore::openInBackground), which read them once finishLoadingWhenRead sees the
// window's first frame painted, or as soon as anything needs them; it then takes them in as soon
// as they are read, and tells a problem found among them then.
enum class StoreLoad { whole, inBackground };
std::unique_ptr<AppStore> openStore(const std::filesystem::path& folder,
                                    StoreLoad load = StoreLoad::whole);
void finishLoadingWhenRead(AppStore& store, QObject& context);

// The plain-words message about data that could not be read.
QString loadProblemMessage(const LoadProblem& problem);

// The plain-words message about a data folder held by `holder` (as its lock records it; empty
// when unknown) that is not this program.
QString heldByAnotherMessage(const std::string& holder, const std::filesystem::path& folder);

// The plain-words message about saved data that cannot be written in this run.
QString readOnlyMessage(const std::string& reason, const std::filesystem::path& folder);

} // namespace korvane
