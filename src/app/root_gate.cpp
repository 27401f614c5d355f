#include "app/root_gate.h"

#include "ui/home.h"

#include <QVBoxLayout>

namespace korvane {

RootGate::RootGate(StoreNotifier& notifier, QWidget* parent)
    : QWidget(parent), home_(new HomeShell(notifier)) {
    setObjectName(QStringLiteral("rootGate"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(home_);
}

} // namespace korvane
