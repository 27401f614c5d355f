#include "ui/widgets/file_open.h"

#include "data/storage.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringDecoder>

namespace korvane {

namespace {

OpenFileHook& hook() {
    static OpenFileHook installed;
    return installed;
}

} // namespace

void setOpenFileHook(OpenFileHook replacement) {
    hook() = std::move(replacement);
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
    if (hook())
        return hook()(filter);
    const QString path = QFileDialog::getOpenFileName(parent, caption, {}, filter);
    if (path.isEmpty())
        return std::nullopt;
    return readWholeFile(path);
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
