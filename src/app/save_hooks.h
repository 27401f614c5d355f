#pragma once

#include "data/seam.h"

class QWidget;

namespace korvane {

// Makes report and backup saving ask with the system's save dialog, and announce every file
// written with the "Saved: " notice over `host` (nothing is shown once the host is gone), until
// the returned scope ends.
SeamScope installSaveHooks(QWidget* host);

} // namespace korvane
