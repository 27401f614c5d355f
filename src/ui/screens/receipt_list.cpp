#include "ui/screens/receipt_list.h"

#include "data/format.h"
#include "data/store.h"
#include "ui/screens/new_receipt_screen.h"
#include "ui/screens/receipt_detail_screen.h"
#include "ui/shell/page_stack.h"
#include "ui/shell/store_notifier.h"
#include "ui/text.h"
#include "ui/theme.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/cards.h"
#include "ui/widgets/labels.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>

namespace korvane {

namespace {

constexpr int kLeftPad = 16;
constexpr int kRightPad = 10;
constexpr int kPillGap = 12;
constexpr int kChevronSize = 20;

QString secondLine(const Receipt& receipt) {
    QStringList parts;
    for (const std::string* part : {&receipt.formNo, &receipt.supplier, &receipt.reference}) {
        if (!part->empty())
            parts << qs(*part);
    }
    return parts.join(QStringLiteral(" \u00B7 "));
}

bool hasSecondLine(const Receipt& receipt) {
    return !receipt.formNo.empty() || !receipt.supplier.empty() || !receipt.reference.empty();
}

// Paints one tile: the IN/OUT tag, the title over the second line, the quantity and a chevron,
// a divider above every tile but the first, and the wash of a pressed or focused tile.
class TileDelegate : public QStyledItemDelegate {
public:
    explicit TileDelegate(ReceiptTileView* view) : QStyledItemDelegate(view), view_(view) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        return index.data(Qt::SizeHintRole).toSize();
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const KvPalette& p = kv();
        const QRect box = option.rect;
        painter->save();
        const bool pressed = view_->pressedRow() == index.row();
        const bool focused =
            (option.state & QStyle::State_HasFocus) && view_->hasFocus() && !pressed;
        if (pressed || focused) {
            QColor wash = p.ink;
            wash.setAlpha(pressed ? 18 : 10);
            painter->fillRect(box, wash);
        }
        if (index.row() > 0)
            painter->fillRect(QRect(box.left(), box.top(), box.width(), 1), p.divider);

        // The tags sit in a column as wide as the wider one, so the titles line up.
        const int pillColumn = Pill::sizeFor(QStringLiteral("OUT")).width();
        const QString pill = index.data(ReceiptTiles::PillRole).toString();
        const QSize pillSize = Pill::sizeFor(pill);
        const QRect pillBox(QPoint(box.left() + kLeftPad, box.center().y() - pillSize.height() / 2),
                            pillSize);
        Pill::paint(*painter, pillBox, pill, false, index.data(ReceiptTiles::InwardRole).toBool());

        // From the right: the chevron, the quantity, then the texts take what is left.
        const QRect chevron(box.right() - kRightPad - kChevronSize + 1,
                            box.center().y() - kChevronSize / 2, kChevronSize, kChevronSize);
        painter->setFont(iconFont(kChevronSize));
        painter->setPen(p.muted);
        painter->drawText(chevron, Qt::AlignCenter, QStringLiteral("chevron_right"));

        const QFont quantityFont = monoFont(15);
        const QString quantity = index.data(ReceiptTiles::QuantityRole).toString();
        const int quantityWidth = QFontMetrics(quantityFont).horizontalAdvance(quantity);
        const QRect quantityBox(chevron.left() - 8 - quantityWidth, box.top(), quantityWidth,
                                box.height());
        painter->setFont(quantityFont);
        painter->setPen(p.ink);
        painter->drawText(quantityBox, Qt::AlignRight | Qt::AlignVCenter, quantity);

        const int textLeft = box.left() + kLeftPad + pillColumn + kPillGap;
        const int textWidth = std::max(0, quantityBox.left() - 12 - textLeft);
        const QFont titleFont = sansFont(15, 600);
        const QFont lineFont = sansFont(12);
        const QFontMetrics titleMetrics(titleFont);
        const QFontMetrics lineMetrics(lineFont);
        const QString line = index.data(ReceiptTiles::LineRole).toString();
        const int blockHeight =
            titleMetrics.height() + (line.isEmpty() ? 0 : 2 + lineMetrics.height());
        int y = box.top() + (box.height() - blockHeight) / 2;
        painter->setFont(titleFont);
        painter->setPen(p.ink);
        painter->drawText(QRect(textLeft, y, textWidth, titleMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          titleMetrics.elidedText(index.data(Qt::DisplayRole).toString(),
                                                  Qt::ElideRight, textWidth));
        if (!line.isEmpty()) {
            y += titleMetrics.height() + 2;
            painter->setFont(lineFont);
            painter->setPen(p.muted);
            painter->drawText(QRect(textLeft, y, textWidth, lineMetrics.height()),
                              Qt::AlignLeft | Qt::AlignVCenter,
                              lineMetrics.elidedText(line, Qt::ElideRight, textWidth));
        }
        painter->restore();
    }

private:
    ReceiptTileView* view_;
};

} // namespace

ReceiptTiles::ReceiptTiles(const AppStore& store, QObject* parent)
    : QAbstractListModel(parent), store_(store) {}

void ReceiptTiles::reload() {
    beginResetModel();
    rows_.clear();
    totalHeight_ = 0;
    for (const Receipt* receipt : store_.activeReceipts()) {
        const bool line = hasSecondLine(*receipt);
        rows_.push_back({receipt->id, line});
        totalHeight_ += line ? kHeight : kShortHeight;
    }
    read_.assign(rows_.size(), std::nullopt);
    tilesRead_ = 0;
    endResetModel();
}

const ReceiptTiles::Tile& ReceiptTiles::tile(int row) const {
    std::optional<Tile>& slot = read_[static_cast<std::size_t>(row)];
    if (slot)
        return *slot;
    Tile tile;
    if (const Receipt* receipt = store_.receiptById(rows_[static_cast<std::size_t>(row)].id)) {
        const std::optional<ReceiptResult> result = store_.receiptResult(*receipt);
        const Tank* tank = store_.tankById(receipt->tankId);
        tile.inward = receipt->kind == ReceiptKind::receipt;
        tile.title = qs(fmtDate(result ? result->after.at : receipt->createdAt)) +
                     QStringLiteral(" \u00B7 ") + (tank ? qs(tank->name) : noValue());
        tile.line = secondLine(*receipt);
        tile.quantity = result && !result->directionMismatch() ? qs(fmtNum(result->quantityMt(), 3))
                                                               : noValue();
    } else {
        // Gone since the last reload; the next one drops it.
        tile.title = noValue();
        tile.quantity = noValue();
    }
    ++tilesRead_;
    slot = std::move(tile);
    return *slot;
}

int ReceiptTiles::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant ReceiptTiles::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::SizeHintRole:
        // From what the reload read: laying out every tile reads no tile.
        return QSize(0, row.line ? kHeight : kShortHeight);
    case IdRole:
        return QString::fromStdString(row.id);
    case Qt::DisplayRole:
        return tile(index.row()).title;
    case InwardRole:
        return tile(index.row()).inward;
    case PillRole:
        return tile(index.row()).inward ? QStringLiteral("IN") : QStringLiteral("OUT");
    case LineRole:
        return tile(index.row()).line;
    case QuantityRole:
        return tile(index.row()).quantity;
    case Qt::AccessibleTextRole: {
        const Tile& t = tile(index.row());
        QString text = (t.inward ? QStringLiteral("IN ") : QStringLiteral("OUT ")) + t.title;
        if (!t.line.isEmpty())
            text += QStringLiteral(", ") + t.line;
        return text + QStringLiteral(", ") + t.quantity;
    }
    default:
        return {};
    }
}

ReceiptTileView::ReceiptTileView(QWidget* parent) : QListView(parent) {
    setObjectName(QStringLiteral("receiptView"));
    setAccessibleName(QStringLiteral("Receipts and transfers"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(false);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // The card under it shows through, its border and rounded corners with it.
    setProperty("kvRole", QStringLiteral("tiles"));
    setItemDelegate(new TileDelegate(this));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ReceiptTileView::fitToTiles() {
    const auto* tiles = dynamic_cast<const ReceiptTiles*>(model());
    height_ = tiles ? tiles->totalHeight() : 0;
    setFixedHeight(height_);
    updateGeometry();
}

QSize ReceiptTileView::sizeHint() const {
    return {QListView::sizeHint().width(), height_};
}

QSize ReceiptTileView::minimumSizeHint() const {
    return {0, height_};
}

void ReceiptTileView::open(const QModelIndex& index) {
    if (!index.isValid() || !onOpen_)
        return;
    // Opening may change the store, which reloads the model: the id is taken first.
    const std::string id = index.data(ReceiptTiles::IdRole).toString().toStdString();
    const std::function<void(const std::string&)> action = onOpen_;
    action(id);
}

void ReceiptTileView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        open(currentIndex());
        return;
    default:
        QListView::keyPressEvent(event);
    }
}

void ReceiptTileView::mousePressEvent(QMouseEvent* event) {
    QListView::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) {
        pressedRow_ = indexAt(event->position().toPoint()).row();
        viewport()->update();
    }
}

void ReceiptTileView::mouseReleaseEvent(QMouseEvent* event) {
    QListView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || pressedRow_ < 0)
        return;
    const int pressed = pressedRow_;
    pressedRow_ = -1;
    viewport()->update();
    const QModelIndex released = indexAt(event->position().toPoint());
    if (released.row() == pressed)
        open(released);
}

QScrollArea* ReceiptTileView::pageScroll() const {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(w))
            return scroll;
    }
    return nullptr;
}

QModelIndex ReceiptTileView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    // A page is what the page shows of the list, not the whole list (all of it is this view).
    QScrollArea* scroll = pageScroll();
    if (!scroll || (action != MovePageUp && action != MovePageDown) || !currentIndex().isValid())
        return QListView::moveCursor(action, modifiers);
    const QRect tile = visualRect(currentIndex());
    const int step = std::max(tile.height(), scroll->viewport()->height() - tile.height());
    const int y = std::clamp(tile.center().y() + (action == MovePageDown ? step : -step), 0,
                             viewport()->height() - 1);
    const QModelIndex target = indexAt(QPoint(tile.center().x(), y));
    return target.isValid() ? target : currentIndex();
}

void ReceiptTileView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QListView::currentChanged(current, previous);
    QScrollArea* scroll = pageScroll();
    if (!current.isValid() || !scroll)
        return;
    // The view does not scroll itself: the page does, to show the tile the keys moved to.
    const QRect tile = visualRect(current);
    const QPoint centre = viewport()->mapTo(scroll->widget(), tile.center());
    scroll->ensureVisible(centre.x(), centre.y(), 0, tile.height() / 2 + 8);
}

void ReceiptTileView::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    // The view would lay its tiles out again from the event loop, after the frame that shows
    // it; laid out now, that frame has them.
    if (event->size().width() != event->oldSize().width())
        doItemsLayout();
}

void ReceiptTileView::wheelEvent(QWheelEvent* event) {
    // The page scrolls, not this view (which shows all its tiles).
    event->ignore();
}

ReceiptList::ReceiptList(StoreNotifier& notifier, QWidget* parent)
    : QWidget(parent), notifier_(notifier), title_(new SectionLabel({})),
      new_(new KvButton(KvButton::Kind::Primary, QStringLiteral("New"))), card_(new KvCard(0)),
      view_(new ReceiptTileView), tiles_(new ReceiptTiles(notifier.store(), this)),
      empty_(new KvLabel({}, &KvPalette::muted)) {
    setObjectName(QStringLiteral("receiptList"));
    title_->setObjectName(QStringLiteral("receiptSection"));
    title_->setElide(true);
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    new_->setObjectName(QStringLiteral("newReceiptButton"));
    new_->setLeadingIcon(QStringLiteral("add"));
    new_->setAutoDefault(false);
    new_->setCompact();
    connect(new_, &QPushButton::clicked, this, [this] { openNew(); });

    auto* head = new QHBoxLayout;
    head->setContentsMargins(0, 0, 0, 0);
    head->setSpacing(12);
    head->addWidget(title_, 1, Qt::AlignVCenter);
    head->addWidget(new_, 0, Qt::AlignVCenter);

    card_->setObjectName(QStringLiteral("receiptCard"));
    card_->content()->setSpacing(0);
    view_->setModel(tiles_);
    view_->setOnOpen([this](const std::string& id) { openReceipt(id); });
    card_->addWidget(view_);
    empty_->setObjectName(QStringLiteral("receiptEmptyText"));
    empty_->setFont(sansFont(13));
    empty_->setWordWrap(true);
    empty_->setContentsMargins(16, 16, 16, 16);
    card_->addWidget(empty_);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addLayout(head);
    column->addWidget(card_);
}

void ReceiptList::refresh() {
    const AppStore& store = notifier_.store();
    const Plant* plant = store.activePlant();
    title_->setText((QStringLiteral("Receipts & transfers \u00B7 ") +
                     (plant ? qs(plant->receiptTitle) : qs(kDefaultReceiptTitle)))
                        .toUpper());
    bool charted = false;
    for (const Tank* tank : store.activeTanks())
        charted = charted || tank->chart.has_value();
    new_->setEnabled(charted);

    tiles_->reload();
    view_->fitToTiles();
    // Laid out now rather than from the event loop, so that the next frame shows the tiles.
    view_->doItemsLayout();
    const bool any = tiles_->rowCount() > 0;
    if (!charted)
        empty_->setText(QStringLiteral("Add a tank with its calibration chart first."));
    else
        empty_->setText(QStringLiteral("Nothing yet. Choose New to enter the Before and After dips "
                                       "of oil received into a tank or transferred out of it."));
    // Without a charted tank the first hint is what to do, whatever was recorded before.
    view_->setVisible(charted && any);
    empty_->setVisible(!charted || !any);
}

void ReceiptList::openNew() {
    openPage(this, new NewReceiptScreen(notifier_));
}

void ReceiptList::openReceipt(const std::string& receiptId) {
    openPage(this, new ReceiptDetailScreen(notifier_, receiptId));
}

} // namespace korvane
