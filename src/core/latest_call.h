#pragma once

#include <QObject>
#include <QPointer>

namespace corvanel {

// "Only the latest call may land": an object that starts asynchronous work takes a ticket for each
// start, and the work, once its answer is in, may touch the object only while its ticket is still
// the latest one and the object still exists. A newer start, `drop()` or the object's end all turn
// older tickets stale, so an answer that arrives late is simply dropped.
//
// The tracker is a member of the object it guards; a ticket holds a guarded pointer to that object,
// so checking a ticket after the object is gone is safe.
class LatestCall
{
public:
    class Ticket
    {
    public:
        Ticket() = default;

        // True while the owner exists and no newer call has started.
        bool isLatest() const { return m_owner && m_call->m_latest == m_number; }
        explicit operator bool() const { return isLatest(); }

    private:
        friend class LatestCall;
        Ticket(QObject *owner, const LatestCall *call, quint64 number)
            : m_owner(owner), m_call(call), m_number(number)
        {}

        QPointer<QObject> m_owner;
        const LatestCall *m_call = nullptr;
        quint64 m_number = 0;
    };

    // Starts a call on behalf of `owner` (the object this tracker is a member of): every earlier
    // ticket is stale from now on.
    Ticket start(QObject *owner) { return Ticket(owner, this, ++m_latest); }
    // Makes every ticket stale without starting a call.
    void drop() { ++m_latest; }

private:
    quint64 m_latest = 0;
};

} // namespace corvanel
