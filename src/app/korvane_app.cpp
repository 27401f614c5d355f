/*
 * Builds the main window over the store: the stored brightness is applied to the application, then
 * the gate page goes into a page stack, the stack into the frame, and the frame into a layout
 * without margins. One notifier, a child of the window, serves the gate, the frame and the window
 * itself. On a store change the window works out the wanted brightness again and fades to it if it
 * differs.
 */
#include "app/korvane_app.h"

#include "app/root_gate.h"
#include "data/store.h"
#include "ui/shell/desktop_frame.h"
#include "ui/shell/desktop_window.h"
#include "ui/shell/page_stack.h"
#include "ui/shell/store_notifier.h"
#include "ui/theme.h"

#include <QApplication>
#include <QVBoxLayout>

namespace korvane {
namespace {

Brightness storedBrightness(const AppStore& store) {
    return resolveThemeMode(QString::fromStdString(store.settings().themeMode), systemBrightness());
}

} // namespace

KorvaneApp::KorvaneApp(QApplication& app, AppStore& store, QWidget* parent)
    : QWidget(parent), app_(app), store_(store), notifier_(new StoreNotifier(store, this)) {
    setObjectName(QStringLiteral("korvaneApp"));
    setWindowTitle(QStringLiteral("Korvane Pro"));
    applyTheme(app_, storedBrightness(store_));
    initDesktopWindow(this);

    rootStack_ = new PageStack;
    rootStack_->setObjectName(QStringLiteral("rootStack"));
    gate_ = new RootGate(*notifier_);
    rootStack_->push(gate_);
    frame_ = new DesktopFrame(*notifier_, rootStack_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(frame_);

    connect(notifier_, &StoreNotifier::changed, this, &KorvaneApp::followThemeMode);
}

KorvaneApp::~KorvaneApp() = default;

void KorvaneApp::followThemeMode() {
    const Brightness wanted = storedBrightness(store_);
    // Any store change ends up here, so without this test an edit that leaves the brightness alone
    // would start a fade too.
    if (wanted != currentBrightness())
        applyThemeFaded(app_, wanted, this);
}

} // namespace korvane
