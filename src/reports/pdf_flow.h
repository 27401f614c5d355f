#pragma once

#include "reports/pdf_info.h"
#include "reports/pdf_layout.h"

#include <QBuffer>
#include <QByteArray>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <functional>
#include <memory>
#include <vector>

// Pages for the layout nodes: content that flows over as many pages as it needs with a header
// and a footer on every page, or one page laid out whole, written with QPdfWriter.

namespace korvane::pdf {

// Page geometry in points.
struct PageSetup {
    QPageSize size = QPageSize(QPageSize::A4);
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    Insets margins;
};

// Builds a PDF in memory: sections of pages, then the finished bytes.
class Document {
public:
    explicit Document(DocumentInfo info);
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // The footer of a page, given its number from 1 and the page count.
    using Footer = std::function<NodePtr(int page, int pageCount)>;

    // Content that flows over as many pages as it needs. Every page gets `header` at the top
    // and the footer at the foot; the content runs between them, top-aligned and at full width.
    // Tables break between rows and repeat their heading rows; other nodes move whole to the
    // next page when they don't fit, and gaps at the top of a page are dropped.
    void flow(const PageSetup& setup, NodePtr header, Footer footer, std::vector<NodePtr> content);
    // One page whose content is laid out in the page's full content box (flex children of a
    // column there take the remaining height). What does not fit is cut off.
    void single(const PageSetup& setup, NodePtr content);

    // The finished PDF.
    QByteArray finish();

private:
    void startPage(const PageSetup& setup);

    DocumentInfo info_;
    QBuffer buffer_;
    std::unique_ptr<QPdfWriter> writer_;
    QPainter painter_;
    Canvas canvas_;
    bool started_ = false;
    std::vector<QSizeF> pageSizes_; // in points, as laid out
};

} // namespace korvane::pdf
