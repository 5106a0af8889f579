/*
 * Turns the facts around a draft into what blocks sending, what it costs, when it goes out and the
 * texts of the footer, and reads the server's reply into records. No function keeps state, so each
 * answer is worked out again from the values passed in. Two sources of trouble meet in the footer:
 * localIssues, worked out from the draft and its accounts, comes before serverIssues, taken from
 * the last check, and the confirmation shows only when both are empty. The second line and the
 * button label are built separately from the same facts.
 */
#include "features/composer/composer_rules.h"

#include "core/format.h"
#include "core/text_count.h"
#include "data/json_reader.h"
#include "data/models.h"

#include <algorithm>
#include <iterator>

using namespace Qt::StringLiterals;

namespace corvanel {

using When = ComposerDraft::When;

namespace {

// Per mode, in the order of When: the footer button's label and the success overlay's word.
struct ModeWords
{
    QStringView button;
    QStringView doneWord;
};
// Looked up with int(mode), so the rows must stay in the order of When; a swapped pair would still
// compile and show the wrong words.
constexpr ModeWords modeWords[] = {
    {u"Add to queue", u"Scheduled"},
    {u"Schedule", u"Scheduled"},
    {u"Post now", u"Publishing"},
    {u"Save draft", u"Saved"},
};
// Compares only the number of rows, not their order, and relies on Draft being the last mode.
static_assert(std::size(modeWords) == int(When::Draft) + 1);

} // namespace

// The server's check is read strictly: a reply of another shape is an error, never a partial check.
PreviewIssue PreviewIssue::fromJson(const QJsonObject &json)
{
    const RecordReader r(json, recordName);
    return PreviewIssue{
        .message = r.text(u"message"_s),
        .blocking = r.boolean(u"blocking"_s),
    };
}

TargetPreview TargetPreview::fromJson(const QJsonObject &json)
{
    const RecordReader r(json, recordName);
    return TargetPreview{
        .accountId = r.text(u"account_id"_s),
        .platform = r.text(u"platform"_s),
        .handle = r.text(u"handle"_s),
        .charCount = r.integer(u"char_count"_s),
        .charLimit = r.integer(u"char_limit"_s),
        .estimatedCostUsd = r.number(u"estimated_cost_usd"_s),
        .issues = r.list<PreviewIssue>(u"issues"_s),
    };
}

PreviewResult PreviewResult::fromJson(const QJsonObject &json)
{
    const RecordReader r(json, recordName);
    return PreviewResult{
        .ok = r.boolean(u"ok"_s),
        .confirmation = r.text(u"confirmation"_s),
        .estimatedCostUsd = r.number(u"estimated_cost_usd"_s),
        .targets = r.list<TargetPreview>(u"targets"_s),
    };
}

QString platformLabel(const QString &platform)
{
    if (platform == u"instagram")
        return u"Instagram"_s;
    if (platform == u"x")
        return u"X"_s;
    return platform;
}

QString atHandle(const QString &handle)
{
    return u"@"_s + handle;
}

bool canPostWith(const Account &account)
{
    // An account with any other status still appears in the selection, but localIssues then
    // reports that it needs to be reconnected.
    return account.status == u"connected" || account.status == u"expiring";
}

QString CaptionCounter::text() const
{
    return QString::number(count) + u" / "_s + QString::number(limit);
}

QString CaptionCounter::accessibleLabel() const
{
    QString label = platformLabel(platform) + u": "_s + QString::number(count) + u" of "_s +
                    QString::number(limit) + u" characters"_s;
    if (over())
        label += u", over the limit"_s;
    return label;
}

// The platform picks both the way of counting and the limit, so the same text can be over on one
// platform and fit on another.
CaptionCounter CaptionCounter::of(const QString &platform, const QString &text)
{
    return CaptionCounter{
        .platform = platform, .count = countFor(platform, text), .limit = limitFor(platform)};
}

QString nextCrop(const QString &crop)
{
    if (crop == u"1:1")
        return u"4:5"_s;
    if (crop == u"4:5")
        return u"9:16"_s;
    return u"1:1"_s;
}

double xTextCost(const QString &text)
{
    return containsLink(text) ? 0.20 : 0.015;
}

QString joinPhrases(const QStringList &phrases)
{
    // value(0) yields an empty string for an empty list, so last() below is reached only with two
    // phrases or more.
    if (phrases.size() <= 1)
        return phrases.value(0);
    return phrases.first(phrases.size() - 1).join(u", "_s) + u" and "_s + phrases.last();
}

// The order of the checks matters: the footer and a refused submission both show only the first
// entry.
QStringList localIssues(const ComposerFacts &facts)
{
    const ComposerDraft &draft = facts.draft;
    QStringList issues;
    // Two Instagram accounts without media would produce the same sentence twice; the search keeps
    // one. Issues that begin with a handle stay apart per account.
    const auto add = [&issues](const QString &issue) {
        if (!issues.contains(issue))
            issues.append(issue);
    };
    if (!facts.client)
        add(u"Choose a client."_s);
    // A draft may be saved before any account is chosen, and for the same reason it is not asked
    // for Instagram media below.
    if (draft.accounts.isEmpty() && draft.when != When::Draft)
        add(u"Choose at least one account."_s);
    for (const Account &account : facts.selected) {
        // Counted per account, because a custom caption can put one account over while the others
        // fit. A count of 290 against a limit of 280 reports 10 characters over.
        const CaptionCounter counter = CaptionCounter::of(account.platform, draft.textFor(account.id));
        if (counter.over())
            add(atHandle(account.handle) + u": "_s + QString::number(counter.count - counter.limit) +
                u" characters over the "_s + platformLabel(account.platform) + u" limit."_s);
        // The number of attachments includes tiles still uploading, so this issue goes away as
        // soon as a file is added; the unfinished upload is held back by primaryActionEnabled
        // instead.
        if (account.platform == u"instagram" && facts.attachments == 0 && draft.when != When::Draft)
            add(u"Instagram needs at least one photo or video."_s);
        if (!canPostWith(account))
            add(atHandle(account.handle) + u" needs to be reconnected."_s);
    }
    // A minute of grace keeps the current minute valid while the user is still writing. At
    // 12:00:30 the bound is 11:59:30, so a picked 12:00 passes and 11:59 does not.
    if (draft.when == When::Pick && draft.picked && *draft.picked < Timestamp(facts.now.addSecs(-60)))
        add(u"That time has passed."_s);
    return issues;
}

QStringList serverIssues(const ComposerFacts &facts)
{
    QStringList issues;
    // Findings of a stale check may already be corrected in the draft, so they must not go on
    // blocking it. Warnings are left out here and reach the user through footerSecondLine.
    if (facts.stale || !facts.serverPreview)
        return issues;
    for (const TargetPreview &target : facts.serverPreview->targets) {
        for (const PreviewIssue &issue : target.issues) {
            if (issue.blocking)
                issues.append(atHandle(target.handle) + u": "_s + issue.message);
        }
    }
    return issues;
}

QString confirmation(const ComposerFacts &facts)
{
    if (facts.selected.isEmpty())
        return u"No accounts selected"_s;
    QStringList phrases;
    for (const Account &account : facts.selected)
        phrases.append(atHandle(account.handle) + u" on "_s + platformLabel(account.platform));
    return (facts.draft.when == When::Draft ? u"Draft for "_s : u"Posting to "_s) + joinPhrases(phrases);
}

double estimatedCost(const ComposerFacts &facts)
{
    // Unlike serverIssues, this does not look at the stale flag: the last figure stays until a new
    // check replaces it or the check is dropped.
    if (facts.serverPreview)
        return facts.serverPreview->estimatedCostUsd;
    double cost = 0.0;
    for (const Account &account : facts.selected) {
        if (account.platform != u"x")
            continue;
        // Each X account pays for its own caption and again for each thread part with text. Two X
        // accounts, a caption with a link and one plain part give 2 × (0.20 + 0.015) = 0.43.
        cost += xTextCost(facts.draft.textFor(account.id));
        for (const QString &part : facts.draft.threadPosts())
            cost += xTextCost(part);
    }
    return cost;
}

std::optional<Timestamp> effectiveTime(const ComposerFacts &facts)
{
    // Without a default label, a compiler can warn when a mode is added to When and not handled
    // here.
    switch (facts.draft.when) {
    case When::Queue:
        return facts.queueSlot;
    case When::Pick:
        return facts.draft.picked;
    case When::Now:
        return Timestamp(facts.now);
    case When::Draft:
        break;
    }
    return std::nullopt;
}

QString zoneOf(const ComposerFacts &facts)
{
    return facts.client ? facts.client->timezone : u"UTC"_s;
}

QString whenText(const ComposerFacts &facts)
{
    const QString zone = zoneOf(facts);
    const auto timeInZone = [&](const Timestamp &time) {
        return formatWhen(time.toDateTime(), zone, facts.now) + u" ("_s + shortZone(zone) + u")"_s;
    };
    switch (facts.draft.when) {
    case When::Queue:
        // A missing slot counts as still being looked for only when the client has posting times;
        // without them there is nothing to wait for.
        if (facts.queueSlot)
            return u"Next free slot: "_s + timeInZone(*facts.queueSlot);
        if (facts.client && !facts.client->postingTimes.isEmpty())
            return u"Finding the next free slot…"_s;
        return u"No posting times set for this client"_s;
    case When::Pick:
        return facts.draft.picked ? timeInZone(*facts.draft.picked) : u"Choose a date and time"_s;
    case When::Now:
        return u"Publishes as soon as you tap Post Now"_s;
    case When::Draft:
        return u"Saved for later; it won't be published"_s;
    }
    return {};
}

QString footerFirstLine(const ComposerFacts &facts)
{
    const QStringList issues = localIssues(facts) + serverIssues(facts);
    return issues.isEmpty() ? confirmation(facts) : issues.first();
}

bool footerFirstIsIssue(const ComposerFacts &facts)
{
    // Must test the same two lists that footerFirstLine joins, or the line would be marked as an
    // issue while showing the confirmation, or the reverse.
    return !localIssues(facts).isEmpty() || !serverIssues(facts).isEmpty();
}

QString footerSecondLine(const ComposerFacts &facts)
{
    QStringList parts;
    const std::optional<Timestamp> time = effectiveTime(facts);
    // For Now the time would only repeat the present moment. A queue without a known slot and a
    // draft have no time and add nothing either.
    if (time && facts.draft.when != When::Now) {
        const QString zone = zoneOf(facts);
        parts.append(formatWhen(time->toDateTime(), zone, facts.now) + u" "_s + shortZone(zone));
    }
    const double cost = estimatedCost(facts);
    // Without a held check and without X accounts the estimate is 0, and the cost is left out.
    if (cost > 0)
        parts.append(u"X cost ≈ "_s + formatUsd(cost));
    // A warning is shown only once nothing blocks sending, so it does not compete with the issue
    // on the first line.
    if (facts.serverPreview && !footerFirstIsIssue(facts)) {
        for (const TargetPreview &target : facts.serverPreview->targets) {
            const auto warning = std::find_if(target.issues.cbegin(), target.issues.cend(),
                                              [](const PreviewIssue &i) { return !i.blocking; });
            if (warning != target.issues.cend()) {
                parts.append(warning->message);
                // Stops at the first target that has a warning, so at most one is shown for the
                // whole post.
                break;
            }
        }
    }
    if (facts.uploading)
        parts.append(u"Uploading…"_s);
    return parts.join(u"  ·  "_s);
}

QString buttonLabel(const ComposerFacts &facts)
{
    // Tested before the mode, so a running upload replaces the label in every mode.
    if (facts.uploading)
        return u"Uploading…"_s;
    // Only an edited post with a picked time says Save; the other modes keep their words from the
    // table when editing.
    if (facts.draft.when == When::Pick && facts.editing)
        return u"Save"_s;
    return modeWords[int(facts.draft.when)].button.toString();
}

bool primaryActionEnabled(const ComposerFacts &facts)
{
    return !facts.uploading && !facts.submitting && facts.client.has_value();
}

QString doneWord(When mode)
{
    return modeWords[int(mode)].doneWord.toString();
}

} // namespace corvanel
