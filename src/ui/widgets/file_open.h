#pragma once

#include "data/file_io.h"
#include "data/seam.h"

#include <QByteArray>
#include <QString>
#include <optional>

class QWidget;

namespace korvane {

// A file the user chose to open: its name without the folders, and its whole content.
struct OpenedFile {
    QString name;
    QByteArray bytes;
};

// The one filter group of the chart files.
inline constexpr const char* kChartFileFilter = "Chart (CSV) (*.csv *.txt)";

// What the program asks the platform's file dialog: a file to open or a place to save one.
struct FileDialogRequest {
    enum class Mode { open, save };
    Mode mode = Mode::open;
    QString caption;
    // Where the dialog starts: a folder, or for a save the folder with the suggested file name.
    QString start;
    QString filter;
};

// The file dialogs of the program. Each starts in the folder of the file last chosen in this run,
// opened or saved, and at first in the user's documents folder.
class FileDialog {
public:
    // Asks with the platform's dialog: the chosen path, or nothing when it is cancelled. For a
    // save, `suggestedName` is the file name the dialog offers.
    static std::optional<QString> ask(QWidget* parent, FileDialogRequest::Mode mode,
                                      const QString& caption, const QString& filter,
                                      const QString& suggestedName = {});
    // The answers to the next dialogs: a path, or nothing (cancelled).
    static NextAnswer<std::optional<QString>, FileDialogRequest>& answers();
    // The folder the next dialog starts in.
    static QString startFolder();
    // Starts over from the documents folder, as a new run does.
    static void forgetFolder();
};

// Asks the user for a file with the open dialog and reads it whole. Nothing when the dialog is
// cancelled; FileError (data/storage.h) with the reason when the file cannot be read, or when
// it is larger than `limit`.
std::optional<OpenedFile> openFile(QWidget* parent, const QString& caption,
                                   const QString& filter = QString::fromLatin1(kChartFileFilter),
                                   std::optional<SizeLimit> limit = std::nullopt);

// Reads the file at `path` whole; FileError with the reason when it cannot, or when it is larger
// than `limit`.
OpenedFile readWholeFile(const QString& path, std::optional<SizeLimit> limit = std::nullopt);

// The text of a file read as a chart or other text: UTF-16 (little or big endian) when it begins
// with that byte-order mark, as spreadsheets save "Unicode text"; otherwise UTF-8. A leading
// byte-order mark is dropped and malformed sequences become U+FFFD instead of failing.
QString decodeText(const QByteArray& bytes);

} // namespace korvane
