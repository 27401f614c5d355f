#pragma once

#include <QString>
#include <array>
#include <functional>

class QWidget;

namespace korvane {

// What the window's keyboard shortcuts do.
enum class ShellCommand { Calculator, Stock, Reports, Settings, NewDip, Method, Close };

struct ShellShortcut {
    ShellCommand command;
    const char* keys; // in QKeySequence's portable text
};

// Every shortcut of the window, in one place. The first row of a command is the one that tool
// tips show. Alt+F4 is the window manager's on most desktops; the frameless window answers it
// itself so that it works without one.
inline constexpr std::array<ShellShortcut, 9> kShellShortcuts{{
    {ShellCommand::Calculator, "Ctrl+1"},
    {ShellCommand::Stock, "Ctrl+2"},
    {ShellCommand::Reports, "Ctrl+3"},
    {ShellCommand::Settings, "Ctrl+4"},
    {ShellCommand::NewDip, "Ctrl+N"},
    {ShellCommand::Method, "F1"},
    {ShellCommand::Close, "Ctrl+W"},
    {ShellCommand::Close, "Ctrl+Q"},
    {ShellCommand::Close, "Alt+F4"},
}};

// The command's first shortcut as the user reads it ("Ctrl+2"); empty for none.
QString shortcutText(ShellCommand command);
// A control's name with its shortcut, for its tool tip: "Stock (Ctrl+2)".
QString withShortcut(const QString& name, ShellCommand command);

// Makes every shortcut of the table work while `owner`'s window is active; `run` carries out the
// command. The shortcuts live as long as `owner`.
void installShellShortcuts(QWidget* owner, std::function<void(ShellCommand)> run);

} // namespace korvane
