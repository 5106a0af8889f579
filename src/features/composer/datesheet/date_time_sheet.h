#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace corvanel {

class Clock;

// A wall-clock time in a client's zone, as the wheels of the date and time sheet hold it.
struct WallTime
{
    QDate date;
    int hour = 0;
    int minute = 0;

    friend bool operator==(const WallTime &, const WallTime &) = default;
};

// The days the date wheel offers: from today in the zone up to the last day before 1 January two
// years on (in 2026, up to 31 December 2027).
struct DateSheetRange
{
    QDate first;
    QDate last;
};

// Minutes on the wheel move in steps of this many.
inline constexpr int dateSheetMinuteStep = 5;

DateSheetRange dateSheetRange(const QDateTime &now, const QString &zone);

// Where the wheels start: `initial` when it is later than now, else an hour from now; shown in the
// zone, minutes rounded down to the step, and held within the range.
WallTime dateSheetStart(const std::optional<QDateTime> &initial, const QDateTime &now, const QString &zone);

// Whether times of day are written on a 24-hour clock in this locale (its short time format has no
// AM/PM marker).
bool uses24HourClock(const QLocale &locale);

// The date and time sheet's wheels: the days, hours and minutes to offer in the client's zone, the
// value they hold, and the instant that value stands for. `open` starts it afresh for one showing.
class DateTimeSheetModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString zone READ zone NOTIFY opened)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY opened)
    Q_PROPERTY(QStringList dayLabels READ dayLabels NOTIFY opened)
    Q_PROPERTY(QStringList hourLabels READ hourLabels NOTIFY clockChanged)
    Q_PROPERTY(QStringList minuteLabels READ minuteLabels CONSTANT)
    Q_PROPERTY(QStringList meridiemLabels READ meridiemLabels CONSTANT)
    // Taken from the computer's locale; the view shows an AM/PM wheel when false.
    Q_PROPERTY(bool use24Hour READ use24Hour WRITE setUse24Hour NOTIFY clockChanged)
    Q_PROPERTY(int dayIndex READ dayIndex WRITE setDayIndex NOTIFY heldChanged)
    Q_PROPERTY(int hourIndex READ hourIndex WRITE setHourIndex NOTIFY heldChanged)
    Q_PROPERTY(int minuteIndex READ minuteIndex WRITE setMinuteIndex NOTIFY heldChanged)
    Q_PROPERTY(int meridiemIndex READ meridiemIndex WRITE setMeridiemIndex NOTIFY heldChanged)

public:
    // Reads the present moment from the program's clock.
    explicit DateTimeSheetModel(QObject *parent = nullptr);
    DateTimeSheetModel(Clock &clock, const QLocale &locale, QObject *parent = nullptr);

    // Starts a showing for `initial` (an instant, or invalid/undefined for none) in `zone`.
    Q_INVOKABLE void open(const QVariant &initial, const QString &zone);
    // The instant of the held wall-clock time in the zone, seconds zero.
    Q_INVOKABLE QDateTime result() const;

    const QString &zone() const { return m_zone; }
    QString subtitle() const;
    const QStringList &dayLabels() const { return m_dayLabels; }
    QStringList hourLabels() const;
    QStringList minuteLabels() const;
    QStringList meridiemLabels() const;
    bool use24Hour() const { return m_use24Hour; }
    void setUse24Hour(bool on);

    int dayIndex() const;
    int hourIndex() const;
    int minuteIndex() const { return m_held.minute / dateSheetMinuteStep; }
    int meridiemIndex() const { return m_held.hour >= 12 ? 1 : 0; }
    void setDayIndex(int index);
    void setHourIndex(int index);
    void setMinuteIndex(int index);
    void setMeridiemIndex(int index);

    const WallTime &held() const { return m_held; }
    const DateSheetRange &range() const { return m_range; }

Q_SIGNALS:
    void opened();
    void clockChanged();
    void heldChanged();

private:
    void hold(const WallTime &held);

    Clock &m_clock;
    bool m_use24Hour;
    QString m_zone;
    DateSheetRange m_range;
    QStringList m_dayLabels;
    WallTime m_held;
};

} // namespace corvanel
