#pragma once

#include "data/format.h"
#include "data/models.h"
#include "reports/qt_text.h"

#include <QLocale>
#include <QString>

namespace korvane {

// The texts that more than one screen shows, so that they are worded once. The data layer
// formats in UTF-8 std::strings; the widgets take QStrings.

// What a screen shows for a figure that is not known: the same dash as the reports.
inline QString noValue() {
    return qs(kNoValue);
}

// A tank's figures on one line, as the tank list and the setup summary show them:
// "Cap 1,700 MT · Dead 200 MT", or "Cap — · Dead 0 MT" without a capacity.
inline QString tankFigures(const Tank& tank) {
    const QString capacity =
        tank.capacityMt ? qs(fmtMt(*tank.capacityMt)) + QStringLiteral(" MT") : noValue();
    return QStringLiteral("Cap ") + capacity + QStringLiteral(" \u00B7 Dead ") +
           qs(fmtMt(tank.deadStockMt)) + QStringLiteral(" MT");
}

// A date and time as a screen reader should say it: "30 Nov 2026 07:01" (the screens' "30-Nov-26"
// reads as a sum).
inline QString spokenDateTime(const DateTime& at) {
    const LocalFields f = at.localFields();
    return QString::number(f.day) + QLatin1Char(' ') +
           QLocale::c().monthName(f.month, QLocale::ShortFormat) + QLatin1Char(' ') +
           QString::number(f.year) + QLatin1Char(' ') + qs(fmtTime(at));
}

} // namespace korvane
