#pragma once

#include "data/seam.h"

#include <QString>

class QUrl;
class QWidget;

namespace korvane {

class FloatingNotice;

// The last piece of a path, split at both slashes and backslashes.
QString fileNameOfPath(const QString& path);

// The notice for a file just written: "Saved: " and the file name, with "Open" (the file in the
// user's default program). The only notice that stays on screen after its time, so the user can
// still open the file after looking away; a newer notice replaces it.
FloatingNotice* showSavedNotice(QWidget* host, const QString& path);

// Opens a URL in the user's default program for it: the system's launcher unless replaced.
Seam<void(const QUrl& url)>& launcherSeam();

} // namespace korvane
