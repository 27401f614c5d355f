#pragma once

#include "data/date_time.h"
#include "data/seam.h"

#include <QAbstractButton>
#include <QDate>
#include <QTime>
#include <functional>
#include <optional>

namespace korvane {

// The calendar dialog that picks one day between `first` and `last`.
class DatePicker {
public:
    struct Request {
        QDate initial;
        QDate first;
        QDate last;
    };

    // The picked day, or nothing when the user cancelled.
    static std::optional<QDate> pick(QWidget* parent, QDate initial, QDate first, QDate last);

    // The answers to the next picks: a day, or nothing (cancelled).
    static NextAnswer<std::optional<QDate>, Request>& answers();
};

// The 24-hour time dialog with typed entry (hour and minute).
class TimePicker {
public:
    static std::optional<QTime> pick(QWidget* parent, QTime initial);

    // The answers to the next picks (a time, or nothing: cancelled); the request is the time the
    // dialog starts with.
    static NextAnswer<std::optional<QTime>, QTime>& answers();
};

// The earliest day any picker offers.
inline const QDate kFirstPickableDate{2000, 1, 1};

// The present moment with seconds and smaller parts dropped: where a new entry's time starts.
DateTime nowToTheMinute();

// The local calendar day of an instant, and the local midnight that starts a day.
QDate localDate(const DateTime& at);
DateTime startOfDate(QDate day);

// An outlined button with a small icon glyph and a mono text, painted from the palette.
class OutlinedButton : public QAbstractButton {
public:
    OutlinedButton(const QString& icon, const QString& text, int minimumHeight,
                   QWidget* parent = nullptr);

    QString icon() const { return icon_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString icon_;
    int minimumHeight_;
};

// A button showing a day; pressing it picks another day, up to 366 days from now.
class DateChip : public OutlinedButton {
public:
    DateChip(const DateTime& date, std::function<void(const DateTime&)> onChanged,
             QWidget* parent = nullptr);

    DateTime date() const { return date_; }
    void setDate(const DateTime& date);

private:
    void pickDate();

    DateTime date_;
    std::function<void(const DateTime&)> onChanged_;
};

// A date button ("pick-date") and a time button ("pick-time") side by side for one moment.
// A new day keeps the time of day; a new time keeps the day. Seconds become zero.
class DateTimeButtons : public QWidget {
public:
    DateTimeButtons(const DateTime& value, std::function<void(const DateTime&)> onChanged,
                    int height = 44, QWidget* parent = nullptr);

    DateTime value() const { return value_; }
    void setValue(const DateTime& value);
    OutlinedButton* dateButton() const { return date_; }
    OutlinedButton* timeButton() const { return time_; }

private:
    void pickDate();
    void pickTime();
    void change(const DateTime& value);

    DateTime value_;
    std::function<void(const DateTime&)> onChanged_;
    OutlinedButton* date_;
    OutlinedButton* time_;
};

} // namespace korvane
