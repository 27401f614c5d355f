#pragma once

#include "data/models.h"
#include "ui/widgets/cards.h"
#include "ui/widgets/kv_dialog.h"
#include "ui/widgets/page.h"

#include <optional>

namespace korvane {

class LabeledTextField;
class StoreNotifier;

// What a reading held before each of its corrections, newest first: for each its time, dip ·
// temperature · density, mass, and when and why it was replaced (or deleted). A correction made
// before versions were kept shows as a line of its own, without figures. Hidden when there is
// nothing to show.
class ReadingVersionsCard : public QWidget {
public:
    ReadingVersionsCard(const QString& title, const Reading& reading, const Tank& tank,
                        QWidget* parent = nullptr);

    // The rows, newest first: one per version.
    int rowCount() const { return rows_; }

private:
    int rows_ = 0;
};

// The delete question for a reading, with a field for the reason (optional) that the deleted
// reading keeps.
class DeleteReadingDialog : public ConfirmDialog {
public:
    DeleteReadingDialog(QWidget* parent, const QString& message);

    LabeledTextField* reasonField() const { return reason_; }

    struct Request {
        QString message;
    };
    // The answers to the next delete questions: the reason to delete with, or nothing for
    // Cancel.
    static NextAnswer<std::optional<QString>, Request>& answers();

private:
    LabeledTextField* reason_;
};

// Asks "Delete reading?" with `message`; the reason, trimmed, when the user deletes, nothing
// when they cancel.
std::optional<QString> askDeleteReading(QWidget* context, const QString& message);

// A deleted reading, looked up from its tank's history: when and why it was deleted, and every
// state it had. Nothing here changes it.
class DeletedReadingScreen : public Page {
public:
    DeletedReadingScreen(const Tank& tank, const Reading& reading, QWidget* parent = nullptr);
};

} // namespace korvane
