#include "ui/widgets/file_open.h"

#include "data/storage.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>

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

OpenedFile readWholeFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(file.errorString().toStdString());
    OpenedFile opened{QFileInfo(path).fileName(), file.readAll()};
    if (file.error() != QFileDevice::NoError)
        throw FileError(file.errorString().toStdString());
    return opened;
}

std::optional<OpenedFile> openFile(QWidget* parent, const QString& caption, const QString& filter) {
    const std::optional<QString> path =
        FileDialog::ask(parent, FileDialogRequest::Mode::open, caption, filter);
    if (!path)
        return std::nullopt;
    return readWholeFile(*path);
}

QString decodeText(const QByteArray& bytes) {
    QStringConverter::Encoding encoding = QStringConverter::Utf8;
    if (bytes.startsWith("\xFF\xFE"))
        encoding = QStringConverter::Utf16LE;
    else if (bytes.startsWith("\xFE\xFF"))
        encoding = QStringConverter::Utf16BE;
    // Stateless: a sequence cut off at the end of the file is replaced too, not held back for
    // more input that never comes.
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

} // namespace korvane
