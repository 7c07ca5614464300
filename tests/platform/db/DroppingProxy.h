#pragma once
// A TCP relay between the program and a PostgreSQL server that loses the connection the way
// networks and servers do, at a chosen moment: when the client sends a statement containing
// a trigger text, the relay either drops the connection before the server sees it, or
// passes it on and drops the connection when the server answers (the statement has run, the
// client never hears so), or drops the client's side only, before the server sees the
// statement, leaving the server's side open and silent (a link dead on the way, which the
// server does not notice). It can also refuse every new connection (the server unreachable)
// and counts what the client sent, so that a test sees whether a statement went twice.
// Statements travel in clear: the test servers do not use SSL.
#include "platform/db/Connection.h"

#include <QByteArray>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace testdb {

class DroppingProxy
{
public:
    enum class Drop { BeforeServer, AfterAnswer, Silently };

    explicit DroppingProxy(int serverPort) : m_serverPort(serverPort)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = loopback(0);
        socklen_t length = sizeof address;
        if (::bind(m_listen, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
            && ::listen(m_listen, 16) == 0
            && ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { relay(); });
    }

    ~DroppingProxy()
    {
        m_stop = true;
        m_thread.join();
        for (const Pair &p : m_pairs) {
            ::close(p.client);
            ::close(p.server);
        }
        for (int server : m_silent)
            ::close(server);
        ::close(m_listen);
    }

    DroppingProxy(const DroppingProxy &) = delete;
    DroppingProxy &operator=(const DroppingProxy &) = delete;

    int port() const { return m_port; }
    // `server`'s parameters, reaching it through the relay.
    platform::db::ConnectionParams through(platform::db::ConnectionParams server) const
    {
        server.host = QStringLiteral("127.0.0.1");
        server.port = m_port;
        return server;
    }

    // The next client message containing `trigger` loses its connection as `drop` says.
    void arm(const QByteArray &trigger, Drop drop)
    {
        std::lock_guard lock(m_mutex);
        m_trigger = trigger;
        m_drop = drop;
    }
    bool fired() const
    {
        std::lock_guard lock(m_mutex);
        return m_trigger.isEmpty();
    }
    // While refusing, every new connection is closed at once.
    void setRefusing(bool refusing) { m_refusing = refusing; }

    // How many connections have ended (by either side or by a drop).
    int ended() const { return m_ended; }

    // How often the client sent `text` to the relay (dropped messages included).
    int sent(const QByteArray &text) const
    {
        std::lock_guard lock(m_mutex);
        return static_cast<int>(m_sent.count(text));
    }

private:
    struct Pair
    {
        int client = -1;
        int server = -1;
        bool dropOnAnswer = false;
    };

    static sockaddr_in loopback(int port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        return address;
    }

    void accept()
    {
        const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            return;
        if (m_refusing) {
            ::close(client);
            return;
        }
        const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in address = loopback(m_serverPort);
        if (::connect(server, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
            ::close(server);
            ::close(client);
            return;
        }
        m_pairs.push_back({client, server});
    }

    static bool sendAll(int fd, const char *data, ssize_t size)
    {
        while (size > 0) {
            const ssize_t n = ::send(fd, data, static_cast<size_t>(size), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            data += n;
            size -= n;
        }
        return true;
    }

    // Moves what arrived on one side of `p` to the other; false when the pair is done.
    bool pass(Pair &p, bool fromClient)
    {
        char buffer[65536];
        const ssize_t n = ::recv(fromClient ? p.client : p.server, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        if (!fromClient)
            return !p.dropOnAnswer && sendAll(p.client, buffer, n);
        const QByteArray chunk(buffer, n);
        std::lock_guard lock(m_mutex);
        m_sent += chunk;
        if (!m_trigger.isEmpty() && chunk.contains(m_trigger)) {
            m_trigger.clear();
            if (m_drop == Drop::BeforeServer)
                return false;
            if (m_drop == Drop::Silently) {
                m_silent.push_back(p.server);
                p.server = -1;
                return false;
            }
            p.dropOnAnswer = true;
        }
        return sendAll(p.server, buffer, n);
    }

    void relay()
    {
        while (!m_stop) {
            std::vector<pollfd> fds{{m_listen, POLLIN, 0}};
            for (const Pair &p : m_pairs) {
                fds.push_back({p.client, POLLIN, 0});
                fds.push_back({p.server, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), 50) <= 0)
                continue;
            if (fds[0].revents & POLLIN)
                accept();
            std::vector<Pair> kept;
            for (size_t i = 0; i < fds.size() / 2; ++i) {
                Pair p = m_pairs[i];
                bool alive = true;
                if (fds[1 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR))
                    alive = pass(p, true);
                if (alive && (fds[2 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR)))
                    alive = pass(p, false);
                if (alive) {
                    kept.push_back(p);
                } else {
                    ::close(p.client);
                    ::close(p.server);
                    ++m_ended;
                }
            }
            // Connections accepted in this round come after the polled ones.
            for (size_t i = fds.size() / 2; i < m_pairs.size(); ++i)
                kept.push_back(m_pairs[i]);
            m_pairs = std::move(kept);
        }
    }

    int m_serverPort;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_refusing{false};
    std::atomic<int> m_ended{0};
    mutable std::mutex m_mutex;
    QByteArray m_trigger;
    Drop m_drop = Drop::BeforeServer;
    QByteArray m_sent;
    std::vector<Pair> m_pairs;  // the relay thread's own
    std::vector<int> m_silent;  // servers' ends of dropped links, kept open and silent
    std::thread m_thread;
};

}  // namespace testdb
