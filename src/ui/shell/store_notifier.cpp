/*
 * Registers with the store on construction and unregisters on destruction, so the store must
 * outlive the notifier.
 */
#include "ui/shell/store_notifier.h"

#include "data/store.h"

namespace korvane {

StoreNotifier::StoreNotifier(AppStore& store, QObject* parent) : QObject(parent), store_(store) {
    listener_ = store_.addListener([this] { emit changed(); });
}

StoreNotifier::~StoreNotifier() {
    store_.removeListener(listener_);
}

} // namespace korvane
