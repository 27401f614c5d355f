/*
 * Keeps one sample of a chart file as text and shows it in a modal dialog, either to read or with
 * instructions and a copy button. The panel, the plain label and the clipboard all take the text
 * from the same function, so what is copied matches what is on screen. Opening starts by asking
 * for a prepared answer, and the dialog is built when there is none. The dialog itself just
 * reports accept or reject; the copying comes after it has closed.
 */
#include "ui/screens/chart_template.h"

#include "ui/theme.h"
#include "ui/widgets/floating_notice.h"
#include "ui/widgets/kv_dialog.h"
#include "ui/widgets/labels.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvane {

namespace {

constexpr int kDialogWidth = 420;

// The template lines on a quiet panel the width of the dialog.
class TemplatePanel : public QWidget {
public:
    explicit TemplatePanel(QWidget* parent = nullptr) : QWidget(parent) {
        auto* text = new KvLabel(chartTemplateText(), &KvPalette::ink, this);
        text->setObjectName(QStringLiteral("templateText"));
        text->setFont(monoFont(12, 500));
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(12, 10, 12, 10);
        column->addWidget(text);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(kv().line, 1));
        painter.setBrush(kv().fieldFill);
        // A pen one pixel wide is centred on its path, so the half-pixel inset keeps the border
        // inside the widget: at a width of 100 the path runs from 0.5 to 99.5 and the stroke from
        // 0 to 100.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }
};

} // namespace

// The sample's figures agree with one another, and an edit should keep it so: 10 mm holds 1890 L,
// the fraction rows rise by 189 L per mm, and the last is 9 × 189 = 1701. No line feed follows the
// last row.
QString chartTemplateText() {
    return QStringLiteral("Tank name,HFO Tank 01\n"
                          "Fraction threshold dip (mm),100\n"
                          "Dip (mm),Volume (L)\n"
                          "0,0\n"
                          "10,1890\n"
                          "20,3790\n"
                          "30,5690\n"
                          "Fraction (mm),Volume (L)\n"
                          "1,189\n"
                          "2,378\n"
                          "3,567\n"
                          "4,756\n"
                          "5,945\n"
                          "6,1134\n"
                          "7,1323\n"
                          "8,1512\n"
                          "9,1701");
}

ChartTemplateDialog::ChartTemplateDialog(QWidget* parent, bool withCopy)
    : KvDialog(parent, QStringLiteral("Chart template")) {
    setObjectName(QStringLiteral("chartTemplateDialog"));

    auto* content = new QWidget;
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(10);
    if (withCopy) {
        auto* intro = new KvLabel(
            QStringLiteral("Save your chart as a CSV file in this layout (in Excel: File \u203A "
                           "Save As \u203A CSV). The fraction section (1\u20139 mm) is optional; "
                           "it is used from the threshold dip upwards where the chart step is "
                           "10 mm."),
            &KvPalette::muted);
        intro->setObjectName(QStringLiteral("templateIntro"));
        intro->setFont(sansFont(13));
        intro->setWordWrap(true);
        contentColumn->addWidget(intro);
        contentColumn->addWidget(new TemplatePanel);
    } else {
        auto* text = new KvLabel(chartTemplateText(), &KvPalette::ink);
        text->setObjectName(QStringLiteral("templateText"));
        text->setFont(monoFont(12, 500));
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        contentColumn->addWidget(text);
    }
    contentColumn->addStretch(1);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // With no horizontal bar and a fixed width of 420 + 40 = 460, a line that is too long cannot
    // be scrolled into view. The intro wraps for that reason; the template lines do not wrap and
    // have to fit.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget, which turns the background fill of the widget it is given back on.
    content->setAutoFillBackground(false);
    // Measured once the content is complete: a hint of 300 gives a minimum of 300, while one of
    // 500 is held at 360 and the rest scrolls.
    scroll->setMinimumHeight(std::min(content->sizeHint().height(), 360));

    addBody(scroll, 1);
    if (withCopy)
        copy_ = addButton(QStringLiteral("Copy template"), QStringLiteral("copyTemplateButton"),
                          [this] { accept(); });
    close_ = addButton(QStringLiteral("Close"), QStringLiteral("closeTemplateButton"),
                       [this] { reject(); });
    setFixedWidth(kDialogWidth + 40);
}

NextAnswer<bool, bool>& ChartTemplateDialog::answers() {
    static NextAnswer<bool, bool> answers;
    return answers;
}

void openChartTemplate(QWidget* from, bool withCopy) {
    // A prepared answer replaces the dialog altogether, yet goes through the same copy step below
    // as a real one.
    std::optional<bool> copy = ChartTemplateDialog::answers().take(withCopy);
    if (!copy) {
        ChartTemplateDialog dialog(from ? from->window() : nullptr, withCopy);
        copy = dialog.exec() == QDialog::Accepted;
    }
    // An accepting answer counts for nothing when the copy was not offered, so a prepared true
    // cannot touch the clipboard in the read-only case.
    if (!*copy || !withCopy)
        return;
    QGuiApplication::clipboard()->setText(chartTemplateText());
    showMessage(from, QStringLiteral("Template copied."));
}

} // namespace korvane
