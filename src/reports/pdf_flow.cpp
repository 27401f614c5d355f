#include "reports/pdf_flow.h"

#include "reports/report_error.h"

#include <QTransform>
#include <algorithm>
#include <cmath>

namespace korvane::pdf {

namespace {

// The writer's own unit: fine enough that text set at its true size measures as designed.
constexpr int kResolution = 1200;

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

// One piece of content placed on a page: a node, or body rows [first, last) of a table.
struct Placed {
    Node* node;
    QPointF at;
    std::size_t first = 0;
    std::size_t last = 0;
};

} // namespace

Document::Document(DocumentInfo info)
    : info_(std::move(info)), writer_(makeWriter(buffer_)), canvas_(writer_.get()) {
    writer_->setTitle(info_.title);
    writer_->setCreator(info_.creator);
    canvas_.setPainter(&painter_);
}

Document::~Document() {
    if (painter_.isActive())
        painter_.end();
}

void Document::startPage(const PageSetup& setup) {
    writer_->setPageLayout(pageLayout(setup));
    const QSizeF size = pagePoints(setup);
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
    painter_.setTransform(QTransform::fromTranslate(0, shift * canvas_.unit()));
}

void Document::flow(const PageSetup& setup, NodePtr header, Footer footer,
                    std::vector<NodePtr> content) {
    const QSizeF page = pagePoints(setup);
    const Insets& m = setup.margins;
    const double width = page.width() - m.left - m.right;

    // Pass 1: measure the header and a footer (its height does not depend on the numbers), then
    // cut the content into pages.
    const double headerH = header->layout(canvas_, width, kInf).height();
    const double footerH = footer(1, 1)->layout(canvas_, width, kInf).height();
    const double top = m.top + headerH;
    const double bottom = page.height() - m.bottom - footerH;

    std::vector<std::vector<Placed>> pages(1);
    double y = top;
    auto newPage = [&] {
        pages.emplace_back();
        y = top;
    };
    for (const NodePtr& node : content) {
        const QSizeF size = node->layout(canvas_, width, kInf);
        auto* table = dynamic_cast<Table*>(node.get());
        if (table && !table->bodyHeights().empty()) {
            const std::vector<double>& rows = table->bodyHeights();
            std::size_t next = 0;
            while (next < rows.size()) {
                // The rows that fit under the heading on this page.
                double h = table->headingHeight();
                std::size_t last = next;
                while (last < rows.size() && y + h + rows[last] <= bottom + 1e-6)
                    h += rows[last++];
                if (last == next) {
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
        if (y + size.height() > bottom + 1e-6 && y > top) {
            newPage();
            if (node->collapsible())
                continue;
        }
        pages.back().push_back({node.get(), {m.left, y}});
        y += size.height();
    }

    // Pass 2: paint, now that the page count is known.
    const int count = static_cast<int>(pages.size());
    for (int i = 0; i < count; ++i) {
        startPage(setup);
        header->paint(canvas_, {m.left, m.top});
        for (const Placed& placed : pages[static_cast<std::size_t>(i)]) {
            if (auto* table = dynamic_cast<Table*>(placed.node))
                table->paintRows(canvas_, placed.at, placed.first, placed.last);
            else
                placed.node->paint(canvas_, placed.at);
        }
        NodePtr foot = footer(i + 1, count);
        foot->layout(canvas_, width, kInf);
        foot->paint(canvas_, {m.left, bottom});
    }
}

void Document::single(const PageSetup& setup, NodePtr content) {
    const QSizeF page = pagePoints(setup);
    const Insets& m = setup.margins;
    content->layout(canvas_, page.width() - m.left - m.right, page.height() - m.top - m.bottom);
    startPage(setup);
    content->paint(canvas_, {m.left, m.top});
}

QByteArray Document::finish() {
    if (!started_)
        throw ReportError("the document has no page");
    if (!painter_.end())
        throw ReportError("the PDF writer could not finish the document");
    writer_.reset();
    buffer_.close();
    return completePdf(buffer_.data(), info_, Clock::now(), pageSizes_);
}

} // namespace korvane::pdf
