#pragma once

#include "data/date_time.h"
#include "reports/report_data.h"
#include "reports/report_fonts.h"
#include "reports/report_jobs.h" // ReportError

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPointF>
#include <QSizeF>
#include <QTextLayout>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// A small layout kit for the PDF reports on QPdfWriter and QPainter: boxes that lay themselves
// out in PDF points (1/72 inch) and then paint, rows and columns with flexible children,
// padding, rules, text, tables with proportional columns, and page flow with a header and a
// footer on every page. Then the report pieces built from it (`Pdf`): text styles by weight,
// table cells, heading cells, notes, the header block, the footer and the signature block.
//
// Layout is a separate pass from painting: every node is measured first, the pages are cut,
// and only then is anything painted, so that the footer of the first page already knows how
// many pages there are.

namespace korvane {

namespace pdf {

inline constexpr double kInf = std::numeric_limits<double>::infinity();

// Painting and measuring on one PDF device. Layout works in points; the device works in its
// own units (QPdfWriter's resolution), and text is set at its true size on the device, so
// advances and line heights come from the font at full resolution.
class Canvas {
public:
    explicit Canvas(QPaintDevice* device);

    double unit() const { return k_; } // device units per point
    QPaintDevice* device() const { return device_; }
    QPainter* painter() const { return painter_; }
    void setPainter(QPainter* painter) { painter_ = painter; }

    // Font metrics in points.
    double advance(const QFont& font, const QString& text) const;
    double ascent(const QFont& font) const;
    double descent(const QFont& font) const;

    QPointF toDevice(QPointF point) const { return point * k_; }
    QRectF toDevice(const QRectF& rect) const;

private:
    const QFontMetricsF& metrics(const QFont& font) const;

    QPaintDevice* device_;
    QPainter* painter_ = nullptr;
    double k_;
    mutable std::deque<std::pair<QFont, QFontMetricsF>> metrics_;
};

// A text style: font (with its size), colour and extra space between wrapped lines.
struct TextStyle {
    QFont font;
    QColor color;
    double lineSpacing = 0;
};

// Anything that can be laid out and painted. layout() gets the room there is (width always
// finite, height infinite unless a page gives a limit) and sets size(); paint() draws at the
// top-left point given, using the last layout.
class Node {
public:
    virtual ~Node() = default;
    virtual QSizeF layout(const Canvas& canvas, double maxWidth, double maxHeight) = 0;
    virtual void paint(Canvas& canvas, QPointF at) const = 0;
    // How much of the free height of a column (or width of a row) this node takes: 0 for a
    // node of its own size.
    virtual int flex() const { return 0; }
    // Whether page flow may drop this node at the top of a page (an empty gap).
    virtual bool collapsible() const { return false; }
    QSizeF size() const { return size_; }

protected:
    QSizeF size_;
};
using NodePtr = std::shared_ptr<Node>;

enum class Align { start, center, end, stretch };

// One run of text in one style.
struct Span {
    QString text;
    TextStyle style;
};

// Text of one or more runs. On one line when it fits and has no line feed; otherwise wrapped
// at word boundaries to the width given, line feeds breaking the line. Lines are as high as the
// largest font's ascent plus descent, plus the style's line spacing between lines.
class Text : public Node {
public:
    explicit Text(std::vector<Span> spans) : spans_(std::move(spans)) {}
    QSizeF layout(const Canvas& canvas, double maxWidth, double maxHeight) override;
    void paint(Canvas& canvas, QPointF at) const override;

private:
    std::vector<Span> spans_;
    // The one-line form: each span's advance, and the line's ascent.
    std::vector<double> advances_;
    double ascent_ = 0;
    // The wrapped form.
    std::shared_ptr<QTextLayout> wrapped_;
    double spacing_ = 0;
};

// Fixed empty space.
class Gap : public Node {
public:
    Gap(double width, double height) : w_(width), h_(height) {}
    QSizeF layout(const Canvas&, double, double) override { return size_ = {w_, h_}; }
    void paint(Canvas&, QPointF) const override {}
    bool collapsible() const override { return true; }

private:
    double w_, h_;
};

// All the free space of the row or column around it, shared by flex factor.
class Spacer : public Node {
public:
    explicit Spacer(int flex = 1) : flex_(flex) {}
    QSizeF layout(const Canvas&, double, double) override { return size_ = {0, 0}; }
    void paint(Canvas&, QPointF) const override {}
    int flex() const override { return flex_; }

private:
    int flex_;
};

// A filled bar across the full width: a rule of the given thickness.
class Rule : public Node {
public:
    Rule(double thickness, QColor color) : thickness_(thickness), color_(color) {}
    QSizeF layout(const Canvas&, double maxWidth, double) override;
    void paint(Canvas& canvas, QPointF at) const override;

private:
    double thickness_;
    QColor color_;
};

// A child given the width (in a row) or height (in a column) that its flex share allots.
class Expanded : public Node {
public:
    Expanded(NodePtr child, int flex = 1) : child_(std::move(child)), flex_(flex) {}
    QSizeF layout(const Canvas& canvas, double maxWidth, double maxHeight) override;
    void paint(Canvas& canvas, QPointF at) const override { child_->paint(canvas, at); }
    int flex() const override { return flex_; }

private:
    NodePtr child_;
    int flex_;
};

struct Insets {
    double left = 0, top = 0, right = 0, bottom = 0;
    static Insets all(double v) { return {v, v, v, v}; }
    static Insets symmetric(double h, double v) { return {h, v, h, v}; }
};

// A box around one child: padding, an optional fill, an optional border on all sides, rounded
// corners, and the child's horizontal and vertical alignment inside the box. A box with
// `fillWidth` takes all the width it is given (a table cell); otherwise it wraps its child.
struct BoxStyle {
    Insets padding;
    QColor background = Qt::transparent;
    QColor border = Qt::transparent;
    double borderWidth = 0;
    double radius = 0;
    Align horizontal = Align::start;
    Align vertical = Align::start;
    bool fillWidth = false;
};

class Box : public Node {
public:
    Box(NodePtr child, BoxStyle style) : child_(std::move(child)), style_(std::move(style)) {}
    QSizeF layout(const Canvas& canvas, double maxWidth, double maxHeight) override;
    void paint(Canvas& canvas, QPointF at) const override;
    // Paints as if the box were `height` high (a table cell in a taller row).
    void paintAs(Canvas& canvas, QPointF at, double height) const;

private:
    NodePtr child_;
    BoxStyle style_;
};

// Children top to bottom. Flex children share the height left over when the column has a
// height limit. `cross` places children of their own width: start, center, end; stretch gives
// every child the full width.
class Column : public Node {
public:
    Column(std::vector<NodePtr> children, Align cross = Align::start)
        : children_(std::move(children)), cross_(cross) {}
    QSizeF layout(const Canvas& canvas, double maxWidth, double maxHeight) override;
    void paint(Canvas& canvas, QPointF at) const override;

private:
    std::vector<NodePtr> children_;
    Align cross_;
    std::vector<QPointF> offsets_;
};

// Children left to right. Flex children (Expanded, Spacer) share the width that the others
// leave; a row with one takes all the width it is given. `cross` aligns the children vertically.
class Row : public Node {
public:
    Row(std::vector<NodePtr> children, Align cross = Align::start)
        : children_(std::move(children)), cross_(cross) {}
    QSizeF layout(const Canvas& canvas, double maxWidth, double maxHeight) override;
    void paint(Canvas& canvas, QPointF at) const override;

private:
    std::vector<NodePtr> children_;
    Align cross_;
    std::vector<QPointF> offsets_;
};

// A horizontal line along one edge of a table row, inside the row.
struct EdgeRule {
    QColor color = Qt::transparent;
    double width = 0;
};

struct TableRow {
    std::vector<std::shared_ptr<Box>> cells; // one per column
    QColor background = Qt::transparent;
    EdgeRule top;
    EdgeRule bottom;
};

// A table without grid lines: columns whose widths are in fixed proportions of the full width,
// rows with their own background and edge rules, cells aligned to the top of their row. The
// heading rows are repeated at the top of every page that the table reaches.
class Table : public Node {
public:
    Table(std::vector<double> proportions, std::vector<TableRow> heading,
          std::vector<TableRow> body);
    QSizeF layout(const Canvas& canvas, double maxWidth, double maxHeight) override;
    void paint(Canvas& canvas, QPointF at) const override {
        paintRows(canvas, at, 0, body_.size());
    }

    double headingHeight() const;
    const std::vector<double>& bodyHeights() const { return bodyHeights_; }
    // The heading, then body rows [first, last).
    void paintRows(Canvas& canvas, QPointF at, std::size_t first, std::size_t last) const;

private:
    void paintRow(Canvas& canvas, const TableRow& row, QPointF at, double height) const;
    double layoutRow(const Canvas& canvas, TableRow& row);

    std::vector<double> proportions_;
    std::vector<TableRow> heading_;
    std::vector<TableRow> body_;
    std::vector<double> widths_;
    std::vector<double> headingHeights_;
    std::vector<double> bodyHeights_;
};

// Page geometry in points.
struct PageSetup {
    QPageSize size = QPageSize(QPageSize::A4);
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    Insets margins;
};

// The document fields of a PDF.
struct DocumentInfo {
    QString title;
    QString author;
    QString creator;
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

// The colours of the reports.
namespace colors {
inline const QColor navy{0x15, 0x23, 0x3B};      // text, table heading, quantity panel
inline const QColor muted{0x5E, 0x68, 0x78};     // labels, notes, footer
inline const QColor gold{0xC9, 0x97, 0x3A};      // the header rule, carried-forward marks
inline const QColor goldLight{0xE0, 0xB0, 0x4A}; // the quantity panel's caption
inline const QColor line{0xC9, 0xCD, 0xD4};      // row rules, panel border, blank lines
inline const QColor zebra{0xF4, 0xF2, 0xEC};     // every second table row
inline const QColor soft{0xE9, 0xED, 0xF3};      // totals rows
inline const QColor headSub{0xC8, 0xD0, 0xDC};   // unit lines of table headings
inline const QColor green{0x1E, 0x7B, 0x45};     // more than the document says
inline const QColor red{0xB3, 0x26, 0x1E};       // less than the document says
inline const QColor white{0xFF, 0xFF, 0xFF};
} // namespace colors

} // namespace pdf

// The styled pieces that both reports are made of, for one document.
class Pdf {
public:
    explicit Pdf(const ReportFonts& fonts) : fonts_(fonts) {}

    // Sans text; the cut follows the weight: below 500 Regular, 500–599 Medium, 600–699
    // SemiBold, 700 and above Bold.
    pdf::TextStyle sans(double size, QColor color = pdf::colors::navy, int weight = 400) const;
    // Monospaced figures: IBM Plex Mono SemiBold when bold, else Medium.
    pdf::TextStyle mono(double size, bool bold = false, QColor color = pdf::colors::navy) const;

    static pdf::NodePtr text(const std::string& text, const pdf::TextStyle& style);
    static pdf::NodePtr text(std::vector<pdf::Span> spans);

    // A table cell: the text aligned right (or left), vertically centred, padded.
    std::shared_ptr<pdf::Box> cell(const std::string& text, bool right = true) const;
    std::shared_ptr<pdf::Box> cell(const std::string& text, bool right, const pdf::TextStyle& style,
                                   double vPad = 5, double hPad = 5) const;
    // A table heading cell: the label, and under it the unit when there is one.
    std::shared_ptr<pdf::Box> headCell(const std::string& label, const std::string& unit,
                                       bool right) const;
    // A paragraph of small print; line feeds break the line.
    pdf::NodePtr note(const std::string& text, QColor color = pdf::colors::muted) const;
    // The block at the top of a report: company and site at the left, title, subtitle and the
    // (label, value) pairs at the right, then the gold rule.
    pdf::NodePtr header(const ReportHeader& header, const std::string& title,
                        const std::string& subtitle,
                        const std::vector<std::pair<std::string, std::string>>& pairs) const;
    // "Generated by Korvane Pro  ·  <date time>" and "Page N of M".
    pdf::NodePtr footer(int page, int pageCount, const DateTime& generatedAt) const;
    // One column per label, each a line to sign on with the label under it.
    pdf::NodePtr signatures(const std::vector<std::string>& labels) const;

    const ReportFonts& fonts() const { return fonts_; }

private:
    const ReportFonts& fonts_;
};

// A UTF-8 std::string as QString.
QString qs(const std::string& text);

} // namespace korvane
