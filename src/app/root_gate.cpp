#include "app/root_gate.h"

#include "data/store.h"
#include "ui/screens/setup_screens.h"
#include "ui/shell/home.h"
#include "ui/shell/store_notifier.h"

#include <QVBoxLayout>

namespace korvane {

RootGate::RootGate(StoreNotifier& notifier, QWidget* parent)
    : QWidget(parent), notifier_(notifier) {
    setObjectName(QStringLiteral("rootGate"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    connect(&notifier_, &StoreNotifier::changed, this, &RootGate::queueRefresh);
    refresh();
}

HomeShell* RootGate::home() const {
    return showingHome_ ? static_cast<HomeShell*>(current_) : nullptr;
}

SetupPlantScreen* RootGate::setup() const {
    return showingHome_ ? nullptr : static_cast<SetupPlantScreen*>(current_);
}

void RootGate::queueRefresh() {
    // Never inside the announcement: the change may come from a handler of the page that would
    // be replaced, and other listeners of the same announcement still hold their pages.
    if (refreshQueued_)
        return;
    refreshQueued_ = true;
    QMetaObject::invokeMethod(this, &RootGate::refresh, Qt::QueuedConnection);
}

void RootGate::refresh() {
    refreshQueued_ = false;
    const bool done = notifier_.store().settings().setupDone;
    if (current_ && done == showingHome_)
        return;
    QWidget* old = current_;
    showingHome_ = done;
    if (done)
        current_ = new HomeShell(notifier_);
    else
        current_ = new SetupPlantScreen(notifier_);
    layout()->addWidget(current_);
    if (old) {
        // A dialog of the old page may still be running its own event loop.
        old->hide();
        layout()->removeWidget(old);
        old->deleteLater();
    }
}

} // namespace korvane
