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
// editor adds a word on how to save the file and a button that copies the template. The copy
// button accepts the dialog, Close rejects it.
class ChartTemplateDialog : public KvDialog {
public:
    ChartTemplateDialog(QWidget* parent, bool withCopy);

    QPushButton* copyButton() const { return copy_; } // nullptr without the copy button
    QPushButton* closeButton() const { return close_; }

    // The answers to openChartTemplate's next dialogs (true: copy the template); the request
    // says whether the dialog offers the copy.
    static NextAnswer<bool, bool>& answers();

private:
    QPushButton* copy_ = nullptr;
    QPushButton* close_ = nullptr;
};

// Shows the template dialog over `from`'s window until it is closed. When the user copies the
// template, it goes to the clipboard and the window says so.
void openChartTemplate(QWidget* from, bool withCopy);

} // namespace korvane
