/*
 * Lets the user choose days and times through modal dialogs, and provides the buttons that open
 * them. A press calls a picker with the current value; a cancelled pick changes nothing, while an
 * accepted one is stored, shown and then passed to the onChanged callback. Setting a value from
 * code updates the display without that callback. Each picker first looks in its answers() for a
 * prepared reply and opens no dialog when it finds one. Moments are turned into local calendar
 * fields for the dialogs and built again from local fields afterwards.
 */
#include "ui/widgets/date_time.h"

#include "data/format.h"
#include "ui/text.h"
#include "ui/theme.h"
#include "ui/widgets/kv_dialog.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QTimeEdit>

namespace korvane {

namespace {

// 64 bits wide so that the products below fit: 31,622,400 seconds make about 3.2 × 10^13
// microseconds, far beyond 32 bits.
constexpr std::int64_t kMicrosPerSecond = 1'000'000;
// How far ahead a chip may pick (a year, leap day included) and how far ahead a reading's
// moment may be set (a day, for clocks that disagree).
constexpr std::int64_t kChipAheadMicros = 31'622'400 * kMicrosPerSecond;
constexpr std::int64_t kMomentAheadMicros = 86'400 * kMicrosPerSecond;

// Cancel and OK under a picker; Enter picks.
void addPickerButtons(KvDialog& dialog) {
    // Both handlers hold the dialog by reference, so they must not run after it is gone.
    dialog.addButton(QStringLiteral("Cancel"), QStringLiteral("cancelButton"),
                     [&dialog] { dialog.reject(); });
    dialog
        .addButton(QStringLiteral("OK"), QStringLiteral("okButton"), [&dialog] { dialog.accept(); })
        ->setDefault(true);
}

} // namespace

std::optional<QDate> DatePicker::pick(QWidget* parent, QDate initial, QDate first, QDate last) {
    // The outer optional tells whether an answer was waiting, the inner one is the answer itself.
    // A waiting "cancelled" is therefore an outer value holding an empty inner one, and returns
    // nothing without opening the dialog.
    if (std::optional<std::optional<QDate>> answer = answers().take({initial, first, last}))
        return *answer;
    // The dialog belongs to the whole window and not to the small button that asked for it.
    KvDialog dialog(parent ? parent->window() : nullptr, QStringLiteral("Choose a date"));
    dialog.setObjectName(QStringLiteral("datePicker"));
    auto* calendar = new QCalendarWidget(&dialog);
    // With the range in place first, an initial day outside it is moved to the nearer end: one
    // later than `last` opens on `last`.
    calendar->setDateRange(first, last);
    calendar->setSelectedDate(initial);
    calendar->setGridVisible(false);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    dialog.addBody(calendar, 1);
    addPickerButtons(dialog);
    // Double-clicking a day, or pressing Enter on it, picks it without a trip to OK.
    QObject::connect(calendar, &QCalendarWidget::activated, &dialog, &QDialog::accept);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The calendar is a child of the dialog, which lives until this function returns, so it can
    // still be read after exec().
    return calendar->selectedDate();
}

// One object for the whole program, made on the first call. It is returned by reference so that
// answers added by a caller are the ones pick() takes.
NextAnswer<std::optional<QDate>, DatePicker::Request>& DatePicker::answers() {
    static NextAnswer<std::optional<QDate>, Request> answers;
    return answers;
}

std::optional<QTime> TimePicker::pick(QWidget* parent, QTime initial) {
    if (std::optional<std::optional<QTime>> answer = answers().take(initial))
        return *answer;
    KvDialog dialog(parent ? parent->window() : nullptr, QStringLiteral("Choose a time"));
    dialog.setObjectName(QStringLiteral("timePicker"));
    auto* edit = new QTimeEdit(initial, &dialog);
    // Always the 24-hour clock, whatever the system's preference.
    edit->setDisplayFormat(QStringLiteral("HH:mm"));
    edit->setFont(monoFont(20, 600));
    dialog.addBody(edit);
    addPickerButtons(dialog);
    // Lets the user type the time at once, without first clicking the field.
    edit->setFocus();
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return edit->time();
}

NextAnswer<std::optional<QTime>, QTime>& TimePicker::answers() {
    static NextAnswer<std::optional<QTime>, QTime> answers;
    return answers;
}

// Works by subtraction: at 14:05:37 exactly it takes off 37,000,000 microseconds and gives
// 14:05:00. Going back from the instant avoids a second conversion from local time, which is
// ambiguous in the hour that repeats when clocks go back.
DateTime nowToTheMinute() {
    const DateTime now = Clock::now();
    const LocalFields f = now.localFields();
    return now.addMicros(-(static_cast<std::int64_t>(f.second) * 1'000'000 + f.microsecond));
}

QDate localDate(const DateTime& at) {
    const LocalFields f = at.localFields();
    return {f.year, f.month, f.day};
}

DateTime startOfDate(QDate day) {
    return DateTime::local(day.year(), day.month(), day.day());
}

OutlinedButton::OutlinedButton(const QString& icon, const QString& text, int minimumHeight,
                               QWidget* parent)
    : QAbstractButton(parent), icon_(icon), minimumHeight_(minimumHeight) {
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // The height stays at what sizeHint() gives, while a layout may widen the button.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Left margin, icon, gap, text and right margin: a text 70 wide gives 122. The height is at least
// 40 even for a smaller minimumHeight_. The font must be the one paintEvent() draws with, or the
// text may not fit.
QSize OutlinedButton::sizeHint() const {
    const QFontMetrics fm(monoFont(13, 500));
    return {14 + 16 + 8 + fm.horizontalAdvance(text()) + 14, std::max(minimumHeight_, 40)};
}

void OutlinedButton::paintEvent(QPaintEvent*) {
    const KvPalette& p = kv();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(p.line, 1));
    painter.setBrush(isDown() ? p.highlight : p.surface);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    const QFontMetrics fm(monoFont(13, 500));
    const int contentWidth = 16 + 8 + fm.horizontalAdvance(text());
    // Centres icon and text together, but keeps them 14 from the left edge when space is short.
    // With a text 70 wide the content is 94: a button 200 wide starts it at 53, one 110 wide at 14
    // instead of 8. The text follows 24 further on, past the icon and its gap.
    const int left = std::max(14, (width() - contentWidth) / 2);
    painter.setPen(isEnabled() ? p.ink : p.muted);
    painter.setFont(iconFont(16));
    painter.drawText(QRect(left, 0, 16, height()), Qt::AlignCenter, icon_);
    painter.setFont(monoFont(13, 500));
    painter.drawText(QRect(left + 24, 0, width() - left - 24, height()),
                     Qt::AlignVCenter | Qt::AlignLeft, text());
}

DateChip::DateChip(const DateTime& date, std::function<void(const DateTime&)> onChanged,
                   QWidget* parent)
    : OutlinedButton(QStringLiteral("calendar_today"), qs(fmtDate(date)), 40, parent), date_(date),
      onChanged_(std::move(onChanged)) {
    setObjectName(QStringLiteral("dateChip"));
    connect(this, &QAbstractButton::clicked, this, [this] { pickDate(); });
}

void DateChip::setDate(const DateTime& date) {
    date_ = date;
    setText(qs(fmtDate(date)));
    // Another date may be wider or narrower, so the layout has to ask for the size again.
    updateGeometry();
}

void DateChip::pickDate() {
    // Worked out at each press, so the limit moves along with the clock.
    const QDate last = localDate(Clock::now().addMicros(kChipAheadMicros));
    const std::optional<QDate> picked =
        DatePicker::pick(this, localDate(date_), kFirstPickableDate, last);
    if (!picked)
        return;
    // The chip holds a day, so the time of day is dropped: 3 May 14:30 becomes 5 May 00:00 when
    // the 5th is picked. The date is stored before the callback runs, so date() already gives the
    // new one there.
    setDate(startOfDate(*picked));
    if (onChanged_)
        onChanged_(date_);
}

DateTimeButtons::DateTimeButtons(const DateTime& value,
                                 std::function<void(const DateTime&)> onChanged, int height,
                                 QWidget* parent)
    : QWidget(parent), value_(value), onChanged_(std::move(onChanged)),
      date_(new OutlinedButton(QStringLiteral("calendar_today"), {}, height, this)),
      time_(new OutlinedButton(QStringLiteral("schedule"), {}, height, this)) {
    date_->setObjectName(QStringLiteral("pick-date"));
    time_->setObjectName(QStringLiteral("pick-time"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(date_, 1);
    row->addWidget(time_, 1);
    connect(date_, &QAbstractButton::clicked, this, [this] { pickDate(); });
    connect(time_, &QAbstractButton::clicked, this, [this] { pickTime(); });
    // The buttons were made without text; this fills them in, and needs both to exist.
    setValue(value);
}

// The value is kept as given, seconds included; only a pick rebuilds it to the whole minute.
void DateTimeButtons::setValue(const DateTime& value) {
    value_ = value;
    date_->setText(qs(fmtDate(value)));
    time_->setText(qs(fmtTime(value)));
    date_->update();
    time_->update();
}

void DateTimeButtons::pickDate() {
    // The limit is a whole day: at 10:00 on 3 May the last day offered is 4 May.
    const QDate last = localDate(Clock::now().addMicros(kMomentAheadMicros));
    const std::optional<QDate> picked =
        DatePicker::pick(this, localDate(value_), kFirstPickableDate, last);
    if (!picked)
        return;
    const LocalFields f = value_.localFields();
    // Hour and minute come from the old value: 3 May 14:30:25 with 1 May picked becomes 1 May
    // 14:30:00.
    change(DateTime::local(picked->year(), picked->month(), picked->day(), f.hour, f.minute));
}

void DateTimeButtons::pickTime() {
    // Read before the dialog opens, since these fields give both the time it starts with and the
    // day that is kept.
    const LocalFields f = value_.localFields();
    const std::optional<QTime> picked = TimePicker::pick(this, QTime(f.hour, f.minute));
    if (!picked)
        return;
    change(DateTime::local(f.year, f.month, f.day, picked->hour(), picked->minute()));
}

// Both pickers end here. The value is stored and shown first, so a callback that reads value()
// finds the new moment.
void DateTimeButtons::change(const DateTime& value) {
    setValue(value);
    if (onChanged_)
        onChanged_(value_);
}

} // namespace korvane
