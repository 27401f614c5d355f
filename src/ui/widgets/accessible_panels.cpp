/*
 * Gives cards and tappable rows a voice in Qt's accessibility: a factory wraps them in an
 * interface that works out role, name and description from the widget's present state. Nothing is
 * cached here, so each query walks the child widgets again and reports what they show at that
 * moment.
 */
#include "ui/widgets/accessible_panels.h"

#include "ui/widgets/cards.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/tappable_row.h"

#include <QAccessibleWidget>
#include <QLabel>
#include <QTextDocumentFragment>

namespace korvane {

namespace {

// The texts that `panel` shows, in the order its parts were made (which is the reading order of
// the cards and rows).
QStringList shownTexts(const QWidget* panel) {
    QStringList texts;
    for (const QWidget* part : panel->findChildren<QWidget*>()) {
        // Asks whether the part would show if the panel did, so hidden parts are left out even
        // while the whole page is not on screen.
        if (!part->isVisibleTo(panel))
            continue;
        QString text;
        // Markup is reduced to its words, so "<b>12</b> m" is read as "12 m".
        if (const auto* label = qobject_cast<const QLabel*>(part))
            text = Qt::mightBeRichText(label->text())
                       ? QTextDocumentFragment::fromHtml(label->text()).toPlainText()
                       : label->text();
        else if (const auto* big = dynamic_cast<const BigValue*>(part))
            text = big->spokenText();
        else if (const auto* pill = dynamic_cast<const Pill*>(part))
            text = pill->text();
        text = text.simplified();
        if (!text.isEmpty())
            texts << text;
    }
    return texts;
}

class PanelAccessible : public QAccessibleWidget {
public:
    explicit PanelAccessible(QWidget* panel) : QAccessibleWidget(panel, QAccessible::Grouping) {}

    QAccessible::Role role() const override {
        // The bit test also accepts StrongFocus, which includes TabFocus; ClickFocus alone leaves
        // a grouping.
        return widget()->focusPolicy() & Qt::TabFocus ? QAccessible::Button : QAccessible::Grouping;
    }

    QString text(QAccessible::Text t) const override {
        const QString own = QAccessibleWidget::text(t);
        if (!own.isEmpty() || (t != QAccessible::Name && t != QAccessible::Description))
            return own;
        // With the texts "Total", "12" and "m" and no given name, the name is "Total" and the
        // description "12, m". With a given name the description keeps all three.
        QStringList texts = shownTexts(widget());
        // Without a name of its own the first text names the panel and the rest describe it.
        if (widget()->accessibleName().isEmpty()) {
            // value(0) gives an empty string when the panel shows no text.
            if (t == QAccessible::Name)
                return texts.value(0);
            if (!texts.isEmpty())
                texts.removeFirst();
        }
        return t == QAccessible::Description ? texts.join(QStringLiteral(", ")) : own;
    }
};

// Returning null leaves the object to other factories and Qt's own handling.
QAccessibleInterface* panelFactory(const QString&, QObject* object) {
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (dynamic_cast<KvCard*>(widget) || dynamic_cast<TappableRow*>(widget))
        return new PanelAccessible(widget);
    return nullptr;
}

} // namespace

void installAccessiblePanels() {
    static const bool installed = (QAccessible::installFactory(panelFactory), true);
    (void)installed;
}

} // namespace korvane
