#pragma once

#include "data/storage.h"
#include "ui/widgets/floating_notice.h"

#include <exception>
#include <utility>

namespace korvane {

// "Could not save: " followed by the error's text.
QString storageFailureText(const std::exception& error);
// Tells the user that a store operation failed; the screen keeps what was entered and stays.
FloatingNotice* showStorageFailure(QWidget* context, const std::exception& error);

// Runs a store change that a screen started. When the store refuses it (StorageError), tells the
// user over `context` and returns false: the screen then keeps everything and does not move on.
template <typename Change>
bool storeChanged(QWidget* context, Change&& change) {
    try {
        std::forward<Change>(change)();
        return true;
    } catch (const StorageError& error) {
        showStorageFailure(context, error);
        return false;
    }
}

} // namespace korvane
