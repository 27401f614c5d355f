#pragma once

#include <functional>

class QWidget;

namespace korvane {

// The desktop program from its start to the end of its event loop: prepares the process, opens
// the data, builds the main window at its first geometry, draws it once and shows it.
// `beforeShow` sees the finished window just before it is shown (the start-up probe uses it to
// end the program after the first frame). Returns the exit code.
int runDesktop(int argc, char* argv[], const std::function<void(QWidget& window)>& beforeShow = {});

} // namespace korvane
