#pragma once

#include "data/date_time.h"
#include "data/seam.h"
#include "ui/widgets/kv_dialog.h"

#include <QList>
#include <QString>

namespace korvane {

class AppStore;

// "Korvane_Backup_05-Mar-24.kvbak": the name the save dialog offers for a backup made at `time`.
QString backupFileName(const DateTime& time);

// The question before a restore: what the chosen backup holds, line by line, and what the
// restore does to the data now in the program.
class RestoreConfirmDialog : public KvDialog {
public:
    struct Line {
        QString label;
        QString value;
    };
    struct Request {
        QList<Line> lines;
        QString notice;
    };
    RestoreConfirmDialog(QWidget* parent, const Request& request);

    // The answers to the next restore questions (true: restore).
    static NextAnswer<bool, Request>& answers();
};

// The data actions of the settings page. Each shows its own dialogs and notices over `context`
// and never fails to its caller. What they change goes on when `context` is closed meanwhile;
// only their dialogs and notices are skipped then.

// Saves the whole store to a file the user chooses, and only then counts it as backed up.
void backupToFile(QWidget* context, AppStore& store);
// Replaces all data with a backup file's, after the user has seen what it holds.
void restoreFromFile(QWidget* context, AppStore& store);
// Puts back the data from before the last restore.
void undoLastRestore(QWidget* context, AppStore& store);

} // namespace korvane
