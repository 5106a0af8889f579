/*
 * Turns the byte stream from openEvents() into received() signals and keeps such a stream open
 * from start() until stop(). connectStream() opens it, read() feeds arriving bytes to the parser
 * and emits what comes out, and an end, a silence or an overflow leads through dropAndReconnect()
 * to a timed wait that calls connectStream() again. Code that goes on after a wait or after
 * listeners have run compares m_generation with the value noted before, and gives up when it
 * differs. The parser carries unfinished lines between reads, so it is reset for each new stream.
 */
#include "data/api/live_events.h"

#include "core/clock.h"

#include <QJsonDocument>
#include <QNetworkReply>
#include <QPointer>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace corvanel {

QList<LiveEvent> LiveEventParser::feed(const QByteArray &bytes)
{
    QList<LiveEvent> events;
    if (m_overflowed)
        return events;
    qsizetype start = 0;
    // A CR at the end of the previous read has already closed its line. An LF opening this read
    // would otherwise count as an empty line and end the event too early.
    if (m_skipLineFeed && !bytes.isEmpty()) {
        m_skipLineFeed = false;
        if (bytes.front() == '\n')
            start = 1;
    }
    for (qsizetype i = start; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (c != '\n' && c != '\r')
            continue;
        if (!holds(i - start))
            return events;
        m_line += bytes.mid(start, i - start);
        takeLine(m_line, events);
        m_line.clear();
        if (c == '\r') {
            if (i + 1 == bytes.size())
                m_skipLineFeed = true;
            else if (bytes.at(i + 1) == '\n')
                ++i;
        }
        start = i + 1;
    }
    // The rest has no line end yet and waits in m_line for the next read. It is counted now, so
    // that an endless line overflows too.
    if (holds(bytes.size() - start))
        m_line += bytes.mid(start);
    return events;
}

// With 1,000,000 characters of data gathered, a line of 48,576 bytes just fits the 1,048,576
// allowed; one byte more overflows.
bool LiveEventParser::holds(qsizetype more)
{
    // The data gathered so far is counted in characters, never more than the bytes they came from.
    if (m_line.size() + more + m_data.size() <= maxEventBytes)
        return true;
    reset();
    m_overflowed = true;
    return false;
}

void LiveEventParser::reset()
{
    m_overflowed = false;
    m_line.clear();
    m_skipLineFeed = false;
    m_type.clear();
    m_data.clear();
}

void LiveEventParser::takeLine(const QByteArray &line, QList<LiveEvent> &events)
{
    if (line.isEmpty()) {
        if (!m_type.isEmpty() && !m_data.isEmpty()) {
            const auto document = QJsonDocument::fromJson(m_data.toUtf8());
            if (document.isObject())
                events.append(LiveEvent{m_type, document.object()});
        }
        // Cleared even when the event was dropped, so that nothing of it runs into the next one.
        m_type.clear();
        m_data.clear();
        return;
    }
    // Decoded per line, so that a character cut between two reads arrives whole.
    const QString text = QString::fromUtf8(line);
    // A second "event:" line replaces the name, while "data:" lines add up: `data: {"a":` and then
    // `data: 1}` give `{"a":1}`.
    if (text.startsWith(u"event:"))
        m_type = text.mid(6).trimmed();
    else if (text.startsWith(u"data:"))
        m_data += text.mid(5).trimmed();
}

LiveEvents::LiveEvents(ApiClient &api, Clock &clock, QObject *parent, std::chrono::milliseconds idleLimit)
    : QObject(parent), m_api(api), m_clock(clock)
{
    m_idle.setSingleShot(true);
    m_idle.setInterval(idleLimit);
    connect(&m_idle, &QTimer::timeout, this, &LiveEvents::dropAndReconnect);
}

LiveEvents::~LiveEvents()
{
    stop();
}

void LiveEvents::start()
{
    if (m_running || m_disposed)
        return;
    m_running = true;
    connectStream();
}

void LiveEvents::stop()
{
    m_running = false;
    // Overtakes a connection attempt or a reconnect that is still waiting; dropStream() reaches
    // only a stream already open.
    ++m_generation;
    dropStream();
}

void LiveEvents::dispose()
{
    stop();
    m_disposed = true;
}

QCoro::Task<> LiveEvents::connectStream()
{
    QPointer<LiveEvents> self(this);
    const quint64 generation = m_generation;
    ReplyPtr stream;
    try {
        stream = co_await m_api.openEvents();
    } catch (const std::exception &) {
        // No server, no live updates there, or no valid session: none of it is shown; try later.
        if (self && generation == m_generation)
            scheduleReconnect();
        co_return;
    }
    // Stopped or destroyed while connecting: nobody else holds the stream that has just opened, so
    // it is ended here.
    if (!self || generation != m_generation) {
        stream->abort();
        co_return;
    }

    m_stream = std::move(stream);
    m_reconnects = 0;
    m_parser.reset();
    m_idle.start();
    // Bytes or an end that came before these connections are not signalled again, hence the direct
    // calls below.
    connect(m_stream.get(), &QNetworkReply::readyRead, this, &LiveEvents::read);
    connect(m_stream.get(), &QNetworkReply::finished, this, &LiveEvents::ended);
    Q_EMIT received(LiveEvent{u"resync"_s, {}});
    // A listener may have stopped the stream; otherwise take what came with the headers.
    if (self && generation == m_generation && m_stream->isFinished())
        ended();
    else if (self && generation == m_generation)
        read();
}

void LiveEvents::read()
{
    const quint64 generation = m_generation;
    while (m_stream && m_stream->bytesAvailable() > 0) {
        m_idle.start();
        const auto events = m_parser.feed(m_stream->readAll());
        for (const auto &event : events) {
            Q_EMIT received(event);
            if (generation != m_generation)
                return; // a listener stopped the stream
        }
        if (m_parser.overflowed()) {
            dropAndReconnect();
            return;
        }
    }
}

void LiveEvents::ended()
{
    // read() may already have dropped the stream, after an overflow or through a listener;
    // dropping again would count one failure twice.
    const quint64 generation = m_generation;
    read();
    if (generation != m_generation)
        return;
    dropAndReconnect();
}

void LiveEvents::dropAndReconnect()
{
    dropStream();
    scheduleReconnect();
}

void LiveEvents::dropStream()
{
    m_idle.stop();
    if (!m_stream)
        return;
    // Disconnected first: aborting finishes the reply at once, which must not count as an end.
    m_stream->disconnect(this);
    m_stream->abort();
    m_stream.reset();
}

void LiveEvents::scheduleReconnect()
{
    if (!m_running)
        return;
    ++m_reconnects;
    // The first failure waits 1 << 1 = 2 seconds, the fourth 16; from the fifth on 1 << 5 = 32 is
    // cut to 30. The inner limit also keeps the shift within an int.
    const auto wait =
        std::min<std::chrono::milliseconds>(std::chrono::seconds(1 << std::min(m_reconnects, 5)), 30s);
    // The new number leaves at most one wait current: an older one wakes, finds itself passed and
    // ends.
    reconnectAfter(wait, ++m_generation);
}

QCoro::Task<> LiveEvents::reconnectAfter(std::chrono::milliseconds wait, quint64 generation)
{
    QPointer<LiveEvents> self(this);
    co_await m_clock.sleepFor(wait);
    if (self && m_running && generation == m_generation)
        connectStream();
}

} // namespace corvanel
