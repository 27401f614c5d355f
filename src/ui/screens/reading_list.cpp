#include "ui/screens/reading_list.h"

#include "data/evaluation.h"
#include "data/format.h"
#include "engine/number_text.h"
#include "ui/text.h"
#include "ui/theme.h"
#include "ui/widgets/cards.h"
#include "ui/widgets/labels.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

namespace korvane {

ReadingListModel::ReadingListModel(QObject* parent) : QAbstractListModel(parent) {}

std::vector<ReadingListModel::Row> ReadingListModel::rowsFor(const std::vector<Item>& items,
                                                             const QString& help) {
    std::vector<Row> rows;
    rows.reserve(items.size() * 3 / 2 + 1);
    rows.push_back({Kind::help, -1, help});
    std::string lastDay;
    for (std::size_t i = 0; i < items.size(); ++i) {
        std::string day = fmtDate(items[i].reading.at);
        if (i == 0 || day != lastDay) {
            rows.push_back({Kind::day, -1, qs(day).toUpper()});
            lastDay = std::move(day);
        }
        rows.push_back({Kind::reading, static_cast<int>(i), {}});
    }
    return rows;
}

bool ReadingListModel::setContent(const Tank& tank, std::vector<Item> items, const QString& help) {
    std::vector<Row> rows = rowsFor(items, help);
    bool same = rows.size() == rows_.size();
    for (std::size_t i = 0; same && i < rows.size(); ++i) {
        const Row& a = rows[i];
        const Row& b = rows_[i];
        same = a.kind == b.kind && a.text == b.text &&
               (a.kind != Kind::reading || items[static_cast<std::size_t>(a.item)].reading.id ==
                                               items_[static_cast<std::size_t>(b.item)].reading.id);
    }
    if (same) {
        tank_ = tank;
        items_ = std::move(items);
        rows_ = std::move(rows);
        masses_.assign(items_.size(), std::nullopt);
        if (!rows_.empty())
            emit dataChanged(index(0), index(static_cast<int>(rows_.size()) - 1));
        return false;
    }
    beginResetModel();
    tank_ = tank;
    items_ = std::move(items);
    rows_ = std::move(rows);
    masses_.assign(items_.size(), std::nullopt);
    endResetModel();
    return true;
}

int ReadingListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant ReadingListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    if (row.kind != Kind::reading)
        return row.text;
    // What a screen reader says of a tile: its time and figures.
    const Reading& r = items_[static_cast<std::size_t>(row.item)].reading;
    return qs(fmtDateTime(r.at)) + QStringLiteral(" · ") + ReadingTileDelegate::figuresLine(r) +
           QStringLiteral(" · ") + qs(fmtNum(mass(index.row()), 3)) + QStringLiteral(" MT");
}

Qt::ItemFlags ReadingListModel::flags(const QModelIndex& index) const {
    // Only readings can be current: the keys and the clicks pass over the other rows.
    if (!index.isValid() || kind(index.row()) != Kind::reading)
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

const ReadingListModel::Item* ReadingListModel::item(int row) const {
    if (row < 0 || row >= rowCount())
        return nullptr;
    const Row& r = rows_[static_cast<std::size_t>(row)];
    return r.kind == Kind::reading ? &items_[static_cast<std::size_t>(r.item)] : nullptr;
}

int ReadingListModel::rowOf(const std::string& readingId) const {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].kind == Kind::reading &&
            items_[static_cast<std::size_t>(rows_[i].item)].reading.id == readingId)
            return static_cast<int>(i);
    }
    return -1;
}

std::optional<double> ReadingListModel::mass(int row) const {
    if (row < 0 || row >= rowCount() || kind(row) != Kind::reading)
        return std::nullopt;
    const auto at = static_cast<std::size_t>(rows_[static_cast<std::size_t>(row)].item);
    if (!masses_[at]) {
        const ReadingResult result = ReadingResult::of(items_[at].reading, tank_);
        masses_[at] = result.quantity ? std::optional(result.quantity->metricTons) : std::nullopt;
    }
    return *masses_[at];
}

namespace {

QFont dayFont() {
    QFont f = monoFont(11, 500);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    return f;
}

constexpr int kTilePadding = 16;

} // namespace

ReadingTileDelegate::ReadingTileDelegate(QListView* view)
    : QStyledItemDelegate(view), view_(view) {}

QString ReadingTileDelegate::figuresLine(const Reading& reading) {
    return qs(fmtInt(static_cast<double>(reading.dip))) + QStringLiteral(" mm · ") +
           qs(fixedDecimals(reading.temp, 2)) + QStringLiteral(" °C · ") +
           qs(fixedDecimals(reading.dens, 1));
}

QStringList ReadingTileDelegate::pills(const ReadingListModel::Item& item) {
    QStringList pills;
    if (!item.pill.isEmpty())
        pills << item.pill;
    if (item.reading.editedAt)
        pills << QStringLiteral("EDITED ") + qs(fmtDateTime(*item.reading.editedAt)).toUpper();
    return pills;
}

QSize ReadingTileDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    const auto* model = static_cast<const ReadingListModel*>(index.model());
    switch (model->kind(index.row())) {
    case ReadingListModel::Kind::reading:
        return {0, kTileHeight + kTileGap};
    case ReadingListModel::Kind::day:
        return {0, kDayHeight};
    case ReadingListModel::Kind::help:
        break;
    }
    // The help line wraps to the list's width.
    const int width = std::max(view_->viewport()->width(), 120);
    const QFontMetrics metrics(sansFont(12));
    const QRect bounds =
        metrics.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, model->text(index.row()));
    return {0, bounds.height() + 4};
}

void ReadingTileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    const auto* model = static_cast<const ReadingListModel*>(index.model());
    const KvPalette& p = kv();
    const QRect rect = option.rect;
    const int row = index.row();
    painter->save();
    painter->setRenderHint(QPainter::TextAntialiasing);

    switch (model->kind(row)) {
    case ReadingListModel::Kind::help:
        painter->setFont(sansFont(12));
        painter->setPen(p.muted);
        painter->drawText(rect.adjusted(0, 0, 0, -4),
                          Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, model->text(row));
        painter->restore();
        return;
    case ReadingListModel::Kind::day: {
        const QFont font = dayFont();
        const QFontMetrics metrics(font);
        painter->setFont(font);
        painter->setPen(p.muted);
        const QRect line(rect.left(), rect.bottom() + 1 - 8 - metrics.height(), rect.width(),
                         metrics.height());
        painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter, model->text(row));
        painter->restore();
        return;
    }
    case ReadingListModel::Kind::reading:
        break;
    }

    const ReadingListModel::Item& item = *model->item(row);
    const bool current = option.state & QStyle::State_HasFocus;
    const bool hovered = option.state & QStyle::State_MouseOver;
    const QRect tile(rect.left(), rect.top(), rect.width(), kTileHeight);

    // The card: the surface under a line border, the focus colour when the tile is current.
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(tile).adjusted(0.5, 0.5, -0.5, -0.5);
    painter->setPen(QPen(current ? p.focusLine : p.line, current ? 2 : 1));
    painter->setBrush(p.surface);
    painter->drawRoundedRect(current ? card.adjusted(0.5, 0.5, -0.5, -0.5) : card, kCardRadius,
                             kCardRadius);
    if (hovered || current) {
        QColor wash = p.ink;
        wash.setAlpha(current ? 10 : 6);
        painter->setPen(Qt::NoPen);
        painter->setBrush(wash);
        painter->drawRoundedRect(card, kCardRadius, kCardRadius);
    }

    const QRect inner = tile.adjusted(kTilePadding, 14, -kTilePadding, -14);
    // At the right: the chevron, and the mass before it.
    const QRect chevron(inner.right() + 1 - 20, tile.top() + (kTileHeight - 20) / 2, 20, 20);
    painter->setFont(iconFont(20));
    painter->setPen(p.muted);
    painter->drawText(chevron, Qt::AlignCenter, QStringLiteral("chevron_right"));
    const QFont massFont = monoFont(16);
    const QString massText = qs(fmtNum(model->mass(row), 3));
    const QFontMetrics massMetrics(massFont);
    const int massWidth = massMetrics.horizontalAdvance(massText);
    const QRect mass(chevron.left() - 8 - massWidth, tile.top(), massWidth, kTileHeight);
    painter->setFont(massFont);
    painter->setPen(p.ink);
    painter->drawText(mass, Qt::AlignRight | Qt::AlignVCenter, massText);
    const int textRight = mass.left() - 12;

    // First line: the time, then the pills while they fit.
    const QRect firstLine(inner.left(), inner.top(), textRight - inner.left(), 22);
    const QFont timeFont = monoFont(14);
    const QString time = qs(fmtTime(item.reading.at));
    const int timeWidth = QFontMetrics(timeFont).horizontalAdvance(time);
    painter->setFont(timeFont);
    painter->setPen(p.ink);
    painter->drawText(firstLine, Qt::AlignLeft | Qt::AlignVCenter, time);
    int x = firstLine.left() + timeWidth + 6;
    const QStringList pillTexts = pills(item);
    for (int i = 0; i < pillTexts.size(); ++i) {
        const QSize size = Pill::sizeFor(pillTexts[i]);
        if (x + size.width() > textRight)
            break;
        const QRect pill(x, firstLine.top() + (firstLine.height() - size.height()) / 2,
                         size.width(), size.height());
        const bool edited = item.reading.editedAt && i == pillTexts.size() - 1;
        Pill::paint(*painter, pill, pillTexts[i], edited);
        x += size.width() + 6;
    }

    // Second line: dip · temperature · density.
    const QFont figuresFont = monoFont(12, 500);
    const QRect secondLine(inner.left(), firstLine.bottom() + 1 + 6, textRight - inner.left(),
                           QFontMetrics(figuresFont).height());
    painter->setFont(figuresFont);
    painter->setPen(p.muted);
    painter->drawText(
        secondLine, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(figuresFont)
            .elidedText(figuresLine(item.reading), Qt::ElideRight, secondLine.width()));
    painter->restore();
}

ReadingListView::ReadingListView(QWidget* parent)
    : QListView(parent), model_(new ReadingListModel(this)) {
    setObjectName(QStringLiteral("readingList"));
    setModel(model_);
    setItemDelegate(new ReadingTileDelegate(this));
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(false);
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    // The list lies on the page's background, not on a surface of its own.
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    verticalScrollBar()->setSingleStep(ReadingTileDelegate::kTileHeight / 2);
    connect(this, &QListView::clicked, this, [this](const QModelIndex& index) { open(index); });
}

void ReadingListView::open(const QModelIndex& index) {
    const ReadingListModel::Item* item = index.isValid() ? model_->item(index.row()) : nullptr;
    if (item && onOpen_)
        onOpen_(item->reading.id);
}

void ReadingListView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (model_->item(currentIndex().row())) {
            open(currentIndex());
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QListView::keyPressEvent(event);
}

QModelIndex ReadingListView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    QModelIndex next = QListView::moveCursor(action, modifiers);
    if (!next.isValid() || model_->item(next.row()))
        return next;
    // Landed on a heading (Page Up and Page Down may): step on in the same direction to the next
    // reading, or back the other way at the ends of the list.
    const bool up = action == MoveUp || action == MovePageUp || action == MoveHome ||
                    action == MovePrevious || action == MoveLeft;
    const int rows = model_->rowCount();
    for (int step : {up ? -1 : 1, up ? 1 : -1}) {
        for (int row = next.row(); row >= 0 && row < rows; row += step) {
            if (model_->item(row))
                return model_->index(row);
        }
    }
    return currentIndex();
}

void ReadingListView::focusInEvent(QFocusEvent* event) {
    QListView::focusInEvent(event);
    if (!model_->item(currentIndex().row())) {
        for (int row = 0; row < model_->rowCount(); ++row) {
            if (model_->item(row)) {
                setCurrentIndex(model_->index(row));
                break;
            }
        }
    }
}

std::optional<ReadingListView::Anchor> ReadingListView::anchor() const {
    const int rows = model_->rowCount();
    if (rows == 0)
        return std::nullopt;
    QModelIndex top = indexAt(QPoint(viewport()->width() / 2, 0));
    for (int row = top.isValid() ? top.row() : 0; row < rows; ++row) {
        if (const ReadingListModel::Item* item = model_->item(row))
            return Anchor{item->reading.id, visualRect(model_->index(row)).top()};
    }
    return std::nullopt;
}

void ReadingListView::restore(const Anchor& anchor) {
    const int row = model_->rowOf(anchor.readingId);
    if (row < 0)
        return;
    doItemsLayout();
    const int now = visualRect(model_->index(row)).top();
    verticalScrollBar()->setValue(verticalScrollBar()->value() + now - anchor.top);
}

} // namespace korvane
