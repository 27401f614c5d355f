#pragma once

#include "data/models.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

class ReadingListView;

// A tank's readings as the history lists them: a help line, then the readings newest first with
// a heading before each new day. One model row per line, painted by ReadingTileDelegate, so a
// tank of ten years of twice-daily dips (some 7,300 readings) costs a list of plain records, not
// thousands of widgets.
class ReadingListModel : public QAbstractListModel {
public:
    enum class Kind : std::uint8_t { help, day, reading };

    // What one tile shows, copied from the store so that the list never points into it.
    struct Item {
        Reading reading;
        QString pill; // "RECEIPT · BEFORE", "TRANSFER · AFTER", …, or empty
    };

    explicit ReadingListModel(QObject* parent = nullptr);

    // Puts in the tank's readings (newest first) and the help line. When the rows stand as they
    // were (the same readings in the same order under the same days) only their figures are
    // renewed, so the view keeps its layout, scroll position and current row; otherwise the
    // model is reset. Returns whether it was reset.
    bool setContent(const Tank& tank, std::vector<Item> items, const QString& help);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    Kind kind(int row) const { return rows_[static_cast<std::size_t>(row)].kind; }
    // The heading of a day row, the help line of the help row.
    const QString& text(int row) const { return rows_[static_cast<std::size_t>(row)].text; }
    // The reading of a reading row, else nullptr.
    const Item* item(int row) const;
    // The row of the reading with this id, or -1.
    int rowOf(const std::string& readingId) const;
    // The mass of a reading row as evaluated from its stored figures (worked out when first
    // painted and kept until the content changes), or nothing.
    std::optional<double> mass(int row) const;
    const Tank& tank() const { return tank_; }
    // The height of a reading row's tile in a list `width` wide (ReadingTileDelegate::tileHeight),
    // worked out once per reading and width: the view asks for every row at every layout.
    int tileHeight(int row, int width) const;

private:
    struct Row {
        Kind kind;
        int item; // index into items_ for a reading row, else -1
        QString text;
    };
    static std::vector<Row> rowsFor(const std::vector<Item>& items, const QString& help);

    Tank tank_;
    std::vector<Item> items_;
    std::vector<Row> rows_;
    // Per item: not yet evaluated, or the evaluated mass (which may be absent).
    mutable std::vector<std::optional<std::optional<double>>> masses_;
    // Per item: the width its tile height was worked out for (-1: not yet), and that height.
    struct Height {
        int width = -1;
        int height = 0;
    };
    mutable std::vector<Height> heights_;
};

// Paints the rows of a ReadingListModel: the help line, the day headings (small capitals) and
// the reading tiles (a card with the time, its pills, dip · temperature · density, the mass and a
// chevron). Everything is drawn from the palette at paint time, so both brightnesses show
// without a rebuild.
class ReadingTileDelegate : public QStyledItemDelegate {
public:
    static constexpr int kTileHeight = 74; // with its pills on one line
    static constexpr int kTileGap = 8;
    static constexpr int kDayHeight = 36;

    explicit ReadingTileDelegate(ReadingListView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The second line of a tile: "1,234 mm · 31.50 °C · 851.2".
    static QString figuresLine(const Reading& reading);
    // The pills of a tile, left to right: its receipt pill, its EDITED pill ("EDITED ×3 · …" for a
    // reading corrected more than once) and, for a deleted reading, its DELETED pill.
    static QStringList pills(const ReadingListModel::Item& item);
    // The height of a reading's tile in a list `width` wide: taller when its pills wrap.
    static int tileHeight(const ReadingListModel::Item& item, int width);

private:
    ReadingListView* view_;
};

// The list of a tank's readings: Up and Down, Page Up and Page Down move between readings (the
// help line and the day headings are passed over), Enter, Return or Space and a click open the
// current reading.
class ReadingListView : public QListView {
public:
    explicit ReadingListView(QWidget* parent = nullptr);

    void setOnOpen(std::function<void(const std::string& readingId)> onOpen) {
        onOpen_ = std::move(onOpen);
    }
    ReadingListModel* readingModel() const { return model_; }

    // The first reading row whose tile shows at the top of the list, and where its top is.
    struct Anchor {
        std::string readingId;
        int top = 0;
    };
    std::optional<Anchor> anchor() const;
    // The row under a mouse button held down, or -1: its tile darkens as a pressed card does.
    int pressedRow() const { return pressedRow_; }
    // Scrolls so that the anchor's reading is where it was, when it is still in the list.
    void restore(const Anchor& anchor);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setPressedRow(int row);

    void open(const QModelIndex& index);

    ReadingListModel* model_;
    std::function<void(const std::string&)> onOpen_;
    int pressedRow_ = -1;
};

} // namespace korvane
