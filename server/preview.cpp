// The check of a post being written: per account, its length against the platform's limit, what
// blocks sending, what deserves a warning, and the estimated cost on X.
#include "server/posts.h"

#include "core/clock.h"
#include "core/format.h"
#include "core/text_count.h"
#include "server/tables.h"

#include <QJsonArray>

#include <cmath>

using namespace Qt::StringLiterals;

namespace corvanel::server {

namespace {

constexpr double xTextCost = 0.015;
constexpr double xLinkCost = 0.20;

// Rounds to four decimals, which removes the noise left by adding doubles while keeping amounts
// such as 0.215 exact enough to show.
double roundedUsd(double amount)
{
    return std::round(amount * 10000.0) / 10000.0;
}

QJsonObject issue(const QString &message, bool blocking)
{
    return QJsonObject{{u"message"_s, message}, {u"blocking"_s, blocking}};
}

// Expects count to be above limit: 300 against 280 with the label "X" gives "20 characters over
// the X limit." The thread check puts its own opening words in front of this text.
QString overLimit(int count, int limit, const QString &label)
{
    return u"%1 characters over the %2 limit."_s.arg(count - limit).arg(label);
}

// Joins with commas and puts "and" before the last phrase, so three phrases read "Posting to A, B
// and C".
QString confirmation(const QStringList &phrases)
{
    if (phrases.isEmpty())
        return u"No accounts selected"_s;
    if (phrases.size() == 1)
        return u"Posting to "_s + phrases.first();
    return u"Posting to "_s + phrases.mid(0, phrases.size() - 1).join(u", "_s) + u" and "_s + phrases.last();
}

} // namespace

// The target's own caption replaces the shared one when set. The caption is charged even when
// empty, so the list has at least one amount. A plain caption with two thread parts, one holding a
// link, gives 0.015, 0.015 and 0.20, together 0.23. The platform isn't checked here; preview calls
// this for X accounts.
QList<double> xRequestCosts(const PostTarget &target, const QString &caption)
{
    QStringList texts{target.captionOverride.value_or(caption)};
    const QJsonArray parts = target.options.value(u"thread"_s).toArray();
    for (const QJsonValue &p : parts) {
        if (p.isString() && !p.toString().trimmed().isEmpty())
            texts.append(p.toString());
    }
    QList<double> costs;
    for (const QString &text : std::as_const(texts))
        costs.append(containsLink(text) ? xLinkCost : xTextCost);
    return costs;
}

// Problems with the post itself are collected as issues in the answer, so the writer sees them all
// at once, while an unknown client ends the request with an error.
Reply PostsApi::preview(Request &r)
{
    const QJsonObject body = jsonBody(r);
    const QString clientId = requireString(body, u"client_id"_s);
    const auto client = m_tables.client(clientId);
    // A client the caller may not see gets the same answer as one that doesn't exist, so the reply
    // doesn't reveal which it is.
    if (!client || !r.who().canSee(clientId))
        fail(404, u"not_found"_s, u"That client doesn't exist."_s);
    const QString caption = optionalString(body, u"caption"_s).value_or(QString());
    // Without targets the loop below does nothing, and the answer is ok with no cost and "No
    // accounts selected".
    const QList<PostTarget> targets =
        readTargets(optionalArray(body, u"targets"_s).value_or(QJsonArray()), clientId, {});
    const bool hasMedia =
        !readMedia(optionalArray(body, u"media"_s).value_or(QJsonArray()), clientId).isEmpty();

    QJsonArray previews;
    QStringList phrases;
    double total = 0;
    bool ok = true;
    for (const PostTarget &t : targets) {
        const Account account = *m_tables.account(t.accountId);
        const QString text = t.captionOverride.value_or(caption);
        const int count = countFor(account.platform, text);
        const int limit = limitFor(account.platform);
        const bool onX = account.platform == u"x"_s;
        QJsonArray issues;
        if (count > limit)
            issues.append(issue(overLimit(count, limit, account.platformName()), true));

        // Keeps the same parts that xRequestCosts charges for, so the two filters have to change
        // together.
        QStringList thread;
        const QJsonArray parts = t.options.value(u"thread"_s).toArray();
        for (const QJsonValue &p : parts) {
            if (p.isString() && !p.toString().trimmed().isEmpty())
                thread.append(p.toString());
        }
        if (onX) {
            for (qsizetype i = 0; i < thread.size(); ++i) {
                // The caption is part 1, so index 0 is reported as part 2. Blank parts are already
                // gone and take no number.
                const int weight = xWeightedLength(thread[i]);
                if (weight > xCharacterLimit)
                    issues.append(issue(u"Part %1 of the thread is "_s.arg(i + 2) +
                                            overLimit(weight, xCharacterLimit, account.platformName()),
                                        true));
            }
        }
        if (account.platform == u"instagram"_s && !hasMedia)
            issues.append(issue(u"Instagram needs at least one photo or video."_s, true));
        // An expiring account can still post, so it gets a warning, and just when its end date is
        // known. Statuses other than connected and expiring block sending. The date is shown in
        // the client's time zone.
        if (account.status != u"connected"_s && account.status != u"expiring"_s)
            issues.append(issue(u"Reconnect this account under Clients before posting."_s, true));
        else if (account.status == u"expiring"_s && account.tokenExpiresAt)
            issues.append(issue(
                u"Access ends %1. Reconnect soon to keep posting."_s.arg(formatPattern(
                    inZone(account.tokenExpiresAt->toDateTime(), client->timezone), DatePattern::MonthDay)),
                false));

        double cost = 0;
        if (onX) {
            const QList<double> requests = xRequestCosts(t, caption);
            for (double c : requests)
                cost += c;
        }
        // Adds the unrounded cost; rounding waits until the answer is built, so rounding errors
        // don't pile up over many accounts.
        total += cost;
        // One blocking issue on one account makes the whole post not ok, while warnings leave the
        // result as it is.
        for (const QJsonValue &i : std::as_const(issues))
            ok = ok && !i[u"blocking"_s].toBool();
        phrases.append(u"@%1 on %2"_s.arg(account.handle, account.platformName()));
        previews.append(QJsonObject{{u"account_id"_s, account.id},
                                    {u"platform"_s, account.platform},
                                    {u"handle"_s, account.handle},
                                    {u"char_count"_s, count},
                                    {u"char_limit"_s, limit},
                                    {u"estimated_cost_usd"_s, roundedUsd(cost)},
                                    {u"issues"_s, issues}});
    }
    return Reply::json(QJsonObject{{u"ok"_s, ok},
                                   {u"confirmation"_s, confirmation(phrases)},
                                   {u"estimated_cost_usd"_s, roundedUsd(total)},
                                   {u"targets"_s, previews}});
}

} // namespace corvanel::server
