#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QScrollArea>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

class AppStore;
class KvButton;
class KvCard;
class KvLabel;
class ReceiptTiles;
class SectionLabel;
class StoreNotifier;

// The tiles of the receipts list, one row per receipt of the active site in the store's order.
// A reload reads only the order and what decides a tile's height; a tile's texts are read from the
// store the first time the tile is asked for, which is when it comes into sight.
class ReceiptTiles : public QAbstractListModel {
public:
    enum Role {
        IdRole = Qt::UserRole + 1, // the receipt's id (std::string in a QString)
        InwardRole,                // a receipt (true) or a transfer (false)
        PillRole,                  // "IN" or "OUT"
        LineRole,                  // form number, party and reference; "" when all are empty
        QuantityRole,              // the quantity moved in MT, or "—"
    };

    struct Tile {
        bool inward = true;
        QString title;
        QString line;
        QString quantity;
    };

    static constexpr int kHeight = 64;      // a tile with its second line
    static constexpr int kShortHeight = 50; // one without

    explicit ReceiptTiles(const AppStore& store, QObject* parent = nullptr);

    void reload();
    // The tile of `row`, read now if it was not yet.
    const Tile& tile(int row) const;
    // How many tiles were read from the store since the last reload.
    int tilesRead() const { return tilesRead_; }
    // The height of all tiles together.
    int totalHeight() const { return totalHeight_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    struct Row {
        std::string id;
        bool line;
    };

    const AppStore& store_;
    std::vector<Row> rows_;
    mutable std::vector<std::optional<Tile>> read_;
    mutable int tilesRead_ = 0;
    int totalHeight_ = 0;
};

// The receipts list as a view over a model whose tiles are painted, not made of widgets: a site
// gathers thousands of receipts over the years, and only the tiles in sight are read from the
// store and drawn. The view is as tall as all its tiles and lets the page around it scroll, so
// the list reads as part of the page. Tab stops on the list once; the arrows move from tile to
// tile (the page scrolls to follow), and Enter, Space or a click opens the current one.
class ReceiptTileView : public QListView {
public:
    explicit ReceiptTileView(QWidget* parent = nullptr);

    // Runs with the receipt id of a tile that is clicked or opened from the keyboard.
    void setOnOpen(std::function<void(const std::string&)> onOpen) { onOpen_ = std::move(onOpen); }
    // Sets its height to that of all its tiles; after every change of the model.
    void fitToTiles();
    // The row pressed with the mouse and not yet released, or -1.
    int pressedRow() const { return pressedRow_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void open(const QModelIndex& index);
    // The scroll area of the page that scrolls this view, or nullptr.
    QScrollArea* pageScroll() const;

    std::function<void(const std::string&)> onOpen_;
    int height_ = 0;
    int pressedRow_ = -1;
};

// The receipts and transfers of the active site, newest first by their After reading, each a
// tile that opens its detail, and the start of a new one. Part of the reports page, which
// refreshes it, and so reads the store only once that page is shown.
class ReceiptList : public QWidget {
public:
    explicit ReceiptList(StoreNotifier& notifier, QWidget* parent = nullptr);

    // Reads the store afresh. Empty until the first call.
    void refresh();

    ReceiptTileView* view() const { return view_; }
    ReceiptTiles* tiles() const { return tiles_; }
    KvButton* newButton() const { return new_; }

private:
    void openNew();
    void openReceipt(const std::string& receiptId);

    StoreNotifier& notifier_;
    SectionLabel* title_;
    KvButton* new_;
    KvCard* card_;
    ReceiptTileView* view_;
    ReceiptTiles* tiles_;
    KvLabel* empty_;
};

} // namespace korvane
