#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace corvanel {

// The colour roles that view models hand to the views; a view turns one into its theme colour with
// Theme.colors.forTone.
class Tone
{
    Q_GADGET

public:
    enum Value
    {
        Ink,
        Secondary,
        Accent,
        Success,
        Info,
        Danger,
        // Every status without a colour of its own.
        Neutral,
        // The fixed grey behind a row's "Duplicate" swipe button.
        Grey,
    };
    Q_ENUM(Value)
};

// The statuses a post moves through.
enum class PostStatus
{
    Draft,
    Scheduled,
    Publishing,
    Published,
    Failed,
};

// The status a value of the wire names; none for any other text (the comparison is exact).
std::optional<PostStatus> postStatusOf(QStringView value);
// The value a status is written as: "draft", "scheduled", "publishing", "published", "failed".
QString postStatusValue(PostStatus status);
// Every status value, in the order above.
const QStringList &postStatusValues();

// The word for a post or target status value: "Draft", "Scheduled", "Publishing", "Published",
// "Failed", "Waiting" for a target's "pending"; any other value is shown as it is.
QString statusLabel(const QString &status);
// The icon (a ligature of the icon font) of a status value; a pencil for any value not listed.
QString statusIcon(const QString &status);
// The colour role of a status value; neutral for any value not listed.
Tone::Value statusTone(const QString &status);

} // namespace corvanel
