#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QTextLayout>
#include <deque>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

// A small layout kit for the PDF reports on QPainter: boxes that lay themselves out in PDF
// points (1/72 inch) and then paint, rows and columns with flexible children, padding, rules,
// text and tables with proportional columns. pdf_flow.h puts them on pages.
//
// Layout is a separate pass from painting: every node is measured first, the pages are cut,
// and only then is anything painted, so that the footer of the first page already knows how
// many pages there are.

namespace korvane::pdf {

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

} // namespace korvane::pdf
