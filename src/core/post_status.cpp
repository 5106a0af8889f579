/*
 * Translates between post statuses, their wire values and what the views show for them. One
 * constant table holds all of it: lookups by text scan the value column through rowOf, while
 * postStatusValue goes the other way by using the enumerator as an index. The display functions
 * take raw text and fall back to a default when no row matches, so an unknown status still
 * renders.
 */
#include "core/post_status.h"

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace corvanel {

namespace {

// What each status is called on the wire, what it says, which icon it wears and its colour.
struct StatusRow
{
    PostStatus status;
    QStringView value;
    QStringView label;
    QStringView icon;
    Tone::Value tone;
};

// Rows must stay in the enum's order, because postStatusValue indexes by enumerator: Published is
// 3 and so reads the fourth row, "published".
constexpr std::array<StatusRow, 5> statusTable{{
    {PostStatus::Draft, u"draft", u"Draft", u"pencil_circle_fill", Tone::Neutral},
    {PostStatus::Scheduled, u"scheduled", u"Scheduled", u"clock_fill", Tone::Info},
    {PostStatus::Publishing, u"publishing", u"Publishing", u"arrow_up_circle_fill", Tone::Info},
    {PostStatus::Published, u"published", u"Published", u"checkmark_alt_circle_fill", Tone::Success},
    {PostStatus::Failed, u"failed", u"Failed", u"exclamationmark_circle_fill", Tone::Danger},
}};

const StatusRow *rowOf(QStringView value)
{
    const auto found = std::find_if(statusTable.cbegin(), statusTable.cend(),
                                    [value](const StatusRow &row) { return row.value == value; });
    return found == statusTable.cend() ? nullptr : &*found;
}

} // namespace

std::optional<PostStatus> postStatusOf(QStringView value)
{
    const StatusRow *row = rowOf(value);
    return row ? std::optional(row->status) : std::nullopt;
}

QString postStatusValue(PostStatus status)
{
    // A value cast from outside the enum's range makes at() throw instead of reading past the
    // table.
    return statusTable.at(std::size_t(status)).value.toString();
}

const QStringList &postStatusValues()
{
    static const QStringList values = [] {
        QStringList all;
        for (const StatusRow &row : statusTable)
            all.append(row.value.toString());
        return all;
    }();
    return values;
}

QString statusLabel(const QString &status)
{
    if (const StatusRow *row = rowOf(status))
        return row->label.toString();
    // A target that has not been sent yet.
    if (status == u"pending")
        return u"Waiting"_s;
    return status;
}

QString statusIcon(const QString &status)
{
    // "pending" has a label but no row, so it takes the fallback icon here and the neutral tone in
    // statusTone.
    const StatusRow *row = rowOf(status);
    return row ? row->icon.toString() : u"pencil_circle_fill"_s;
}

Tone::Value statusTone(const QString &status)
{
    const StatusRow *row = rowOf(status);
    return row ? row->tone : Tone::Neutral;
}

} // namespace corvanel
