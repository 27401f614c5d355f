#pragma once

#include <QString>

class QWidget;

namespace korvane {

class FloatingNotice;

// The last piece of a path, split at both slashes and backslashes.
QString fileNameOfPath(const QString& path);

// The notice for a file just written: "Saved: " and the file name, with "Open" (the file in the
// user's default program). The only notice that stays on screen after its time, so the user can
// still open the file after looking away; a newer notice replaces it.
FloatingNotice* showSavedNotice(QWidget* host, const QString& path);

} // namespace korvane
