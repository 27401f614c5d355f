/*
 * Turns a tree of layout nodes into PDF pages and closes the file with its own document
 * information. A node works in two steps: layout takes the room on offer, stores sizes and offsets
 * in points and returns the node's size, then paint draws from that stored state, so paint relies
 * on an earlier layout with the same canvas. Canvas converts between points and device units and
 * lends out the painter. Document measures content, cuts it into pages and paints them, and finish
 * passes the written bytes to completePdf, which appends an update section. The Pdf methods at the
 * end assemble the nodes that reports are made of.
 */
#include "reports/pdf_kit.h"

#include "data/format.h"

#include <QDateTime>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTextCharFormat>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace korvane {

// The length is passed explicitly, so a zero byte inside the string does not end the text early.
QString qs(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

namespace pdf {

// ---- Canvas -------------------------------------------------------------------------------

Canvas::Canvas(QPaintDevice* device)
    : device_(device), k_(static_cast<double>(device->logicalDpiY()) / 72.0) {}

// Points become device units by one factor for both axes. At 1200 dots per inch it is 1200 / 72,
// about 16.67, so a width of 72 points covers 1200 units.
QRectF Canvas::toDevice(const QRectF& rect) const {
    return {rect.x() * k_, rect.y() * k_, rect.width() * k_, rect.height() * k_};
}

// Finds the metrics of a font, creating them on first use. They are measured against the canvas's
// device, so they come in device units, and advance, ascent and descent divide by the factor to
// return points.
const QFontMetricsF& Canvas::metrics(const QFont& font) const {
    // A report uses a dozen fonts; a short list beats hashing a QFont.
    for (const auto& [known, fm] : metrics_)
        if (known == font)
            return fm;
    metrics_.emplace_back(font, QFontMetricsF(font, device_));
    return metrics_.back().second;
}

double Canvas::advance(const QFont& font, const QString& text) const {
    return metrics(font).horizontalAdvance(text) / k_;
}
double Canvas::ascent(const QFont& font) const {
    return metrics(font).ascent() / k_;
}
double Canvas::descent(const QFont& font) const {
    return metrics(font).descent() / k_;
}

// ---- Text ---------------------------------------------------------------------------------

QSizeF Text::layout(const Canvas& canvas, double maxWidth, double) {
    // Layout may run again with another width, so the results of the last run are cleared first.
    // paint picks its path by wrapped_, and a stale layout there would be drawn even when the text
    // now fits on one line.
    wrapped_.reset();
    advances_.clear();
    double width = 0;
    double ascent = 0;
    double descent = 0;
    bool lineFeed = false;
    // Measures the text as a single line: advances add up, while the largest ascent and the
    // largest descent are taken separately, so spans of different sizes can share one baseline.
    for (const Span& span : spans_) {
        const double advance = canvas.advance(span.style.font, span.text);
        advances_.push_back(advance);
        width += advance;
        ascent = std::max(ascent, canvas.ascent(span.style.font));
        descent = std::max(descent, canvas.descent(span.style.font));
        lineFeed = lineFeed || span.text.contains(QLatin1Char('\n'));
    }
    // A hair of tolerance: a text measured to fit exactly must not wrap from rounding.
    if (!lineFeed && width <= maxWidth + 1e-6) {
        // Only the one-line path needs the ascent, since drawText positions text by its baseline
        // and not by its top.
        ascent_ = ascent;
        return size_ = {width, ascent + descent};
    }

    // Wrapped: QTextLayout breaks at word boundaries (inside a word only when it is wider than
    // the line); line feeds become forced line breaks.
    QString all;
    QList<QTextLayout::FormatRange> formats;
    // Line spacing applies to the whole text, so the largest value of its spans is used. It plays
    // no part in the one-line path above.
    spacing_ = 0;
    for (const Span& span : spans_) {
        QTextCharFormat format;
        format.setFont(span.style.font);
        format.setForeground(span.style.color);
        // The range starts at the length gathered so far, so it has to be added before the span's
        // text is appended.
        formats.append({static_cast<int>(all.size()), static_cast<int>(span.text.size()), format});
        QString part = span.text;
        // One character replaces one character, so the range length taken from span.text still
        // matches the text in the layout.
        part.replace(QLatin1Char('\n'), QChar::LineSeparator);
        all += part;
        spacing_ = std::max(spacing_, span.style.lineSpacing);
    }
    // The layout is tied to the canvas's device, so it works in device units: widths and spacing
    // are multiplied by k on the way in, and the results divided by k on the way out.
    auto layout = std::make_shared<QTextLayout>(all, spans_.front().style.font, canvas.device());
    layout->setFormats(formats);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    const double k = canvas.unit();
    double y = 0;
    width = 0;
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(maxWidth * k);
        // Spacing goes between lines and not above the first one. Three lines of 10 points with a
        // spacing of 2 come to 34 points.
        if (y > 0)
            y += spacing_ * k;
        line.setPosition({0, y});
        y += line.height();
        width = std::max(width, line.naturalTextWidth() / k);
    }
    layout->endLayout();
    wrapped_ = std::move(layout);
    // The natural width is reported instead of the offered one, so that a parent can align a
    // wrapped text too. It is capped so that it never exceeds the offer.
    return size_ = {std::min(width, maxWidth), y / k};
}

void Text::paint(Canvas& canvas, QPointF at) const {
    QPainter* painter = canvas.painter();
    if (wrapped_) {
        wrapped_->draw(painter, canvas.toDevice(at));
        return;
    }
    // Each span starts where the measured advance of the one before it ends. All of them use the
    // same baseline, the top plus the largest ascent, so a small label and a larger value line up.
    double x = at.x();
    for (std::size_t i = 0; i < spans_.size(); ++i) {
        const Span& span = spans_[i];
        painter->setFont(span.style.font);
        painter->setPen(span.style.color);
        painter->drawText(canvas.toDevice(QPointF(x, at.y() + ascent_)), span.text);
        x += advances_[i];
    }
}

// ---- Rule, Expanded -----------------------------------------------------------------------

QSizeF Rule::layout(const Canvas&, double maxWidth, double) {
    // A rule takes all the width it is offered. Placed directly in a row it would leave nothing
    // for the children after it, so wrap it in an Expanded there, as signatures does through its
    // columns.
    return size_ = {maxWidth, thickness_};
}

void Rule::paint(Canvas& canvas, QPointF at) const {
    canvas.painter()->fillRect(canvas.toDevice(QRectF(at, size_)), color_);
}

// Passes the room straight to the child. The parent finds this node by its flex value and advances
// by the share it computed, not by the size returned here.
QSizeF Expanded::layout(const Canvas& canvas, double maxWidth, double maxHeight) {
    const QSizeF child = child_->layout(canvas, maxWidth, maxHeight);
    // The row or column that holds it sets the width (or height) it was given.
    return size_ = child;
}

// ---- Box ----------------------------------------------------------------------------------

namespace {

// Offset of something `used` wide within `room`: with 100 and 60, center gives 20 and end gives
// 40. Stretch falls to the default and starts at 0. When the content is larger than the room,
// center and end turn negative and it sticks out before the start.
double place(Align align, double room, double used) {
    switch (align) {
    case Align::center:
        return (room - used) / 2;
    case Align::end:
        return room - used;
    default:
        return 0;
    }
}

} // namespace

// The padding is taken off before the child is measured and added back afterwards. A child of 50 ×
// 10 with 5 points of padding on every side gives a box of 60 × 20, or one of the full offered
// width when fillWidth is set.
QSizeF Box::layout(const Canvas& canvas, double maxWidth, double maxHeight) {
    const Insets& p = style_.padding;
    // Clamped because padding wider than the offer would otherwise hand the child a negative
    // width.
    const double innerMax = std::max(0.0, maxWidth - p.left - p.right);
    const double innerMaxH = maxHeight - p.top - p.bottom;
    const QSizeF child = child_->layout(canvas, innerMax, innerMaxH);
    const double width = style_.fillWidth ? maxWidth : child.width() + p.left + p.right;
    return size_ = {width, child.height() + p.top + p.bottom};
}

void Box::paint(Canvas& canvas, QPointF at) const {
    paintAs(canvas, at, size_.height());
}

// Draws the box at a height that may differ from its laid-out one. The background and border
// follow the given height and the child is placed anew within it, but the child is not laid out
// again, so its line breaks stay as they were.
void Box::paintAs(Canvas& canvas, QPointF at, double height) const {
    QPainter* painter = canvas.painter();
    const QRectF rect(at, QSizeF(size_.width(), height));
    const bool filled = style_.background.alpha() > 0;
    const bool bordered = style_.borderWidth > 0 && style_.border.alpha() > 0;
    if (filled || bordered) {
        // The border lies inside the box, so a bordered box is no larger than a plain one.
        const double inset = bordered ? style_.borderWidth / 2 : 0;
        // A pen is centred on the path it draws, so the path moves in by half the border width.
        // With a border of 1 and a radius of 4, the path lies 0.5 inside the box and its corners
        // get a radius of 3.5.
        const QRectF shape = canvas.toDevice(rect.adjusted(inset, inset, -inset, -inset));
        const double radius = std::max(0.0, style_.radius - inset) * canvas.unit();
        // Brush, pen and antialiasing are set for this shape only; restoring the painter before
        // the child is drawn keeps them from leaking into it.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setBrush(filled ? QBrush(style_.background) : QBrush(Qt::NoBrush));
        painter->setPen(bordered ? QPen(style_.border, style_.borderWidth * canvas.unit())
                                 : QPen(Qt::NoPen));
        if (radius > 0)
            painter->drawRoundedRect(shape, radius, radius);
        else
            painter->drawRect(shape);
        painter->restore();
    }
    const Insets& p = style_.padding;
    const QSizeF child = child_->size();
    const double x =
        at.x() + p.left + place(style_.horizontal, size_.width() - p.left - p.right, child.width());
    const double y =
        at.y() + p.top + place(style_.vertical, height - p.top - p.bottom, child.height());
    child_->paint(canvas, {x, y});
}

// ---- Column, Row --------------------------------------------------------------------------

QSizeF Column::layout(const Canvas& canvas, double maxWidth, double maxHeight) {
    // Works in two passes, because the share of a flex child is known only once all fixed children
    // are measured. With a height of 100, fixed children of 40 in total and flex values of 1 and
    // 2, the shares are 20 and 40.
    double used = 0;
    double width = 0;
    int flexTotal = 0;
    for (const NodePtr& child : children_) {
        if (child->flex() > 0) {
            flexTotal += child->flex();
            continue;
        }
        // Fixed children are measured without a height limit, so the column can come out taller
        // than maxHeight; nothing here shrinks them.
        const QSizeF size = child->layout(canvas, maxWidth, kInf);
        used += size.height();
        width = std::max(width, size.width());
    }
    // With an unbounded height there is no remainder to divide, so flex children get a share of 0.
    // That is the case for columns placed directly in Document::flow, which lays its content out
    // with kInf.
    const double free = std::isfinite(maxHeight) ? std::max(0.0, maxHeight - used) : 0.0;
    std::vector<double> heights;
    for (const NodePtr& child : children_) {
        if (child->flex() > 0) {
            const double share = flexTotal > 0 ? free * child->flex() / flexTotal : 0;
            const QSizeF size = child->layout(canvas, maxWidth, share);
            width = std::max(width, size.width());
            // The share is recorded instead of the child's own height, so the next child starts
            // after the whole share even when the flex child is shorter. An entry is pushed for
            // each child, which keeps the indexes in step with children_.
            heights.push_back(share);
        } else {
            heights.push_back(child->size().height());
        }
    }
    // Stretch widens the column itself; the children were already offered maxWidth and keep the
    // widths they chose.
    if (cross_ == Align::stretch)
        width = maxWidth;
    offsets_.clear();
    double y = 0;
    for (std::size_t i = 0; i < children_.size(); ++i) {
        // Children are aligned within the final width, so this can only happen once every child
        // has been measured.
        offsets_.emplace_back(place(cross_, width, children_[i]->size().width()), y);
        y += heights[i];
    }
    return size_ = {width, y};
}

void Column::paint(Canvas& canvas, QPointF at) const {
    for (std::size_t i = 0; i < children_.size(); ++i)
        children_[i]->paint(canvas, at + offsets_[i]);
}

// The horizontal counterpart of Column::layout. Fixed children are measured first, in order, and
// flex children divide what is left.
QSizeF Row::layout(const Canvas& canvas, double maxWidth, double maxHeight) {
    double used = 0;
    int flexTotal = 0;
    for (const NodePtr& child : children_) {
        if (child->flex() > 0) {
            flexTotal += child->flex();
            continue;
        }
        // Each fixed child is offered only what the fixed children before it left over, so their
        // order matters: an early one that takes everything leaves the later ones a width of 0.
        used += child->layout(canvas, std::max(0.0, maxWidth - used), maxHeight).width();
    }
    const double free = std::max(0.0, maxWidth - used);
    std::vector<double> widths;
    double height = 0;
    for (const NodePtr& child : children_) {
        if (child->flex() > 0) {
            // flexTotal cannot be 0 here, as this child itself has added to it.
            const double share = free * child->flex() / flexTotal;
            child->layout(canvas, share, maxHeight);
            widths.push_back(share);
        } else {
            widths.push_back(child->size().width());
        }
        height = std::max(height, child->size().height());
    }
    offsets_.clear();
    double x = 0;
    for (std::size_t i = 0; i < children_.size(); ++i) {
        offsets_.emplace_back(x, place(cross_, height, children_[i]->size().height()));
        x += widths[i];
    }
    // Flex children use up the remaining width, so such a row spans the full offer. Without them
    // the row is only as wide as its children together.
    return size_ = {flexTotal > 0 ? maxWidth : x, height};
}

void Row::paint(Canvas& canvas, QPointF at) const {
    for (std::size_t i = 0; i < children_.size(); ++i)
        children_[i]->paint(canvas, at + offsets_[i]);
}

// ---- Table --------------------------------------------------------------------------------

Table::Table(std::vector<double> proportions, std::vector<TableRow> heading,
             std::vector<TableRow> body)
    : proportions_(std::move(proportions)), heading_(std::move(heading)), body_(std::move(body)) {}

// The tallest cell sets the row height. Cells beyond the last column are neither measured here nor
// painted by paintRow, and a row without cells gets a height of 0.
double Table::layoutRow(const Canvas& canvas, TableRow& row) {
    double height = 0;
    for (std::size_t c = 0; c < row.cells.size() && c < widths_.size(); ++c)
        height = std::max(height, row.cells[c]->layout(canvas, widths_[c], kInf).height());
    return height;
}

QSizeF Table::layout(const Canvas& canvas, double maxWidth, double) {
    // Proportions are relative and need not add up to any fixed number: 2, 1, 1 over a width of
    // 400 gives columns of 200, 100 and 100.
    const double total = std::accumulate(proportions_.begin(), proportions_.end(), 0.0);
    widths_.clear();
    for (const double part : proportions_)
        widths_.push_back(maxWidth * part / total);
    headingHeights_.clear();
    for (TableRow& row : heading_)
        headingHeights_.push_back(layoutRow(canvas, row));
    // The height of each body row is kept separately, because Document::flow reads them to decide
    // between which rows to break the table.
    bodyHeights_.clear();
    for (TableRow& row : body_)
        bodyHeights_.push_back(layoutRow(canvas, row));
    const double height =
        headingHeight() + std::accumulate(bodyHeights_.begin(), bodyHeights_.end(), 0.0);
    return size_ = {maxWidth, height};
}

double Table::headingHeight() const {
    return std::accumulate(headingHeights_.begin(), headingHeights_.end(), 0.0);
}

// Paints in layers: row background, then cells, then the edge rules. The background and the rules
// cover the whole table width, even when the row has fewer cells than there are columns.
void Table::paintRow(Canvas& canvas, const TableRow& row, QPointF at, double height) const {
    QPainter* painter = canvas.painter();
    const QRectF rect(at, QSizeF(size_.width(), height));
    if (row.background.alpha() > 0)
        painter->fillRect(canvas.toDevice(rect), row.background);
    double x = at.x();
    for (std::size_t c = 0; c < row.cells.size() && c < widths_.size(); ++c) {
        // Cells keep their own height: they sit at the top of a taller row.
        row.cells[c]->paint(canvas, {x, at.y()});
        x += widths_[c];
    }
    // Edge rules are drawn last, inside the row, so that no cell background covers them.
    if (row.top.width > 0)
        painter->fillRect(canvas.toDevice(QRectF(at, QSizeF(size_.width(), row.top.width))),
                          row.top.color);
    if (row.bottom.width > 0)
        painter->fillRect(canvas.toDevice(QRectF(at.x(), at.y() + height - row.bottom.width,
                                                 size_.width(), row.bottom.width)),
                          row.bottom.color);
}

// Paints all heading rows and then body rows [first, last). Calling it once per page is what
// repeats the heading. With first equal to last only the heading appears.
void Table::paintRows(Canvas& canvas, QPointF at, std::size_t first, std::size_t last) const {
    double y = at.y();
    for (std::size_t i = 0; i < heading_.size(); ++i) {
        paintRow(canvas, heading_[i], {at.x(), y}, headingHeights_[i]);
        y += headingHeights_[i];
    }
    for (std::size_t i = first; i < last && i < body_.size(); ++i) {
        paintRow(canvas, body_[i], {at.x(), y}, bodyHeights_[i]);
        y += bodyHeights_[i];
    }
}

// ---- Document -----------------------------------------------------------------------------

namespace {

// The writer's own unit: fine enough that text set at its true size measures as designed.
constexpr int kResolution = 1200;

// The resolution has to be set before a Canvas is built on the writer, since the Canvas
// constructor reads the device's dots per inch once and keeps the factor.
QPdfWriter* makeWriter(QBuffer& buffer) {
    buffer.open(QIODevice::WriteOnly);
    auto* writer = new QPdfWriter(&buffer);
    writer->setResolution(kResolution);
    return writer;
}

QPageLayout pageLayout(const PageSetup& setup) {
    // The kit places everything itself, margins included, so the device page is the whole
    // sheet.
    return QPageLayout(setup.size, setup.orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}

// The page size in points, exactly: QPageSize gives points rounded to whole ones (A4 as
// 595 × 842), so sizes defined in millimetres or inches are converted here.
QSizeF pagePoints(const PageSetup& setup) {
    // A4 is defined as 210 × 297 mm, which gives about 595.276 × 841.890 points. The definition is
    // in portrait form, so landscape swaps the two at the end.
    const QSizeF defined = setup.size.definitionSize();
    QSizeF portrait;
    switch (setup.size.definitionUnits()) {
    case QPageSize::Millimeter:
        portrait = defined * (72.0 / 25.4);
        break;
    case QPageSize::Inch:
        portrait = defined * 72.0;
        break;
    case QPageSize::Point:
        portrait = defined;
        break;
    default:
        portrait = setup.size.size(QPageSize::Point);
    }
    return setup.orientation == QPageLayout::Landscape ? portrait.transposed() : portrait;
}

// "/MediaBox [0 0 w h]" as QPdfWriter writes it, with six decimals.
QByteArray mediaBox(double width, double height) {
    return "/MediaBox [0 0 " + QByteArray::number(width, 'f', 6) + ' ' +
           QByteArray::number(height, 'f', 6) + ']';
}

// Whether completePdf can write the exact size over QPdfWriter's rounded one in place.
bool exactBoxFits(QSizeF size) {
    // A4 passes, as 595.275591 and 595.000000 have the same length. A width of 999.6 does not: it
    // rounds to 1000.000000, one character longer than 999.600000, and replacing it would move
    // every offset after it.
    return mediaBox(std::round(size.width()), std::round(size.height())).size() ==
           mediaBox(size.width(), size.height()).size();
}

// One piece of content placed on a page: a node, or body rows [first, last) of a table.
struct Placed {
    // A plain pointer is enough: the content vector of Document::flow owns the node until painting
    // is done.
    Node* node;
    QPointF at;
    std::size_t first = 0;
    std::size_t last = 0;
};

} // namespace

// Member order matters here: the header declares buffer_, writer_ and canvas_ in that order, and
// each is built from the one before. The painter is not active yet, but layout needs only the
// device, so measuring already works.
Document::Document(DocumentInfo info)
    : info_(std::move(info)), writer_(makeWriter(buffer_)), canvas_(writer_.get()) {
    writer_->setTitle(info_.title);
    writer_->setCreator(info_.creator);
    canvas_.setPainter(&painter_);
}

// Ends the painting when finish was not called, while the writer and the buffer it writes to still
// exist.
Document::~Document() {
    if (painter_.isActive())
        painter_.end();
}

void Document::startPage(const PageSetup& setup) {
    // The layout has to be set before the page begins: ahead of painter_.begin for the first page
    // and ahead of newPage for later ones. This is how pages of different sizes can share a
    // document.
    writer_->setPageLayout(pageLayout(setup));
    const QSizeF size = pagePoints(setup);
    // Each size is listed once; completePdf replaces every matching MediaBox in one go.
    if (std::find(pageSizes_.begin(), pageSizes_.end(), size) == pageSizes_.end())
        pageSizes_.push_back(size);
    if (!started_) {
        if (!painter_.begin(writer_.get()))
            throw ReportError("the PDF writer could not start");
        started_ = true;
    } else {
        writer_->newPage();
    }
    // QPdfWriter measures the page from the bottom edge of its whole-point MediaBox; once
    // completePdf has given the box its exact height, the drawing must sit that much higher (or
    // lower) for the margins to come out exact.
    const double shift = exactBoxFits(size) ? std::round(size.height()) - size.height() : 0;
    // For A4 the shift is 842 - 841.890, about 0.11 points down. The transform is replaced and not
    // combined with the old one, so shifts do not add up over the pages.
    painter_.setTransform(QTransform::fromTranslate(0, shift * canvas_.unit()));
}

void Document::flow(const PageSetup& setup, NodePtr header, Footer footer,
                    std::vector<NodePtr> content) {
    // Nothing is drawn until every page is cut, because the footer needs the page count. The page
    // contents wait as Placed entries in between.
    const QSizeF page = pagePoints(setup);
    const Insets& m = setup.margins;
    const double width = page.width() - m.left - m.right;

    // Pass 1: measure the header and a footer (its height does not depend on the numbers), then
    // cut the content into pages.
    const double headerH = header->layout(canvas_, width, kInf).height();
    const double footerH = footer(1, 1)->layout(canvas_, width, kInf).height();
    const double top = m.top + headerH;
    const double bottom = page.height() - m.bottom - footerH;

    // Starts with one page, so a flow without content still produces a page with its header and
    // footer.
    std::vector<std::vector<Placed>> pages(1);
    double y = top;
    auto newPage = [&] {
        pages.emplace_back();
        y = top;
    };
    for (const NodePtr& node : content) {
        const QSizeF size = node->layout(canvas_, width, kInf);
        auto* table = dynamic_cast<Table*>(node.get());
        // A table without body rows has nothing to break between, so it is treated like any other
        // node below.
        if (table && !table->bodyHeights().empty()) {
            const std::vector<double>& rows = table->bodyHeights();
            std::size_t next = 0;
            while (next < rows.size()) {
                // The rows that fit under the heading on this page.
                double h = table->headingHeight();
                std::size_t last = next;
                // Counts how many rows fit below the heading. With 100 points left, a heading of
                // 20 and rows of 30, two rows fit (80) and a third would need 110. The tolerance
                // keeps rounding from pushing out a row that fits exactly.
                while (last < rows.size() && y + h + rows[last] <= bottom + 1e-6)
                    h += rows[last++];
                if (last == next) {
                    // Moving on is worthwhile only when the page already holds something. After
                    // newPage y equals top, so the next round places at least one row and the loop
                    // cannot run forever.
                    if (y > top) { // not even one row here: start on the next page
                        newPage();
                        continue;
                    }
                    h += rows[last++]; // a row taller than a page goes in all the same
                }
                pages.back().push_back({node.get(), {m.left, y}, next, last});
                y += h;
                next = last;
                if (next < rows.size())
                    newPage();
            }
            continue;
        }
        // A node already at the top of a page is placed even when it is too tall, since a further
        // page would give it no more room.
        if (y + size.height() > bottom + 1e-6 && y > top) {
            newPage();
            // A collapsible node that did not fit is skipped, so the next node starts right at the
            // top of the new page.
            if (node->collapsible())
                continue;
        }
        // No row range is given, so first and last stay 0. For a table without body rows this
        // makes paintRows draw the heading alone.
        pages.back().push_back({node.get(), {m.left, y}});
        y += size.height();
    }

    // Pass 2: paint, now that the page count is known.
    const int count = static_cast<int>(pages.size());
    // The header was laid out once in pass 1 and is painted again on each page from that stored
    // layout.
    for (int i = 0; i < count; ++i) {
        startPage(setup);
        header->paint(canvas_, {m.left, m.top});
        for (const Placed& placed : pages[static_cast<std::size_t>(i)]) {
            if (auto* table = dynamic_cast<Table*>(placed.node))
                table->paintRows(canvas_, placed.at, placed.first, placed.last);
            else
                placed.node->paint(canvas_, placed.at);
        }
        // Each call builds a new footer node with its own numbers, so it needs a layout before it
        // can be painted. It starts at `bottom`, using the height measured in pass 1; a taller
        // footer would run into the bottom margin.
        NodePtr foot = footer(i + 1, count);
        foot->layout(canvas_, width, kInf);
        foot->paint(canvas_, {m.left, bottom});
    }
}

void Document::single(const PageSetup& setup, NodePtr content) {
    const QSizeF page = pagePoints(setup);
    const Insets& m = setup.margins;
    // The height passed is finite here, unlike in flow, which is what gives flex children of a
    // column a remainder to share.
    content->layout(canvas_, page.width() - m.left - m.right, page.height() - m.top - m.bottom);
    startPage(setup);
    content->paint(canvas_, {m.left, m.top});
}

// Can succeed only once: a second call finds the painter no longer active, so end() returns false
// and ReportError is raised.
QByteArray Document::finish() {
    if (!started_)
        throw ReportError("the document has no page");
    // Ending the painter makes the writer put out the rest of the file, trailer included, so it
    // must come before the buffer is read.
    if (!painter_.end())
        throw ReportError("the PDF writer could not finish the document");
    writer_.reset();
    buffer_.close();
    return completePdf(buffer_.data(), info_, Clock::now(), pageSizes_);
}

// ---- Document information -----------------------------------------------------------------

namespace {

// A PDF text string: UTF-16BE with its byte order mark, written in hex so that no byte of it
// needs escaping.
QByteArray pdfText(const QString& text) {
    // Goes over UTF-16 units, four hex digits each: "Aé" becomes <FEFF004100E9>. A character
    // outside the basic plane is already two units in a QString and comes out as its surrogate
    // pair.
    QByteArray out = "<FEFF";
    for (const QChar c : text)
        out += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return out + '>';
}

// "D:YYYYMMDDHHmmSSZ" in UTC.
QByteArray pdfDate(const DateTime& at) {
    // Division truncates towards zero, so times before 1970 need a correction to round down: -1
    // microsecond gives 0 - 1 = -1 second, which is 23:59:59 on the last day of 1969.
    const std::int64_t secs = at.micros() / 1'000'000 - (at.micros() % 1'000'000 < 0 ? 1 : 0);
    const QDateTime utc = QDateTime::fromSecsSinceEpoch(secs, Qt::UTC);
    return "(D:" + utc.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + "Z)";
}

} // namespace

QByteArray completePdf(const QByteArray& written, const DocumentInfo& info,
                       const DateTime& createdAt, const std::vector<QSizeF>& pageSizes) {
    QByteArray pdf = written;
    // Sizes that would change the length are left out, so all offsets stored in the file remain
    // right after the replacement.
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
    // The patterns run on the trailer section alone, so a similar key elsewhere in the file cannot
    // match.
    const QString trailer = QString::fromLatin1(pdf.mid(trailerAt, startxrefAt - trailerAt));
    const auto size = QRegularExpression(QStringLiteral("/Size\\s+(\\d+)")).match(trailer);
    const auto root =
        QRegularExpression(QStringLiteral("/Root\\s+(\\d+\\s+\\d+\\s+R)")).match(trailer);
    const auto infoRef =
        QRegularExpression(QStringLiteral("/Info\\s+(\\d+)\\s+(\\d+)\\s+R")).match(trailer);
    const auto id = QRegularExpression(QStringLiteral("/ID\\s*(\\[[^\\]]*\\])")).match(trailer);
    const auto xref = QRegularExpression(QStringLiteral("startxref\\s+(\\d+)"))
                          .match(QString::fromLatin1(pdf.mid(startxrefAt, 40)));
    // Info and ID may be absent and are handled below; the update cannot be written without the
    // size, the root and the old table's offset.
    if (!size.hasMatch() || !root.hasMatch() || !xref.hasMatch())
        throw ReportError("the PDF writer produced an unexpected trailer");

    // Replace the Info object in place when there is one, else add it as a new object.
    qlonglong count = size.captured(1).toLongLong();
    // Object numbers start at 0, so /Size is also the first free number. With a /Size of 12 and no
    // Info, the new object becomes 12 and the size 13; with "/Info 1 0 R", object 1 is written
    // anew and the size stays 12.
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
    // Taken after the line feed is added, because the cross-reference entry must point at the
    // first digit of the object number.
    const qsizetype objectAt = out.size();
    out += QByteArray::number(number) + ' ' + QByteArray::number(generation) + " obj\n<<\n";
    out += "/Title " + pdfText(info.title) + '\n';
    out += "/Author " + pdfText(info.author) + '\n';
    out += "/Creator " + pdfText(info.creator) + '\n';
    out += "/Producer " + pdfText(QStringLiteral("Qt ") + QString::fromLatin1(qVersion())) + '\n';
    out += "/CreationDate " + pdfDate(createdAt) + '\n';
    out += ">>\nendobj\n";
    const qsizetype xrefAt = out.size();
    // The update's table lists just this one object; readers find all the others through /Prev.
    out += "xref\n" + QByteArray::number(number) + " 1\n";
    // A cross-reference entry must be exactly 20 bytes: 10 digits, a space, 5 digits, then " n "
    // and the line feed. Offset 51234 is written as 0000051234.
    out += QByteArray::number(objectAt).rightJustified(10, '0') + ' ' +
           QByteArray::number(generation).rightJustified(5, '0') + " n \n";
    out += "trailer\n<<\n/Size " + QByteArray::number(count) + "\n/Root " +
           root.captured(1).toLatin1() + "\n/Info " + QByteArray::number(number) + ' ' +
           QByteArray::number(generation) + " R\n";
    // The file identifier is carried over because readers start from the last trailer, which is
    // now this one.
    if (id.hasMatch())
        out += "/ID " + id.captured(1).toLatin1() + '\n';
    // /Prev links back to the writer's own table, while the new startxref gives the offset of the
    // "xref" keyword written above.
    out += "/Prev " + xref.captured(1).toLatin1() + "\n>>\nstartxref\n" +
           QByteArray::number(xrefAt) + "\n%%EOF\n";
    return out;
}

} // namespace pdf

// ---- The report pieces --------------------------------------------------------------------

using namespace pdf;

// Picks the nearest font by weight: below 500 regular, 500 to 599 medium, 600 to 699 semi-bold and
// from 700 bold. The final 0 is the line spacing, which note raises for its longer text.
TextStyle Pdf::sans(double size, QColor color, int weight) const {
    const ReportFont& font = weight < 500   ? fonts_.regular
                             : weight < 600 ? fonts_.medium
                             : weight < 700 ? fonts_.semiBold
                                            : fonts_.boldFont;
    return {font.at(size), color, 0};
}

TextStyle Pdf::mono(double size, bool bold, QColor color) const {
    return {(bold ? fonts_.monoBold : fonts_.monoRegular).at(size), color, 0};
}

NodePtr Pdf::text(const std::string& text, const TextStyle& style) {
    return std::make_shared<Text>(std::vector<Span>{{qs(text), style}});
}

NodePtr Pdf::text(std::vector<Span> spans) {
    return std::make_shared<Text>(std::move(spans));
}

std::shared_ptr<Box> Pdf::cell(const std::string& text, bool right) const {
    return cell(text, right, mono(8.4));
}

std::shared_ptr<Box> Pdf::cell(const std::string& content, bool right, const TextStyle& style,
                               double vPad, double hPad) const {
    // The parameters come as vertical then horizontal padding, but Insets::symmetric takes the
    // horizontal one first.
    BoxStyle box;
    box.padding = Insets::symmetric(hPad, vPad);
    box.horizontal = right ? Align::end : Align::start;
    box.vertical = Align::center;
    // Without the full column width the box would be just as wide as its text, and right alignment
    // would have no room to act in.
    box.fillWidth = true;
    return std::make_shared<Box>(text(content, style), box);
}

std::shared_ptr<Box> Pdf::headCell(const std::string& label, const std::string& unit,
                                   bool right) const {
    // The side is used twice: in the column it lines up label and unit with each other, in the box
    // it places the pair within the cell.
    const Align side = right ? Align::end : Align::start;
    std::vector<NodePtr> lines{text(label, sans(8.2, colors::white, 600))};
    if (!unit.empty())
        lines.push_back(text(unit, sans(7, colors::headSub)));
    BoxStyle box;
    box.padding = Insets::all(5);
    box.horizontal = side;
    box.vertical = Align::center;
    box.fillWidth = true;
    return std::make_shared<Box>(std::make_shared<Column>(std::move(lines), side), box);
}

NodePtr Pdf::note(const std::string& content, QColor color) const {
    TextStyle style = sans(7.8, color);
    // Takes effect only when the note wraps or contains a line feed; a note on one line keeps its
    // plain height.
    style.lineSpacing = 2;
    return text(content, style);
}

NodePtr Pdf::header(const ReportHeader& head, const std::string& title, const std::string& subtitle,
                    const std::vector<std::pair<std::string, std::string>>& pairs) const {
    std::vector<NodePtr> left{text(head.company, sans(16, colors::navy, 700))};
    // The gap is added together with the line, so a header without a sub line leaves no empty
    // space under the company name.
    const std::string subLine = head.subLine();
    if (!subLine.empty()) {
        left.push_back(std::make_shared<Gap>(0, 3));
        left.push_back(text(subLine, sans(9.5, colors::muted)));
    }
    std::vector<NodePtr> right{
        text(title, sans(16, colors::navy, 700)), std::make_shared<Gap>(0, 3),
        text(subtitle, sans(9.5, colors::muted, 500)), std::make_shared<Gap>(0, 4)};
    for (const auto& [label, value] : pairs) {
        right.push_back(std::make_shared<Gap>(0, 2));
        // Label and value are two spans of one text, so they share a baseline despite their sizes
        // of 9 and 10 points.
        right.push_back(text({{qs(label + "  "), sans(9, colors::muted)},
                              {qs(value), sans(10, colors::navy, 600)}}));
    }
    // Title and pairs are a fixed child of the row and get the width they need; the company side
    // is expanded into the rest and wraps there when it is long. The closing gap belongs to the
    // header's height, so flow starts its content 12 points below the rule.
    return std::make_shared<Column>(
        std::vector<NodePtr>{
            std::make_shared<Row>(
                std::vector<NodePtr>{
                    std::make_shared<Expanded>(std::make_shared<Column>(std::move(left))),
                    std::make_shared<Gap>(16, 0),
                    std::make_shared<Column>(std::move(right), Align::end)},
                Align::start),
            std::make_shared<Gap>(0, 8), std::make_shared<Rule>(2, colors::gold),
            std::make_shared<Gap>(0, 12)},
        Align::stretch);
}

NodePtr Pdf::footer(int page, int pageCount, const DateTime& generatedAt) const {
    const TextStyle style = sans(7.5, colors::muted);
    // The expanded text takes all spare width, which pushes the page number to the right edge.
    auto row = std::make_shared<Row>(
        std::vector<NodePtr>{
            std::make_shared<Expanded>(
                text("Generated by Korvane Pro  \u00B7  " + fmtDateTime(generatedAt), style)),
            text("Page " + std::to_string(page) + " of " + std::to_string(pageCount), style)},
        Align::center);
    BoxStyle box;
    // This space counts towards the footer height measured by Document::flow, so content always
    // ends at least 10 points above the footer text.
    box.padding.top = 10;
    box.fillWidth = true;
    return std::make_shared<Box>(row, box);
}

NodePtr Pdf::signatures(const std::vector<std::string>& labels) const {
    std::vector<NodePtr> columns;
    // Gaps stand between the columns only, and the columns share the rest equally: three labels
    // over 500 points leave (500 - 36) / 3, about 154.7 points for each. Without labels the row is
    // empty and takes up no space.
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (i > 0)
            columns.push_back(std::make_shared<Gap>(18, 0));
        columns.push_back(std::make_shared<Expanded>(std::make_shared<Column>(
            std::vector<NodePtr>{std::make_shared<Rule>(0.8, colors::navy),
                                 std::make_shared<Gap>(0, 4),
                                 text(labels[i], sans(9, colors::navy, 600)),
                                 text("Name / signature / date", sans(8, colors::muted))},
            Align::stretch)));
    }
    return std::make_shared<Row>(std::move(columns), Align::start);
}

} // namespace korvane
