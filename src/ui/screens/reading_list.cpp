#include "ui/screens/reading_list.h"

#include "data/evaluation.h"
#include "data/format.h"
#include "engine/number_text.h"
#include "ui/text.h"
#include "ui/theme.h"
#include "ui/widgets/cards.h"
#include "ui/widgets/labels.h"

#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace korvane {

ReadingListModel::ReadingListModel(QObject* parent) : QAbstractListModel(parent) {}

std::vector<ReadingListModel::Row> ReadingListModel::rowsFor(const std::vector<Item>& items,
                                                             const QString& help) {
    std::vector<Row> rows;
    rows.reserve(items.size() * 3 / 2 + 1);
    rows.push_back({Kind::help, -1, help});
    // The bounds of the day of the heading last made: a reading inside them needs no date
    // worked out (the local-time conversion is the dearest part of a long list).
    DateTime dayStart = DateTime::fromMicros(0);
    DateTime dayEnd = DateTime::fromMicros(0);
    QString lastDay;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const DateTime at = items[i].reading.at;
        if (i == 0 || at < dayStart || at > dayEnd) {
            QString day = qs(fmtDate(at)).toUpper();
            dayStart = at.startOfLocalDay();
            dayEnd = at.endOfLocalDay();
            // Two readings of one day apart in the list (out of order) still share the text.
            if (i == 0 || day != lastDay) {
                rows.push_back({Kind::day, -1, day});
                lastDay = std::move(day);
            }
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
        // Only the tiles whose figures differ are announced: the view then repaints those and
        // keeps everything else, its layout included.
        const bool sameTank = tank_ == tank;
        std::vector<int> changed;
        for (std::size_t row = 0; sameTank && row < rows_.size(); ++row) {
            if (rows_[row].kind != Kind::reading)
                continue;
            const auto at = static_cast<std::size_t>(rows_[row].item);
            if (!sameTank || !(items_[at].reading == items[at].reading) ||
                items_[at].pill != items[at].pill) {
                changed.push_back(static_cast<int>(row));
                masses_[at].reset();
                heights_[at] = {};
            }
        }
        tank_ = tank;
        items_ = std::move(items);
        rows_ = std::move(rows);
        if (!sameTank) {
            masses_.assign(items_.size(), std::nullopt);
            heights_.assign(items_.size(), {});
        }
        if (!sameTank || changed.size() > 64) {
            emit dataChanged(index(0), index(static_cast<int>(rows_.size()) - 1));
        } else {
            for (int row : changed)
                emit dataChanged(index(row), index(row));
        }
        return false;
    }
    beginResetModel();
    tank_ = tank;
    items_ = std::move(items);
    rows_ = std::move(rows);
    masses_.assign(items_.size(), std::nullopt);
    heights_.assign(items_.size(), {});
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
    // What a screen reader says of a tile: its time, its figures and its marks, in words where
    // the tile relies on its layout ("30 Nov 2026 07:01, dip 7,831 mm, 50.50 °C, 936.1, …").
    const Item& item = items_[static_cast<std::size_t>(row.item)];
    const Reading& r = item.reading;
    const std::optional<double> mt = mass(index.row());
    QStringList parts{
        spokenDateTime(r.at),
        QStringLiteral("dip ") + qs(fmtInt(static_cast<double>(r.dip))) + QStringLiteral(" mm"),
        qs(fixedDecimals(r.temp, 2)) + QStringLiteral(" °C"), qs(fixedDecimals(r.dens, 1)),
        mt ? qs(fmtNum(*mt, 3)) + QStringLiteral(" tonnes") : QStringLiteral("no quantity")};
    for (const QString& pill : ReadingTileDelegate::pills(item))
        parts << pill.toLower();
    return parts.join(QStringLiteral(", "));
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

int ReadingListModel::tileHeight(int row, int width) const {
    const auto at = static_cast<std::size_t>(rows_[static_cast<std::size_t>(row)].item);
    Height& cached = heights_[at];
    if (cached.width != width)
        cached = {width, ReadingTileDelegate::tileHeight(items_[at], width)};
    return cached.height;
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
constexpr int kLineHeight = 22; // of the time and of each line of pills
constexpr int kLineGap = 6;
constexpr int kChevron = 20;

// The room kept for the mass at the right of a tile, so that a tile's lines are laid out the same
// when its height is worked out as when it is painted (a mass is evaluated only when painted).
int massReserve() {
    static const int reserve =
        QFontMetrics(monoFont(16)).horizontalAdvance(QStringLiteral("000,000.000"));
    return reserve;
}

// Widths of the few texts a tile measures (times, pill words, edit times), kept: shaping text is
// the dearest part of laying out a long list, and the same texts come back on every tile.
int cachedWidth(const QString& text, bool pill) {
    static QHash<QString, int> widths[2];
    QHash<QString, int>& cache = widths[pill ? 1 : 0];
    if (const auto found = cache.constFind(text); found != cache.constEnd())
        return *found;
    if (cache.size() > 4096)
        cache.clear();
    const int width =
        pill ? Pill::sizeFor(text).width() : QFontMetrics(monoFont(14)).horizontalAdvance(text);
    cache.insert(text, width);
    return width;
}

// Where a tile's time and pills go within the tile's width: the time at the left of the first
// line, then the pills 6 units apart, wrapping to further lines where they do not fit.
struct TileLines {
    int textRight = 0;        // the right edge of the text column
    std::vector<QRect> pills; // relative to the tile's top-left corner
    int lines = 1;
};

TileLines layoutLines(int width, int timeWidth, const QStringList& pills) {
    TileLines lines;
    lines.textRight = width - kTilePadding - kChevron - 8 - massReserve() - 12;
    const int left = kTilePadding;
    int x = left + timeWidth + kLineGap;
    int top = 14;
    static const int pillHeight = Pill::sizeFor(QStringLiteral("X")).height();
    for (const QString& text : pills) {
        const QSize size(cachedWidth(text, true), pillHeight);
        if (x + size.width() > lines.textRight && x > left) {
            x = left;
            top += kLineHeight + kLineGap;
            ++lines.lines;
        }
        lines.pills.emplace_back(x, top + (kLineHeight - size.height()) / 2, size.width(),
                                 size.height());
        x += size.width() + kLineGap;
    }
    return lines;
}

int timeWidth(const Reading& reading) {
    return cachedWidth(qs(fmtTime(reading.at)), false);
}

} // namespace

ReadingTileDelegate::ReadingTileDelegate(ReadingListView* view)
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
    if (item.reading.editedAt) {
        // How often it was corrected, when more than once.
        const std::size_t times = item.reading.corrections();
        const QString count = times > 1 ? QStringLiteral("×%1 · ").arg(times) : QString();
        pills << QStringLiteral("EDITED ") + count +
                     qs(fmtDateTime(*item.reading.editedAt)).toUpper();
    }
    if (item.reading.deleted())
        pills << QStringLiteral("DELETED ") +
                     qs(fmtDateTime(item.reading.versions.back().replacedAt)).toUpper();
    return pills;
}

int ReadingTileDelegate::tileHeight(const ReadingListModel::Item& item, int width) {
    // Most tiles have no pills: one line, worked out without a font.
    if (item.pill.isEmpty() && !item.reading.editedAt && !item.reading.deleted())
        return kTileHeight;
    const TileLines lines = layoutLines(width, timeWidth(item.reading), pills(item));
    return kTileHeight + (lines.lines - 1) * (kLineHeight + kLineGap);
}

QSize ReadingTileDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    const auto* model = static_cast<const ReadingListModel*>(index.model());
    switch (model->kind(index.row())) {
    case ReadingListModel::Kind::reading:
        return {0, model->tileHeight(index.row(), view_->viewport()->width()) + kTileGap};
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
    const QStringList pillTexts = pills(item);
    const QString time = qs(fmtTime(item.reading.at));
    const QFont timeFont = monoFont(14);
    const TileLines lines = layoutLines(rect.width(), cachedWidth(time, false), pillTexts);
    const QRect tile(rect.left(), rect.top(), rect.width(),
                     kTileHeight + (lines.lines - 1) * (kLineHeight + kLineGap));

    // The card: the surface inside a line border, the focus colour when the tile is current.
    // Filled twice (border, then surface) rather than stroked: filling is the cheaper of the two
    // for the raster engine, and a list scrolls many of these.
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    const double border = current ? 2 : 1;
    const QRectF inside = QRectF(tile).adjusted(border, border, -border, -border);
    painter->setBrush(current ? p.focusLine : p.line);
    painter->drawRoundedRect(QRectF(tile), kCardRadius, kCardRadius);
    painter->setBrush(p.surface);
    painter->drawRoundedRect(inside, kCardRadius - border, kCardRadius - border);
    const bool pressed = view_->pressedRow() == row;
    if (hovered || current || pressed) {
        QColor wash = p.ink;
        wash.setAlpha(pressed ? 18 : current ? 10 : 6);
        painter->setBrush(wash);
        painter->drawRoundedRect(inside, kCardRadius - border, kCardRadius - border);
    }

    // At the right: the chevron, and the mass before it, both across the tile's middle.
    const QRect chevron(tile.right() + 1 - kTilePadding - kChevron,
                        tile.top() + (tile.height() - kChevron) / 2, kChevron, kChevron);
    painter->setFont(iconFont(kChevron));
    painter->setPen(p.muted);
    painter->drawText(chevron, Qt::AlignCenter, QStringLiteral("chevron_right"));
    const QFont massFont = monoFont(16);
    painter->setFont(massFont);
    painter->setPen(p.ink);
    const QString massText = qs(fmtNum(model->mass(row), 3));
    const int massWidth =
        std::max(massReserve(), QFontMetrics(massFont).horizontalAdvance(massText));
    painter->drawText(QRect(chevron.left() - 8 - massWidth, tile.top(), massWidth, tile.height()),
                      Qt::AlignRight | Qt::AlignVCenter, massText);

    // The time, then the pills, wrapping.
    const QRect firstLine(tile.left() + kTilePadding, tile.top() + 14,
                          lines.textRight - kTilePadding, kLineHeight);
    painter->setFont(timeFont);
    painter->setPen(p.ink);
    painter->drawText(firstLine, Qt::AlignLeft | Qt::AlignVCenter, time);
    for (int i = 0; i < pillTexts.size(); ++i) {
        // Only the receipt's pill, which comes first, is an ordinary one.
        const bool warn = i > 0 || item.pill.isEmpty();
        Pill::paint(*painter, lines.pills[static_cast<std::size_t>(i)].translated(tile.topLeft()),
                    pillTexts[i], warn);
    }

    // Last: dip · temperature · density.
    const QFont figuresFont = monoFont(12, 500);
    const QFontMetrics figuresMetrics(figuresFont);
    const QRect figures(firstLine.left(), firstLine.top() + lines.lines * (kLineHeight + kLineGap),
                        firstLine.width(), figuresMetrics.height());
    painter->setFont(figuresFont);
    painter->setPen(p.muted);
    painter->drawText(
        figures, Qt::AlignLeft | Qt::AlignVCenter,
        figuresMetrics.elidedText(figuresLine(item.reading), Qt::ElideRight, figures.width()));
    painter->restore();
}

ReadingListView::ReadingListView(QWidget* parent)
    : QListView(parent), model_(new ReadingListModel(this)) {
    setObjectName(QStringLiteral("readingList"));
    setAccessibleName(QStringLiteral("Readings"));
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

void ReadingListView::setPressedRow(int row) {
    if (row == pressedRow_)
        return;
    const int was = pressedRow_;
    pressedRow_ = row;
    for (int r : {was, row}) {
        if (r >= 0 && r < model_->rowCount())
            update(model_->index(r));
    }
}

void ReadingListView::mousePressEvent(QMouseEvent* event) {
    QListView::mousePressEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    setPressedRow(event->button() == Qt::LeftButton && index.isValid() && model_->item(index.row())
                      ? index.row()
                      : -1);
}

void ReadingListView::mouseReleaseEvent(QMouseEvent* event) {
    setPressedRow(-1);
    QListView::mouseReleaseEvent(event);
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
