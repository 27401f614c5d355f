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
    connect(&notifier_, &StoreNotifier::changed, this, &RootGate::refresh);
    refresh();
}

HomeShell* RootGate::home() const {
    return showingHome_ ? static_cast<HomeShell*>(current_) : nullptr;
}

SetupPlantScreen* RootGate::setup() const {
    return showingHome_ ? nullptr : static_cast<SetupPlantScreen*>(current_);
}

void RootGate::refresh() {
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
        // The change may come from a button of the old page, which is still running.
        old->hide();
        layout()->removeWidget(old);
        old->deleteLater();
    }
}

} // namespace korvane
