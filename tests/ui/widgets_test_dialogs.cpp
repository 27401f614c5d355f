#include "ui/theme.h"
#include "ui/widgets/cards.h"
#include "ui/widgets/file_open.h"
#include "ui/widgets/kv_dialog.h"
#include "ui/widgets/progress_overlay.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

// The QApplication is the one theme_test.cpp's environment creates for the whole run.

namespace korvane {
namespace {

using Mode = FileDialogRequest::Mode;

QWidget* scrimOf(QWidget& window) {
    return window.findChild<QWidget*>(QStringLiteral("dialogScrim"));
}

TEST(KvDialog, DimsTheWindowWhileItShowsInBothThemes) {
    for (const Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        SCOPED_TRACE(brightness == Brightness::Light ? "light" : "dark");
        setCurrentBrightness(brightness);
        QWidget window;
        window.resize(600, 400);
        window.show();
        ConfirmDialog dialog(&window, QStringLiteral("Delete T1?"), QStringLiteral("Delete"),
                             QStringLiteral("Delete"), true);
        EXPECT_EQ(scrimOf(window), nullptr);
        const QColor bare = window.grab().toImage().pixelColor(300, 200);
        dialog.open();
        QWidget* scrim = scrimOf(window);
        ASSERT_NE(scrim, nullptr);
        EXPECT_EQ(dialog.scrim(), scrim);
        EXPECT_TRUE(scrim->isVisible());
        EXPECT_EQ(scrim->geometry(), window.rect());
        // The window reads darker under it.
        EXPECT_LT(window.grab().toImage().pixelColor(300, 200).lightness(), bare.lightness());
        window.resize(800, 500);
        EXPECT_EQ(scrim->geometry(), window.rect());

        // Round corners cut from the dialog, a border in the line colour along its edge.
        EXPECT_FALSE(dialog.mask().contains(QPoint(0, 0)));
        EXPECT_TRUE(dialog.mask().contains(QPoint(kCardRadius, 0)));
        EXPECT_EQ(dialog.grab().toImage().pixelColor(dialog.width() / 2, 0), kv().line);

        QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
        EXPECT_EQ(scrimOf(window), nullptr);
    }
    setCurrentBrightness(Brightness::Light);
}

TEST(KvDialog, TheScrimGoesWhenTheQuestionIsAnswered) {
    QWidget window;
    window.resize(600, 400);
    window.show();
    bool dimmed = false;
    QTimer::singleShot(0, &window, [&] {
        dimmed = scrimOf(window) && scrimOf(window)->isVisible();
        if (auto* dialog = window.findChild<ConfirmDialog*>())
            QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        else if (QWidget* left = QApplication::activeModalWidget())
            left->close();
    });
    EXPECT_TRUE(confirmDialog(&window, QStringLiteral("Delete T1?"), QStringLiteral("Delete")));
    EXPECT_TRUE(dimmed);
    EXPECT_EQ(scrimOf(window), nullptr);
}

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

namespace korvane {
namespace {

// While a job runs on its worker, the window goes on with its events under a veil that takes
// the keys; the job's result, or its failure, comes back to the caller, and the veil goes.
TEST(ProgressOverlay, CoversTheWindowWhileTheJobRunsAndHandsBackItsResult) {
    QWidget window;
    window.resize(600, 400);
    auto* field = new QLineEdit(&window);
    window.show();
    field->setFocus();
    std::atomic<bool> seen{false};
    bool covered = false;
    bool tookKeys = false;
    QTimer::singleShot(0, &window, [&] {
        auto* overlay = window.findChild<ProgressOverlay*>();
        covered = overlay && overlay->isVisible() && overlay->geometry() == window.rect();
        QTest::keyClicks(overlay ? static_cast<QWidget*>(overlay) : field, QStringLiteral("x"));
        tookKeys = field->text().isEmpty();
        seen = true;
    });
    // The job ends only once the window has looked at it: it ran while the window was live.
    const int answer = withProgress(&window, [&seen] {
        while (!seen)
            std::this_thread::yield();
        return 42;
    });
    EXPECT_EQ(answer, 42);
    EXPECT_TRUE(covered);
    EXPECT_TRUE(tookKeys);
    EXPECT_EQ(window.findChild<ProgressOverlay*>(), nullptr);

    EXPECT_THROW(runWithProgress(&window, [] { throw std::runtime_error("unreadable"); }),
                 std::runtime_error);
    EXPECT_EQ(window.findChild<ProgressOverlay*>(), nullptr);
}

} // namespace
} // namespace korvane
