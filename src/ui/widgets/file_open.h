#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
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

// Asks the user for a file with the platform's open dialog and reads it whole. Nothing when the
// dialog is cancelled; FileError (data/storage.h) with the reason when the file cannot be read.
std::optional<OpenedFile> openFile(QWidget* parent, const QString& caption,
                                   const QString& filter = QString::fromLatin1(kChartFileFilter));

// Reads the file at `path` whole; FileError with the reason when it cannot.
OpenedFile readWholeFile(const QString& path);

// What openFile does instead of showing the dialog, until reset with an empty function. Tests
// answer with a file, with nothing (cancelled), or throw FileError; the hook is given the filter.
using OpenFileHook = std::function<std::optional<OpenedFile>(const QString& filter)>;
void setOpenFileHook(OpenFileHook hook);

// The text of a file read as a chart or other text: UTF-16 (little or big endian) when it begins
// with that byte-order mark, as spreadsheets save "Unicode text"; otherwise UTF-8. A leading
// byte-order mark is dropped and malformed sequences become U+FFFD instead of failing.
QString decodeText(const QByteArray& bytes);

} // namespace korvane
