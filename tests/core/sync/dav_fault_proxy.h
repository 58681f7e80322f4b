#pragma once
// A small HTTP proxy of ours on 127.0.0.1 in front of the test's WebDAV
// server, which can spoil one chosen request: drop the connection after part
// of its body, answer 503 or 500, stall it, or run a step before passing it on. It
// runs on the thread's event loop, so whoever waits must keep that running.
#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <functional>

namespace sync_test {

class DavFaultProxy : public QObject {
public:
    enum class Fault { none, dropMidBody, answer503, answer500, stall, before };

    explicit DavFaultProxy(int upstreamPort);
    int port() const { return server_.serverPort(); }

    // The first request after this whose method and path match gets the fault.
    void arm(Fault fault, QByteArray method, QString pathPart, std::function<void()> before = {});
    bool fired() const { return fired_; }
    int requests() const { return requests_; }

private:
    struct Link;
    void accept();
    void fromClient(Link* link);

    QTcpServer server_;
    int upstreamPort_;
    Fault fault_ = Fault::none;
    QByteArray method_;
    QString pathPart_;
    std::function<void()> before_;
    bool fired_ = false;
    int requests_ = 0;
};

}  // namespace sync_test
