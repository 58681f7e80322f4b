#include "dav_fault_proxy.h"

#include <QtNetwork/QHostAddress>

namespace sync_test {

struct DavFaultProxy::Link : QObject {
    QPointer<QTcpSocket> client;
    QPointer<QTcpSocket> upstream;
    QByteArray pending;      // client bytes not yet looked at
    qint64 bodyLeft = 0;     // of the request being passed on
    qint64 dropAfter = -1;   // body bytes still to pass before the drop
    bool stalled = false;

    void closeBoth() {
        if (client) client->abort();
        if (upstream) upstream->abort();
    }
};

DavFaultProxy::DavFaultProxy(int upstreamPort) : upstreamPort_(upstreamPort) {
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] { accept(); });
}

void DavFaultProxy::arm(Fault fault, QByteArray method, QString pathPart, std::function<void()> before) {
    fault_ = fault;
    method_ = std::move(method);
    pathPart_ = std::move(pathPart);
    before_ = std::move(before);
    fired_ = false;
}

void DavFaultProxy::accept() {
    while (QTcpSocket* client = server_.nextPendingConnection()) {
        auto* link = new Link;
        link->setParent(client);
        link->client = client;
        auto* upstream = new QTcpSocket(client);
        link->upstream = upstream;
        upstream->connectToHost(QHostAddress::LocalHost, static_cast<quint16>(upstreamPort_));
        connect(upstream, &QTcpSocket::readyRead, link, [link] {
            if (link->client && !link->stalled) link->client->write(link->upstream->readAll());
        });
        connect(upstream, &QTcpSocket::disconnected, link, [link] {
            if (link->client) link->client->disconnectFromHost();
        });
        // The server is down: the client sees its connection go.
        connect(upstream, &QTcpSocket::errorOccurred, link, [link](QAbstractSocket::SocketError) {
            if (link->client && link->upstream && link->upstream->state() == QAbstractSocket::UnconnectedState) {
                link->client->abort();
            }
        });
        connect(client, &QTcpSocket::readyRead, this, [this, link] { fromClient(link); });
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    }
}

void DavFaultProxy::fromClient(Link* link) {
    if (!link->client || link->stalled) return;
    link->pending += link->client->readAll();
    for (;;) {
        if (link->bodyLeft > 0) {
            qint64 n = std::min<qint64>(link->bodyLeft, link->pending.size());
            if (link->dropAfter >= 0 && n > link->dropAfter) n = link->dropAfter;
            if (n > 0) {
                link->upstream->write(link->pending.left(n));
                link->pending.remove(0, n);
                link->bodyLeft -= n;
                if (link->dropAfter >= 0) link->dropAfter -= n;
            }
            if (link->dropAfter == 0) {
                // Part of the body is on its way; the connection goes now.
                link->upstream->flush();
                link->closeBoth();
                return;
            }
            if (link->bodyLeft > 0) return;
        }
        const qsizetype end = link->pending.indexOf("\r\n\r\n");
        if (end < 0) return;
        const QByteArray head = link->pending.left(end + 4);
        link->pending.remove(0, end + 4);
        ++requests_;
        const QList<QByteArray> first = head.left(head.indexOf("\r\n")).split(' ');
        const QByteArray method = first.value(0);
        const QString path = QString::fromUtf8(QByteArray::fromPercentEncoding(first.value(1)));
        qint64 length = 0;
        for (const QByteArray& line : head.split('\n')) {
            if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
        }
        const bool hit = !fired_ && fault_ != Fault::none && method == method_ && path.contains(pathPart_);
        if (hit) fired_ = true;
        const Fault fault = hit ? fault_ : Fault::none;
        if (fault == Fault::answer503 || fault == Fault::answer500) {
            link->client->write(fault == Fault::answer503
                                    ? "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"
                                    : "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            link->client->disconnectFromHost();
            link->pending.clear();
            return;
        }
        if (fault == Fault::stall) {
            link->stalled = true;
            return;
        }
        if (fault == Fault::before && before_) before_();
        link->upstream->write(head);
        link->bodyLeft = length;
        link->dropAfter = fault == Fault::dropMidBody ? std::max<qint64>(1, length / 2) : -1;
    }
}

}  // namespace sync_test
