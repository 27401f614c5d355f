/*
 * Lays out a tree of nodes in points and paints it on a device, with Canvas converting between
 * points and device units. A container's layout() calls its children's layout() and keeps the
 * offsets or heights that come back; paint() only replays them, so a tree must be laid out before
 * it is painted. Rows and columns measure their fixed children first and then divide what is left
 * among the flex children. Tables keep one height per row, so that a caller can paint a range of
 * body rows under the heading. Each node holds only its latest layout.
 */
#include "reports/pdf_layout.h"

#include <QTextCharFormat>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace korvane::pdf {

// ---- Canvas -------------------------------------------------------------------------------

Canvas::Canvas(QPaintDevice* device)
    : device_(device), k_(static_cast<double>(device->logicalDpiY()) / 72.0) {}

QRectF Canvas::toDevice(const QRectF& rect) const {
    return {rect.x() * k_, rect.y() * k_, rect.width() * k_, rect.height() * k_};
}

// Looks the font up among those already measured and adds it on a miss. The returned reference
// stays good while the list grows, because a deque does not move its elements when one is
// appended; a vector would.
const QFontMetricsF& Canvas::metrics(const QFont& font) const {
    // A report uses a dozen fonts; a short list beats hashing a QFont.
    for (const auto& [known, fm] : metrics_)
        if (known == font)
            return fm;
    // Measured against the device, so the figures come out in device units and the callers divide
    // by k_ to get points.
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
    // Dropping the earlier wrapped form matters when a node is laid out again: paint() picks its
    // branch by whether wrapped_ is set.
    wrapped_.reset();
    advances_.clear();
    double width = 0;
    double ascent = 0;
    double descent = 0;
    bool lineFeed = false;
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
        ascent_ = ascent;
        return size_ = {width, ascent + descent};
    }

    // Wrapped: QTextLayout breaks at word boundaries (inside a word only when it is wider than
    // the line); line feeds become forced line breaks.
    QString all;
    QList<QTextLayout::FormatRange> formats;
    spacing_ = 0;
    for (const Span& span : spans_) {
        QTextCharFormat format;
        format.setFont(span.style.font);
        format.setForeground(span.style.color);
        // The range starts at the length of the text gathered so far, so it must be added before
        // the span is. Spans of 7 and 2 characters get the ranges 0 to 7 and 7 to 9. The line feed
        // replacement below swaps one character for one, which keeps these lengths right.
        formats.append({static_cast<int>(all.size()), static_cast<int>(span.text.size()), format});
        QString part = span.text;
        part.replace(QLatin1Char('\n'), QChar::LineSeparator);
        all += part;
        spacing_ = std::max(spacing_, span.style.lineSpacing);
    }
    // The first span's font is only the base font; the format ranges override it for each span. A
    // text without spans has width 0 and has already returned as a single line.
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
        // The layout was made for the device, so its lines are set and stacked in device units,
        // and the results are divided by k to return to points.
        line.setLineWidth(maxWidth * k);
        // Spacing goes between lines only, not above the first. Three lines of 12 points with a
        // spacing of 2 come to 40 points, not 42.
        if (y > 0)
            y += spacing_ * k;
        line.setPosition({0, y});
        y += line.height();
        width = std::max(width, line.naturalTextWidth() / k);
    }
    layout->endLayout();
    wrapped_ = std::move(layout);
    return size_ = {std::min(width, maxWidth), y / k};
}

void Text::paint(Canvas& canvas, QPointF at) const {
    QPainter* painter = canvas.painter();
    if (wrapped_) {
        wrapped_->draw(painter, canvas.toDevice(at));
        return;
    }
    double x = at.x();
    for (std::size_t i = 0; i < spans_.size(); ++i) {
        const Span& span = spans_[i];
        painter->setFont(span.style.font);
        painter->setPen(span.style.color);
        // drawText takes the baseline, not the top, hence the added ascent. It is the largest
        // ascent of all spans, so small and large runs stand on one baseline.
        painter->drawText(canvas.toDevice(QPointF(x, at.y() + ascent_)), span.text);
        x += advances_[i];
    }
}

// ---- Rule, Expanded -----------------------------------------------------------------------

QSizeF Rule::layout(const Canvas&, double maxWidth, double) {
    return size_ = {maxWidth, thickness_};
}

void Rule::paint(Canvas& canvas, QPointF at) const {
    canvas.painter()->fillRect(canvas.toDevice(QRectF(at, size_)), color_);
}

// Reports the child's own size, not the share. The parent moves on by the share it computed, so a
// child smaller than its share still leaves the full share occupied.
QSizeF Expanded::layout(const Canvas& canvas, double maxWidth, double maxHeight) {
    const QSizeF child = child_->layout(canvas, maxWidth, maxHeight);
    // The row or column that holds it sets the width (or height) it was given.
    return size_ = child;
}

// ---- Box ----------------------------------------------------------------------------------

namespace {

// Offset of something `used` long within `room`: with 100 and 60, center gives 20 and end gives
// 40. Start and stretch give 0. When the content is larger than the room, center and end turn
// negative and it sticks out at the start side.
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

QSizeF Box::layout(const Canvas& canvas, double maxWidth, double maxHeight) {
    const Insets& p = style_.padding;
    const double innerMax = std::max(0.0, maxWidth - p.left - p.right);
    // An infinite height stays infinite after the padding is taken off, so a column inside still
    // sees that it has no limit.
    const double innerMaxH = maxHeight - p.top - p.bottom;
    const QSizeF child = child_->layout(canvas, innerMax, innerMaxH);
    const double width = style_.fillWidth ? maxWidth : child.width() + p.left + p.right;
    return size_ = {width, child.height() + p.top + p.bottom};
}

void Box::paint(Canvas& canvas, QPointF at) const {
    paintAs(canvas, at, size_.height());
}

// The box's height comes from its child plus padding, so vertical alignment has room to act only
// when the height passed here is larger than the laid-out one.
void Box::paintAs(Canvas& canvas, QPointF at, double height) const {
    QPainter* painter = canvas.painter();
    const QRectF rect(at, QSizeF(size_.width(), height));
    const bool filled = style_.background.alpha() > 0;
    const bool bordered = style_.borderWidth > 0 && style_.border.alpha() > 0;
    if (filled || bordered) {
        // The border lies inside the box, so a bordered box is no larger than a plain one.
        const double inset = bordered ? style_.borderWidth / 2 : 0;
        // A pen is centred on the outline it draws. With a border of 2 the outline moves in by 1
        // and the stroke covers 0 to 2 from the edge. The corner radius shrinks by the same half,
        // which keeps the outer edge of the stroke at the radius asked for.
        const QRectF shape = canvas.toDevice(rect.adjusted(inset, inset, -inset, -inset));
        const double radius = std::max(0.0, style_.radius - inset) * canvas.unit();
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
    // Only the padding moves the child, not the border, so the padding has to be at least the
    // border width to keep the child clear of it.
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
    double used = 0;
    double width = 0;
    int flexTotal = 0;
    for (const NodePtr& child : children_) {
        if (child->flex() > 0) {
            flexTotal += child->flex();
            continue;
        }
        // Fixed children are measured without a height limit, so flex children of a column nested
        // here get no height.
        const QSizeF size = child->layout(canvas, maxWidth, kInf);
        used += size.height();
        width = std::max(width, size.width());
    }
    // Without a finite limit there is nothing to share and flex children get 0; dividing infinity
    // would push every later offset to infinity. With a limit of 700 and 500 used, flex factors 1
    // and 3 receive 50 and 150.
    const double free = std::isfinite(maxHeight) ? std::max(0.0, maxHeight - used) : 0.0;
    std::vector<double> heights;
    for (const NodePtr& child : children_) {
        if (child->flex() > 0) {
            const double share = flexTotal > 0 ? free * child->flex() / flexTotal : 0;
            const QSizeF size = child->layout(canvas, maxWidth, share);
            width = std::max(width, size.width());
            // The share counts, not the child's size: a Spacer reports zero height and yet has to
            // push the following children down.
            heights.push_back(share);
        } else {
            heights.push_back(child->size().height());
        }
    }
    if (cross_ == Align::stretch)
        width = maxWidth;
    offsets_.clear();
    double y = 0;
    for (std::size_t i = 0; i < children_.size(); ++i) {
        offsets_.emplace_back(place(cross_, width, children_[i]->size().width()), y);
        y += heights[i];
    }
    return size_ = {width, y};
}

void Column::paint(Canvas& canvas, QPointF at) const {
    for (std::size_t i = 0; i < children_.size(); ++i)
        children_[i]->paint(canvas, at + offsets_[i]);
}

QSizeF Row::layout(const Canvas& canvas, double maxWidth, double maxHeight) {
    double used = 0;
    int flexTotal = 0;
    for (const NodePtr& child : children_) {
        if (child->flex() > 0) {
            flexTotal += child->flex();
            continue;
        }
        // Each fixed child is offered what the earlier ones left, so order matters: in a row of
        // 200, a first child of 150 leaves 50 for the next to wrap in. The clamp covers a child,
        // such as a Gap, that is wider than the remaining room.
        used += child->layout(canvas, std::max(0.0, maxWidth - used), maxHeight).width();
    }
    const double free = std::max(0.0, maxWidth - used);
    std::vector<double> widths;
    double height = 0;
    for (const NodePtr& child : children_) {
        if (child->flex() > 0) {
            // flexTotal cannot be 0 here, since this child's own positive factor is part of it.
            const double share = free * child->flex() / flexTotal;
            child->layout(canvas, share, maxHeight);
            widths.push_back(share);
        } else {
            widths.push_back(child->size().width());
        }
        height = std::max(height, child->size().height());
    }
    // Offsets need a pass of their own, because vertical alignment depends on the final height of
    // the tallest child.
    offsets_.clear();
    double x = 0;
    for (std::size_t i = 0; i < children_.size(); ++i) {
        offsets_.emplace_back(x, place(cross_, height, children_[i]->size().height()));
        x += widths[i];
    }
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

// Lays out the cells and returns the height of the tallest one. Cells beyond the last column are
// ignored, here and in painting, and edge rules add no height.
double Table::layoutRow(const Canvas& canvas, TableRow& row) {
    double height = 0;
    for (std::size_t c = 0; c < row.cells.size() && c < widths_.size(); ++c)
        height = std::max(height, row.cells[c]->layout(canvas, widths_[c], kInf).height());
    return height;
}

QSizeF Table::layout(const Canvas& canvas, double maxWidth, double) {
    // The proportions need a positive sum. Parts of 2, 1 and 1 across 400 points give columns of
    // 200, 100 and 100. The widths must be set before any row is laid out, since layoutRow() reads
    // them.
    const double total = std::accumulate(proportions_.begin(), proportions_.end(), 0.0);
    widths_.clear();
    for (const double part : proportions_)
        widths_.push_back(maxWidth * part / total);
    headingHeights_.clear();
    for (TableRow& row : heading_)
        headingHeights_.push_back(layoutRow(canvas, row));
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

// Paints in layers: row background, cells, edge rules. The x position advances by column width
// rather than cell size, which keeps columns lined up even when a cell wraps its content.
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

// The heading is painted on each call, even for an empty range, and the first row of the range
// follows directly below it. A table split at row 30 is painted as [0, 30) and then [30, end),
// each time with its own top-left point.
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

} // namespace korvane::pdf
