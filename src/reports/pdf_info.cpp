#include "reports/pdf_info.h"

#include "reports/report_error.h"

#include <QDateTime>
#include <QRegularExpression>
#include <cmath>

namespace korvane::pdf {

namespace {

// "/MediaBox [0 0 w h]" as QPdfWriter writes it, with six decimals.
QByteArray mediaBox(double width, double height) {
    return "/MediaBox [0 0 " + QByteArray::number(width, 'f', 6) + ' ' +
           QByteArray::number(height, 'f', 6) + ']';
}

// A PDF text string: UTF-16BE with its byte order mark, written in hex so that no byte of it
// needs escaping.
QByteArray pdfText(const QString& text) {
    QByteArray out = "<FEFF";
    for (const QChar c : text)
        out += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return out + '>';
}

// "D:YYYYMMDDHHmmSSZ" in UTC.
QByteArray pdfDate(const DateTime& at) {
    const std::int64_t secs = at.micros() / 1'000'000 - (at.micros() % 1'000'000 < 0 ? 1 : 0);
    const QDateTime utc = QDateTime::fromSecsSinceEpoch(secs, Qt::UTC);
    return "(D:" + utc.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + "Z)";
}

} // namespace

QByteArray completePdf(const QByteArray& written, const DocumentInfo& info,
                       const DateTime& createdAt, const std::vector<QSizeF>& pageSizes) {
    QByteArray pdf = written;
    for (const QSizeF& size : pageSizes) {
        if (exactBoxFits(size))
            pdf.replace(mediaBox(std::round(size.width()), std::round(size.height())),
                        mediaBox(size.width(), size.height()));
    }

    // The last trailer names the catalog, the Info object and the object count; startxref
    // after it gives the offset of the cross-reference table that the update points back to.
    const qsizetype trailerAt = pdf.lastIndexOf("trailer");
    const qsizetype startxrefAt = pdf.lastIndexOf("startxref");
    if (trailerAt < 0 || startxrefAt < trailerAt)
        throw ReportError("the PDF writer produced no trailer");
    const QString trailer = QString::fromLatin1(pdf.mid(trailerAt, startxrefAt - trailerAt));
    const auto size = QRegularExpression(QStringLiteral("/Size\\s+(\\d+)")).match(trailer);
    const auto root =
        QRegularExpression(QStringLiteral("/Root\\s+(\\d+\\s+\\d+\\s+R)")).match(trailer);
    const auto infoRef =
        QRegularExpression(QStringLiteral("/Info\\s+(\\d+)\\s+(\\d+)\\s+R")).match(trailer);
    const auto id = QRegularExpression(QStringLiteral("/ID\\s*(\\[[^\\]]*\\])")).match(trailer);
    const auto xref = QRegularExpression(QStringLiteral("startxref\\s+(\\d+)"))
                          .match(QString::fromLatin1(pdf.mid(startxrefAt, 40)));
    if (!size.hasMatch() || !root.hasMatch() || !xref.hasMatch())
        throw ReportError("the PDF writer produced an unexpected trailer");

    // Replace the Info object in place when there is one, else add it as a new object.
    qlonglong count = size.captured(1).toLongLong();
    qlonglong number = count;
    int generation = 0;
    if (infoRef.hasMatch()) {
        number = infoRef.captured(1).toLongLong();
        generation = infoRef.captured(2).toInt();
    } else {
        ++count;
    }

    QByteArray out = std::move(pdf);
    if (!out.endsWith('\n'))
        out += '\n';
    const qsizetype objectAt = out.size();
    out += QByteArray::number(number) + ' ' + QByteArray::number(generation) + " obj\n<<\n";
    out += "/Title " + pdfText(info.title) + '\n';
    out += "/Author " + pdfText(info.author) + '\n';
    out += "/Creator " + pdfText(info.creator) + '\n';
    out += "/Producer " + pdfText(QStringLiteral("Qt ") + QString::fromLatin1(qVersion())) + '\n';
    out += "/CreationDate " + pdfDate(createdAt) + '\n';
    out += ">>\nendobj\n";
    const qsizetype xrefAt = out.size();
    out += "xref\n" + QByteArray::number(number) + " 1\n";
    out += QByteArray::number(objectAt).rightJustified(10, '0') + ' ' +
           QByteArray::number(generation).rightJustified(5, '0') + " n \n";
    out += "trailer\n<<\n/Size " + QByteArray::number(count) + "\n/Root " +
           root.captured(1).toLatin1() + "\n/Info " + QByteArray::number(number) + ' ' +
           QByteArray::number(generation) + " R\n";
    if (id.hasMatch())
        out += "/ID " + id.captured(1).toLatin1() + '\n';
    out += "/Prev " + xref.captured(1).toLatin1() + "\n>>\nstartxref\n" +
           QByteArray::number(xrefAt) + "\n%%EOF\n";
    return out;
}

bool exactBoxFits(QSizeF size) {
    return mediaBox(std::round(size.width()), std::round(size.height())).size() ==
           mediaBox(size.width(), size.height()).size();
}

} // namespace korvane::pdf
