#include "ui/widgets/file_open.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The QApplication is the one theme_test.cpp's environment creates for the whole run.

namespace korvane {
namespace {

using Mode = FileDialogRequest::Mode;

TEST(FileDialog, StartsInTheDocumentsThenWhereTheLastFileWasChosen) {
    FileDialog::forgetFolder();
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QDir::homePath();
    QTemporaryDir openedIn;
    QTemporaryDir savedIn;
    const QString opened = openedIn.filePath(QStringLiteral("north.csv"));
    const QString saved = savedIn.filePath(QStringLiteral("stock.pdf"));
    const struct {
        Mode mode;
        std::optional<QString> chosen;
        QString start; // where the dialog was asked to start
    } steps[] = {
        {Mode::open, opened, documents},
        {Mode::open, std::nullopt, openedIn.path()}, // a cancel leaves the folder as it was
        {Mode::save, saved, openedIn.path() + QStringLiteral("/stock.pdf")},
        {Mode::open, std::nullopt, savedIn.path()},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.start.toStdString());
        const SeamScope answer = FileDialog::answers().answer(step.chosen);
        EXPECT_EQ(FileDialog::ask(nullptr, step.mode, QStringLiteral("Choose"),
                                  QStringLiteral("Any (*)"), QStringLiteral("stock.pdf")),
                  step.chosen);
        EXPECT_EQ(FileDialog::answers().lastRequest()->mode, step.mode);
        EXPECT_EQ(FileDialog::answers().lastRequest()->start, step.start);
    }
    FileDialog::forgetFolder();
}

} // namespace
} // namespace korvane
