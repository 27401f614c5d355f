/*
 * Turns the shared shortcut table into tool tip text and into live QShortcut objects, so both
 * follow the same rows.
 */
#include "ui/shell/shortcuts.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace korvane {

QString shortcutText(ShellCommand command) {
    // The first match wins: Close has three rows, and Ctrl+W is the one returned.
    for (const ShellShortcut& s : kShellShortcuts) {
        if (s.command == command)
            return QKeySequence(QString::fromLatin1(s.keys)).toString(QKeySequence::NativeText);
    }
    return {};
}

QString withShortcut(const QString& name, ShellCommand command) {
    const QString keys = shortcutText(command);
    return keys.isEmpty() ? name : name + QStringLiteral(" (") + keys + QLatin1Char(')');
}

void installShellShortcuts(QWidget* owner, std::function<void(ShellCommand)> run) {
    for (const ShellShortcut& s : kShellShortcuts) {
        auto* shortcut = new QShortcut(QKeySequence(QString::fromLatin1(s.keys)), owner);
        shortcut->setContext(Qt::WindowShortcut);
        const ShellCommand command = s.command;
        // Both values are captured by copy because the connection outlives this call.
        QObject::connect(shortcut, &QShortcut::activated, owner, [run, command] { run(command); });
    }
}

} // namespace korvane
