#pragma once

#include "ui/widgets/kv_dialog.h"

#include <QString>

class QPushButton;

namespace korvane {

// The layout of a chart file, as an example to fill in: the tank name and the fraction
// threshold, the dip table, then the optional fraction table for 1 to 9 mm. Seventeen lines
// joined by line feeds, as the chart import reads them.
QString chartTemplateText();

// The chart template in a dialog. The tanks screen shows it to read (Close only); the tank
// editor adds a word on how to save the file and a button that copies the template.
class ChartTemplateDialog : public KvDialog {
public:
    ChartTemplateDialog(QWidget* parent, bool withCopy);

    QPushButton* copyButton() const { return copy_; } // nullptr without the copy button
    QPushButton* closeButton() const { return close_; }

private:
    void copyTemplate();

    QPushButton* copy_ = nullptr;
    QPushButton* close_ = nullptr;
};

// Opens the template dialog over `from`'s window without waiting for it (it is modal to the
// window and deletes itself when closed), and returns it.
ChartTemplateDialog* openChartTemplate(QWidget* from, bool withCopy);

} // namespace korvane
