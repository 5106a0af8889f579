#include "state/shell_rules.h"

#include "core/breakpoints.h"
#include "core/notifications.h"
#include "data/api/live_events.h"
#include "data/repository.h"
#include "state/app_state.h"
#include "state/notifiers.h"
#include "state/router.h"

using namespace Qt::StringLiterals;

namespace corvanel {

ShellLayout shellLayoutFor(double windowWidth)
{
    if (windowWidth >= breakpoints::veryWide)
        return ShellLayout::VeryWide;
    if (windowWidth >= breakpoints::wide)
        return ShellLayout::Wide;
    return ShellLayout::Narrow;
}

double detailPaneWidth(double windowWidth, bool postSelected)
{
    if (!postSelected || shellLayoutFor(windowWidth) != ShellLayout::VeryWide)
        return 0;
    return windowWidth >= breakpoints::widerDetail ? 440 : 380;
}

QString offlinePillText(int pendingCount)
{
    if (pendingCount < 1)
        return u"Offline · showing saved data"_s;
    return u"Offline · %1 change%2 will sync"_s.arg(pendingCount).arg(pendingCount == 1 ? u""_s : u"s"_s);
}

QString newPostRefusal(int activeClientCount)
{
    return activeClientCount > 0 ? QString() : u"Add a client first (Settings → Clients)."_s;
}

ShellState::ShellState(QObject *parent) : ShellState(AppState::current(), LocalNotifier::instance(), parent)
{}

ShellState::ShellState(AppState &state, LocalNotifier &notifier, QObject *parent)
    : QObject(parent), m_state(state), m_notifier(notifier)
{
    Repository *repository = m_state.repository();
    connect(repository, &Repository::onlineChanged, this, &ShellState::offlineChanged);
    connect(repository, &Repository::notice, this,
            [this](const Notice &n) { Q_EMIT notice(n.message, n.error); });
    connect(repository, &Repository::notification, this, &ShellState::onNotification);
    connect(&m_state, &AppState::pendingCountChanged, this, &ShellState::onPendingCount);
    connect(m_state.selectedPostId(), &SelectedPostNotifier::changed, this, &ShellState::layoutChanged);
    onPendingCount();
}

void ShellState::setWindowWidth(double width)
{
    if (qFuzzyCompare(m_windowWidth, width))
        return;
    m_windowWidth = width;
    Q_EMIT layoutChanged();
}

double ShellState::detailPaneWidth() const
{
    return corvanel::detailPaneWidth(m_windowWidth, m_state.selectedPostId()->id().has_value());
}

bool ShellState::offline() const
{
    return !m_state.repository()->isOnline();
}

QString ShellState::offlineText() const
{
    return offlinePillText(m_state.pendingCount());
}

bool ShellState::newPost()
{
    const QString refusal = newPostRefusal(m_state.activeClients()->count());
    if (refusal.isEmpty())
        return true;
    // The notice names the clients page; the user is taken there to add one.
    Q_EMIT notice(refusal, false);
    m_state.router()->go(u"/settings/clients"_s);
    return false;
}

void ShellState::selectClient(const QString &clientId)
{
    m_state.selectedClientId()->selectId(clientId);
    m_state.selectedPostId()->clear();
}

void ShellState::onNotification(const LiveEvent &event)
{
    const LiveNotification n = LiveNotification::fromEventData(event.data);
    m_notifier.show(n.title, n.body);
    Q_EMIT notice(n.noticeText(), n.error);
}

void ShellState::onPendingCount()
{
    Q_EMIT offlineChanged();
    // The first change waiting for the server is when the shell asks, once.
    if (!m_permissionAsked && m_state.pendingCount() > 0) {
        m_permissionAsked = true;
        m_notifier.requestPermission();
    }
}

} // namespace corvanel
