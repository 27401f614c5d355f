#include "cli/data_folder.h"

#include <cstdlib>
#include <string>
#include <system_error>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace korvane::cli {

namespace fs = std::filesystem;

// The per-user application-data folder of the organisation "Tolvey Labs" and the application
// "Korvane Pro", as the program's toolkit names it on each system.
std::optional<fs::path> defaultDataFolder() {
#ifdef _WIN32
    // GetEnvironmentVariableW rather than _wdupenv_s, which msvcrt.dll (MinGW's C library)
    // does not have. The size asked for includes the terminating zero.
    const DWORD size = ::GetEnvironmentVariableW(L"APPDATA", nullptr, 0);
    if (size <= 1)
        return std::nullopt;
    std::wstring appData(size, L'\0');
    const DWORD length = ::GetEnvironmentVariableW(L"APPDATA", appData.data(), size);
    if (length == 0 || length >= size)
        return std::nullopt;
    appData.resize(length);
    return fs::path(appData) / L"Tolvey Labs" / L"Korvane Pro";
#else
    fs::path base;
    // A relative XDG_DATA_HOME is invalid by the XDG rules, and ignored like an unset one.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && fs::path(xdg).is_absolute()) {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || *home == '\0')
            return std::nullopt;
#ifdef __APPLE__
        base = fs::path(home) / "Library" / "Application Support";
#else
        base = fs::path(home) / ".local" / "share";
#endif
    }
    return base / "Tolvey Labs" / "Korvane Pro";
#endif
}

std::string shown(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string quoted(const fs::path& path) {
    std::string text = "\"";
    text += printable(shown(path));
    text += '"';
    return text;
}

fs::path dataFolder(const ParsedArgs& parsed) {
    if (const auto dir = parsed.last("--data-dir")) {
        if (dir->empty())
            throw UsageError("--data-dir needs a folder");
        // From UTF-8 explicitly: a std::string would be read in the ANSI code page on Windows.
        return fs::path(std::u8string(dir->begin(), dir->end()));
    }
    if (auto folder = defaultDataFolder())
        return *folder;
    throw UsageError("cannot tell where Korvane Pro keeps its data here; give --data-dir");
}

std::unique_ptr<AppStore> openStore(const fs::path& folder) {
    std::unique_ptr<StorageBackend> backend;
    std::string whyNot;
    try {
        backend = PrefsBackend::open(folder, &whyNot, "korvane data import");
    } catch (const StorageError& error) {
        throw IoError(error.what());
    }
    if (!backend->persistent()) {
        std::string message = "cannot use the data folder " + quoted(folder);
        if (!whyNot.empty())
            message += ": " + whyNot;
        throw IoError(message);
    }
    if (const std::string reason = backend->readOnlyReason(); !reason.empty())
        throw IoError("cannot change the data in " + quoted(folder) + ": " + reason);
    // The store's one diagnostic line is for the program's log; here the problem is reported
    // with the rest of the outcome.
    const SeamScope quiet = diagnosticLogSeam().replace([](const std::string&) {});
    return AppStore::open(std::move(backend));
}

void requireData(const fs::path& folder) {
    // Opening an empty folder would create an empty database; figures of nothing help nobody.
    std::error_code error;
    if (!fs::exists(folder / PrefsBackend::kDatabaseFile, error))
        throw IoError("there is no Korvane Pro data in " + quoted(folder));
}

std::unique_ptr<AppStore> openStoreForReading(const fs::path& folder) {
    requireData(folder);
    const SeamScope quiet = diagnosticLogSeam().replace([](const std::string&) {});
    // A program that starts writing while the database file is read without SQLite's locks
    // makes that read useless; the next one finds its log and reads beside it.
    for (int attempt = 1;; ++attempt) {
        std::unique_ptr<StorageBackend> backend;
        try {
            backend = PrefsBackend::openReadOnly(folder);
        } catch (const StorageError& error) {
            throw IoError(error.what());
        }
        const auto* reader = static_cast<const PrefsBackend*>(backend.get());
        auto store = AppStore::open(std::move(backend));
        if (!store->loadProblem())
            return store;
        if (!reader->changedWhileRead() || attempt == 3)
            throw UnreadableDataError(loadProblemText(*store->loadProblem()));
    }
}

std::string loadProblemText(const LoadProblem& problem) {
    std::string text = "the saved data could not be read completely (";
    text += problem.error;
    text += ")";
    if (!problem.copyLocation.empty()) {
        text += "; a copy of it as it was is kept at ";
        text += problem.copyLocation;
    }
    return text;
}

} // namespace korvane::cli
