#include "ui/widgets/store_change.h"

namespace korvane {

QString storageFailureText(const std::exception& error) {
    return QStringLiteral("Could not save: ") + QString::fromUtf8(error.what());
}

FloatingNotice* showStorageFailure(QWidget* context, const std::exception& error) {
    // Longer than an ordinary notice: the user has to read why nothing was saved.
    return showMessage(context, storageFailureText(error), {}, {}, 2 * kNoticeDurationMs);
}

} // namespace korvane
