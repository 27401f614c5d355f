#pragma once

#include "data/date_time.h"

#include <QByteArray>
#include <QSizeF>
#include <QString>
#include <vector>

// What a finished PDF gets after QPdfWriter is done with it: the document information that the
// writer has no setting for, and exact page sizes.

namespace korvane::pdf {

// The document fields of a PDF.
struct DocumentInfo {
    QString title;
    QString author;
    QString creator;
};

// Completes a PDF that QPdfWriter wrote with what QPdfWriter has no setting for (its text is
// kept byte for byte, so every offset in it stays valid):
// - the author: an incremental update appended at the end replaces the Info dictionary with one
//   holding the title, author, creator, producer and creation date;
// - exact page sizes: QPdfWriter writes each page's MediaBox in whole points (A4 as 595 × 842);
//   the MediaBox of a page whose size rounds to one of `pageSizes` gets that exact size, written
//   in place with the same number of characters.
// Raises ReportError on a file whose trailer is not of the expected form.
QByteArray completePdf(const QByteArray& pdf, const DocumentInfo& info, const DateTime& createdAt,
                       const std::vector<QSizeF>& pageSizes);

// Whether completePdf writes a page of `size` points with its exact MediaBox: only when the
// exact numbers take as many characters as QPdfWriter's rounded ones.
bool exactBoxFits(QSizeF size);

} // namespace korvane::pdf
