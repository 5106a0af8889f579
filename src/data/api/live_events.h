#pragma once

#include "data/api/api_client.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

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
    QList<LiveEvent> feed(const QByteArray &bytes);
    void reset();

private:
    void takeLine(const QByteArray &line, QList<LiveEvent> &events);

    QByteArray m_line;
    bool m_skipLineFeed = false; // the last bytes ended in CR: an LF right after is part of that line end
    QString m_type;
    QString m_data;
};

// Keeps the server's event stream open while the user is signed in and passes its events on.
// Every successful connection first gives a "resync" event, so that listeners catch up on what
// they missed. A stream that fails or ends is opened again after 2, 4, 8, 16, then 30 seconds.
class LiveEvents : public QObject
{
    Q_OBJECT

public:
    LiveEvents(ApiClient &api, Clock &clock, QObject *parent = nullptr);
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

    ApiClient &m_api;
    Clock &m_clock;
    ReplyPtr m_stream;
    LiveEventParser m_parser;
    int m_reconnects = 0;
    bool m_running = false;
    bool m_disposed = false;
    // Moves on with every stop and every scheduled reconnect; a wait or a connection attempt
    // that finds it changed has been overtaken and ends quietly.
    quint64 m_generation = 0;
};

} // namespace corvanel
