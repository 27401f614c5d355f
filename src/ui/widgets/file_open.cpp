#include "ui/widgets/file_open.h"

#include "data/file_io.h"
#include "data/storage.h"
#include "engine/text.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <string>
#include <string_view>

namespace korvane {

namespace {

// The folder of the last file chosen in a file dialog; empty until one is.
QString& lastFolder() {
    static QString folder;
    return folder;
}

} // namespace

QString FileDialog::startFolder() {
    if (!lastFolder().isEmpty())
        return lastFolder();
    // Not the folder the program was started from, which is seldom where the user keeps files.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? QDir::homePath() : documents;
}

void FileDialog::forgetFolder() {
    lastFolder().clear();
}

NextAnswer<std::optional<QString>, FileDialogRequest>& FileDialog::answers() {
    static NextAnswer<std::optional<QString>, FileDialogRequest> answers;
    return answers;
}

std::optional<QString> FileDialog::ask(QWidget* parent, FileDialogRequest::Mode mode,
                                       const QString& caption, const QString& filter,
                                       const QString& suggestedName) {
    const bool save = mode == FileDialogRequest::Mode::save;
    QString start = startFolder();
    if (save && !suggestedName.isEmpty())
        start = QDir(start).filePath(suggestedName);
    std::optional<QString> chosen;
    if (std::optional<std::optional<QString>> answer =
            answers().take({mode, caption, start, filter})) {
        chosen = *answer;
    } else {
        const QString path = save ? QFileDialog::getSaveFileName(parent, caption, start, filter)
                                  : QFileDialog::getOpenFileName(parent, caption, start, filter);
        if (!path.isEmpty())
            chosen = path;
    }
    if (chosen)
        lastFolder() = QFileInfo(*chosen).absolutePath();
    return chosen;
}

OpenedFile readWholeFile(const QString& path, std::optional<SizeLimit> limit) {
    // The data layer takes UTF-8 names on Windows and the system's own 8-bit names elsewhere,
    // which QFile::encodeName gives (it would give the ANSI code page on Windows).
#ifdef _WIN32
    const QByteArray name = path.toUtf8();
#else
    const QByteArray name = QFile::encodeName(path);
#endif
    try {
        const std::string bytes = readWholeFile(name.toStdString(), limit);
        return {QFileInfo(path).fileName(),
                QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()))};
    } catch (const FileError& error) {
        // The screens name the file in their own words: the reason alone.
        throw FileError(std::string(error.reason()));
    }
}

std::optional<OpenedFile> openFile(QWidget* parent, const QString& caption, const QString& filter,
                                   std::optional<SizeLimit> limit) {
    const std::optional<QString> path =
        FileDialog::ask(parent, FileDialogRequest::Mode::open, caption, filter);
    if (!path)
        return std::nullopt;
    return readWholeFile(*path, limit);
}

QString decodeText(const QByteArray& bytes) {
    // Under Malformed::replace there is always a text. Its malformed UTF-8, if any, is left to
    // QString::fromUtf8, which replaces it byte by byte as the engine's decoder does.
    const std::optional<std::string> text =
        textFileToUtf8(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                       Malformed::replace);
    return QString::fromUtf8(text->data(), static_cast<qsizetype>(text->size()));
}

} // namespace korvane
