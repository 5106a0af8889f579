/*
 * Reads conversation records and works out the texts, colours and neighbours the inbox shows for
 * them. One constant table supplies the label order, names and pill colours, and the filter pills
 * and spoken row names build on its lookups. Relative times take the present from the caller and
 * compare both moments in the machine's zone. Where text is cut, it is cut between graphemes, so
 * an emoji or accented letter stays whole.
 */
#include "features/inbox/inbox_rules.h"

#include <QLocale>
#include <QTextBoundaryFinder>

#include <array>

using namespace Qt::StringLiterals;

namespace corvanel {

namespace {

struct LabelRow
{
    QStringView key;
    QStringView name;
    // Both colours are 0xRRGGBB; QColor::fromRgb ignores the alpha byte and makes them opaque.
    QRgb bright;
    QRgb deep;
};

// inboxLabels offers the labels in this order. The "spam" row must stay under that key:
// labelColors falls back on it and labelsOfQuery takes it out by name.
constexpr std::array labelRows{
    LabelRow{u"complaint", u"Complaint", 0xFF3B30, 0xC4261B},
    LabelRow{u"lead", u"Lead", 0x0A84FF, 0x0A5FC2},
    LabelRow{u"question", u"Question", 0x8E8E93, 0x5E584E},
    LabelRow{u"praise", u"Praise", 0x2FB457, 0x1E7B3B},
    LabelRow{u"spam", u"Spam", 0xB4B2AC, 0x6E6A62},
};

const LabelRow *labelRow(const QString &label)
{
    for (const LabelRow &row : labelRows) {
        if (row.key == label)
            return &row;
    }
    return nullptr;
}

// A fixed locale keeps weekday and month names English whatever the machine is set to.
const QLocale &usEnglish()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

} // namespace

InboxThread::InboxThread(QJsonObject json) : m_json(std::move(json))
{
    // Runs once m_json is filled, which textOf reads. An id that is not a JSON string leaves this
    // empty.
    id = textOf(u"id");
}

bool InboxThread::hidden() const
{
    // Only a JSON true hides a thread; 1 or "true" does not.
    const QJsonValue value = m_json.value(u"hidden");
    return value.isBool() && value.toBool();
}

QDateTime InboxThread::at() const
{
    // A missing or unreadable time ends as an invalid QDateTime.
    const auto parsed = Timestamp::parse(textOf(u"last_message_at"));
    return parsed ? parsed->toDateTime().toLocalTime() : QDateTime();
}

QString InboxThread::author() const
{
    const QString handle = textOf(u"author_handle");
    return handle.isEmpty() ? u"someone"_s : handle;
}

QString InboxThread::initial() const
{
    const QString handle = author();
    // The first grapheme may span several UTF-16 units, which taking one unit would split. Without
    // a handle the author is "someone", so the initial is "S".
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, handle);
    const qsizetype end = finder.toNextBoundary();
    return end > 0 ? handle.left(end).toUpper() : u"?"_s;
}

QString InboxThread::textOf(QStringView key) const
{
    const QJsonValue value = m_json.value(key);
    return value.isString() ? value.toString() : QString();
}

const QStringList &inboxLabels()
{
    static const QStringList labels = [] {
        QStringList keys;
        for (const LabelRow &row : labelRows)
            keys.append(row.key.toString());
        return keys;
    }();
    return labels;
}

QString labelName(const QString &label)
{
    const LabelRow *row = labelRow(label);
    return row ? row->name.toString() : u"No label"_s;
}

LabelColors labelColors(const QString &label, bool dark)
{
    const LabelRow *row = labelRow(label);
    if (!row)
        row = labelRow(u"spam"_s);
    QColor background = QColor::fromRgb(row->bright);
    // Alpha runs to 255, so the background is about 22% opaque in dark mode and 14% in light mode.
    background.setAlpha(dark ? 56 : 36);
    return {background, QColor::fromRgb(dark ? row->bright : row->deep)};
}

QStringList labelsOfQuery(const QString &label)
{
    if (label != u"all")
        return {label};
    // This copy is edited, leaving the shared list whole; the result is complaint, lead, question,
    // praise, none.
    QStringList labels = inboxLabels();
    labels.removeOne(u"spam"_s);
    labels.append(u"none"_s);
    return labels;
}

QString inboxWhen(const QDateTime &at, const QDateTime &now)
{
    const QDateTime local = at.toLocalTime();
    const QDateTime today = now.toLocalTime();
    const qint64 elapsed = local.secsTo(today);
    if (elapsed < 60)
        return u"now"_s;
    // The calendar day decides, not the hours passed: a message from 23:50 read at 00:10 already
    // shows its weekday.
    if (local.date() == today.date())
        return usEnglish().toString(local, u"HH:mm"_s);
    // Integer division counts full days, so 6 days and 23 hours still gives the weekday and 7 days
    // gives the date.
    if (elapsed / (24 * 60 * 60) > 6)
        return usEnglish().toString(local, u"d MMM"_s);
    return usEnglish().toString(local, u"ddd"_s);
}

namespace {

QString filterName(const QString &key)
{
    return key == u"all" ? u"All"_s : labelName(key);
}

} // namespace

QString filterPillText(const QString &key, std::optional<int> count)
{
    const QString name = filterName(key);
    return count && *count != 0 ? name + u"  "_s + QString::number(*count) : name;
}

QString filterPillAccessibleName(const QString &key, std::optional<int> count)
{
    const QString name = filterName(key);
    return count ? u"%1, %2 to do"_s.arg(name).arg(*count) : name;
}

QList<Account> inboxAccounts(const QList<Account> &accounts, const std::optional<QString> &clientId)
{
    QList<Account> chosen;
    for (const Account &a : accounts) {
        if (a.platform == u"instagram" && a.status != u"disconnected" && (!clientId || a.clientId == *clientId))
            chosen.append(a);
    }
    return chosen;
}

std::optional<QString> bannerText(const Account &account)
{
    if (account.inboxStatus != u"needs_permission" && account.inboxStatus != u"error")
        return std::nullopt;
    // The account's own detail takes precedence; the general sentence stands in when it is empty.
    if (!account.inboxDetail.isEmpty())
        return u"@"_s + account.handle + u": "_s + account.inboxDetail;
    return u"The inbox for @"_s + account.handle + u" needs attention."_s;
}

InboxEmpty inboxEmpty(const QString &status, bool hasInboxAccounts)
{
    // Any status other than "handled" counts as open.
    const bool open = status != u"handled";
    InboxEmpty empty;
    empty.title = open ? u"All sorted."_s : u"Nothing handled yet"_s;
    // Having no account decides the message first, while the title still follows the status alone.
    if (!hasInboxAccounts)
        empty.message = u"Connect an Instagram account to see its comments and messages here."_s;
    else if (open)
        empty.message = u"New comments and DMs land here, already labelled. We check every few minutes."_s;
    else
        empty.message = u"Replies and anything you mark handled show up here."_s;
    empty.checkNow = hasInboxAccounts;
    return empty;
}

QString checkNotice(int fresh)
{
    return fresh != 0 ? QString::number(fresh) + u" new"_s : u"Up to date"_s;
}

QString threadAccessibleName(const InboxThread &thread, const QString &when)
{
    return (thread.isDm() ? u"Message"_s : u"Comment"_s) + u" from "_s + thread.author() + u", "_s
           + labelName(thread.label()) + u", "_s + when + u": "_s + thread.text();
}

QString threadMeta(const InboxThread &thread, const QString &clientName)
{
    QString meta = (thread.isDm() ? u"DM"_s : u"Comment"_s) + u" to @"_s + thread.accountHandle();
    if (!clientName.isEmpty())
        meta += u" · "_s + clientName;
    if (thread.hidden())
        meta += u" · hidden"_s;
    return meta;
}

std::optional<QString> neighbourOf(const QStringList &shown, const QStringList &seen, const QString &id, int step)
{
    if (step == 0)
        return std::nullopt;
    const qsizetype at = shown.indexOf(id);
    if (at >= 0) {
        const qsizetype next = at + step;
        return next >= 0 && next < shown.size() ? std::optional<QString>(shown.at(next)) : std::nullopt;
    }
    // The thread has left the list, so its old place in seen is the starting point. With seen a,
    // b, c, d and shown a, c, d, stepping from b by 1 gives c, by 2 gives d and by -1 gives a.
    const qsizetype was = seen.indexOf(id);
    if (was < 0)
        return std::nullopt;
    // The step is split into a direction and a positive count: -2 becomes direction -1 with 2
    // left.
    const int direction = step > 0 ? 1 : -1;
    int left = step * direction;
    for (qsizetype i = was + direction; i >= 0 && i < seen.size(); i += direction) {
        // left drops only for threads still shown, so those that have gone are passed over without
        // using up a step.
        if (shown.contains(seen.at(i)) && --left == 0)
            return seen.at(i);
    }
    return std::nullopt;
}

int replyLimit(bool isDm)
{
    return isDm ? 1000 : 2200;
}

QString fitToLimit(const QString &text, int limit)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // Measured in UTF-16 units, while count is in graphemes: "a", a two-unit emoji and "b" cut at
    // limit 2 end at 3. A limit of 0 or less skips the loop and gives an empty text.
    qsizetype end = 0;
    while (count < limit) {
        const qsizetype next = finder.toNextBoundary();
        // The finder returns -1 once the text is used up, so a text within the limit comes back
        // unchanged.
        if (next <= 0)
            return text;
        end = next;
        ++count;
    }
    return end >= text.size() ? text : text.left(end);
}

} // namespace corvanel
