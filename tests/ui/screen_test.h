#pragma once

// What the screen tests do to a page and read from it, the way a user would: type into a field,
// click a button, read a label. Parts are found by their objectName under the widget given.

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace korvane::screen_test {

// Runs what the last action posted (the root changes its page from the event loop), deletes
// what it closed, and lets the new page lay itself out, as the event loop would.
inline void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// The part of `in` named `name`; a failure of the test when there is none.
template <typename T = QWidget>
T* part(const QWidget* in, const char* name) {
    auto* found = in->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Whether the part named `name` shows when `in` does.
inline bool shown(const QWidget* in, const char* name) {
    const QWidget* found = part(in, name);
    return found && found->isVisibleTo(in);
}

// The text of the label named `name`, or "<missing name>", so that a comparison with it fails
// and says why.
inline QString text(const QWidget* in, const char* name) {
    const auto* label = in->findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<missing %1>").arg(QLatin1String(name));
}

// Types `text` into the line edit named `name` as the user would: into the field, over what it
// held, key by key (ASCII only).
inline void type(QWidget* in, const char* name, const QString& text) {
    auto* input = part<QLineEdit>(in, name);
    if (!input)
        return;
    input->setFocus();
    input->selectAll();
    QTest::keyClick(input, Qt::Key_Backspace);
    QTest::keyClicks(input, text);
}

// Clicks the button named `name`, which has to be there and enabled (a click on a disabled
// button would do nothing and prove nothing), then lets what it started settle.
inline void click(QWidget* in, const char* name) {
    auto* button = part<QAbstractButton>(in, name);
    if (!button)
        return;
    ASSERT_TRUE(button->isEnabled()) << name;
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
}

} // namespace korvane::screen_test
