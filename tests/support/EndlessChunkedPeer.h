#pragma once

// A peer on its own thread that answers with a chunked body that never ends: its first bytes,
// then 64 KiB chunks of filler as fast as the socket takes them, until the reader goes away or
// `most` bytes are out. It answers the first connection only, or every one it is offered. And the
// process's own memory figures, to see what reading such a body costs.

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

namespace ostrel::test {

class EndlessChunkedPeer {
public:
    struct Answer {
        QByteArray contentType; // none: no Content-Type header
        QByteArray start;       // sent as the first chunk
        char filler = 'x';
        bool everyConnection = false;
    };

    explicit EndlessChunkedPeer(qint64 most) : EndlessChunkedPeer(most, Answer{}) {}
    EndlessChunkedPeer(qint64 most, Answer answer) : m_most(most), m_answer(std::move(answer))
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(m_listener, m_answer.everyConnection ? 4 : 1);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] {
            do
                serve();
            while (m_answer.everyConnection && !m_stop);
        });
    }
    ~EndlessChunkedPeer()
    {
        m_stop = true;
        ::shutdown(m_listener, SHUT_RDWR);
        m_thread.join();
        ::close(m_listener);
    }
    EndlessChunkedPeer(const EndlessChunkedPeer &) = delete;
    EndlessChunkedPeer &operator=(const EndlessChunkedPeer &) = delete;

    QUrl url(const QString &path = QStringLiteral("/feed")) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port) + path);
    }
    qint64 sent() const { return m_sent; }

private:
    void serve()
    {
        const int peer = ::accept(m_listener, nullptr, nullptr);
        if (peer < 0)
            return;
        char request[4096];
        (void)::recv(peer, request, sizeof request, 0);
        QByteArray head = "HTTP/1.1 200 OK\r\n";
        if (!m_answer.contentType.isEmpty())
            head += "Content-Type: " + m_answer.contentType + "\r\n";
        head += "Transfer-Encoding: chunked\r\n\r\n";
        if (!m_answer.start.isEmpty())
            head += QByteArray::number(m_answer.start.size(), 16) + "\r\n" + m_answer.start + "\r\n";
        bool open = ::send(peer, head.constData(), size_t(head.size()), MSG_NOSIGNAL) == head.size();
        const QByteArray chunk = "10000\r\n" + QByteArray(0x10000, m_answer.filler) + "\r\n";
        while (open && !m_stop && m_sent < m_most) {
            const ssize_t written = ::send(peer, chunk.constData(), size_t(chunk.size()), MSG_NOSIGNAL);
            open = written > 0;
            if (open)
                m_sent += written;
        }
        ::close(peer);
    }

    const qint64 m_most;
    const Answer m_answer;
    int m_listener = -1;
    quint16 m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_sent{0};
};

// A figure of /proc/self/status in KiB ("VmRSS:", "VmHWM:"); -1 when it cannot be read.
inline qint64 statusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace ostrel::test
