#include "ui/widgets/file_open.h"

#include "data/file_io.h"
#include "data/storage.h"
#include "engine/text.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <string>
#include <string_view>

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
    // The data layer takes UTF-8 names on Windows and the system's own 8-bit names elsewhere,
    // which QFile::encodeName gives (it would give the ANSI code page on Windows).
#ifdef _WIN32
    const QByteArray name = path.toUtf8();
#else
    const QByteArray name = QFile::encodeName(path);
#endif
    try {
        const std::string bytes = readWholeFile(name.toStdString());
        return {QFileInfo(path).fileName(),
                QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()))};
    } catch (const FileError& error) {
        // The screens name the file in their own words: the reason alone.
        throw FileError(std::string(error.reason()));
    }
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
    // Under Malformed::replace there is always a text. Its malformed UTF-8, if any, is left to
    // QString::fromUtf8, which replaces it byte by byte as the engine's decoder does.
    const std::optional<std::string> text =
        textFileToUtf8(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                       Malformed::replace);
    return QString::fromUtf8(text->data(), static_cast<qsizetype>(text->size()));
}

} // namespace korvane
