#pragma once

#include "data/api/api_client.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>

#include <qcoro/qcorotask.h>

namespace corvanel {

class Clock;

// One change the server announces. The data is whatever object the event carried.
struct LiveEvent
{
    QString type;
    QJsonObject data;
};

// Splits the bytes of a server-sent event stream into events, however the bytes are cut.
// Lines end with LF, CRLF or CR; "event:" names the event, "data:" lines are joined without
// separators, an empty line ends the event. Comments, other fields and events that are not
// complete or whose data is not a JSON object are dropped.
class LiveEventParser
{
public:
    // The most one event may hold, its unfinished line and its data together. A stream that sends more
    // without ending the event is not a stream of events.
    static constexpr qsizetype maxEventBytes = 1024 * 1024;

    QList<LiveEvent> feed(const QByteArray &bytes);
    void reset();
    // More than maxEventBytes arrived for one event: what came after it was dropped, and the parser
    // takes nothing more until reset.
    bool overflowed() const { return m_overflowed; }

private:
    // Whether the event in progress can take `more` bytes; marks the parser overflowed if not.
    bool holds(qsizetype more);
    void takeLine(const QByteArray &line, QList<LiveEvent> &events);

    QByteArray m_line;
    bool m_overflowed = false;
    bool m_skipLineFeed = false; // the last bytes ended in CR: an LF right after is part of that line end
    QString m_type;
    QString m_data;
};

// Keeps the server's event stream open while the user is signed in and passes its events on.
// Every successful connection first gives a "resync" event, so that listeners catch up on what
// they missed. A stream that fails or ends is opened again after 2, 4, 8, 16, then 30 seconds; so is
// one that falls silent or floods one event beyond what the parser holds.
class LiveEvents : public QObject
{
    Q_OBJECT

public:
    // The server writes at least a comment every 15 seconds; three missed in a row mean the
    // connection died without closing. Real time, like the server's comments: a test clock that
    // shortens waits must not shorten this, or every healthy stream would be dropped between comments.
    static constexpr std::chrono::milliseconds defaultIdleLimit{45'000};

    LiveEvents(ApiClient &api, Clock &clock, QObject *parent = nullptr,
               std::chrono::milliseconds idleLimit = defaultIdleLimit);
    ~LiveEvents() override;

    bool isRunning() const { return m_running; }
    void start();
    // Closes the stream and cancels a pending reconnect.
    void stop();
    // Stops for good: start() does nothing afterwards.
    void dispose();

Q_SIGNALS:
    void received(const corvanel::LiveEvent &event);

private:
    QCoro::Task<> connectStream();
    QCoro::Task<> reconnectAfter(std::chrono::milliseconds wait, quint64 generation);
    void scheduleReconnect();
    void read();
    void ended();
    void dropStream();
    // The stream ended, fell silent or overflowed: drop it and connect again after the usual wait.
    void dropAndReconnect();

    ApiClient &m_api;
    Clock &m_clock;
    ReplyPtr m_stream;
    LiveEventParser m_parser;
    // Restarted by every arrival on the open stream.
    QTimer m_idle;
    int m_reconnects = 0;
    bool m_running = false;
    bool m_disposed = false;
    // Moves on with every stop and every scheduled reconnect; a wait or a connection attempt
    // that finds it changed has been overtaken and ends quietly.
    quint64 m_generation = 0;
};

} // namespace corvanel
