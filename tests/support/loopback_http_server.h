#pragma once
// A web server on 127.0.0.1 for download tests.
#include <gtest/gtest.h>

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QUrl>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <map>
#include <memory>

// Answers each path with its fixed bytes; a path with no answer keeps the
// connection open and says nothing. Records every request head it got.
class LoopbackHttpServer {
public:
    LoopbackHttpServer() {
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost));
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    *buffer += socket->readAll();
                    const qsizetype end = buffer->indexOf("\r\n\r\n");
                    if (end < 0) return;
                    const QByteArray head = buffer->left(end);
                    buffer->clear();
                    heads.append(head);
                    const QByteArray path = head.split(' ').value(1);
                    auto answer = answers.find(path);
                    if (answer == answers.end()) return;  // a server that never answers
                    socket->write(answer->second);
                    socket->disconnectFromHost();
                });
            }
        });
    }

    QUrl url(const QByteArray& path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()) + QString::fromLatin1(path));
    }

    static QByteArray reply(const QByteArray& status, const QByteArray& body, const QByteArray& extra = {}) {
        return "HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(body.size()) +
               "\r\nConnection: close\r\n" + extra + "\r\n" + body;
    }

    std::map<QByteArray, QByteArray> answers;
    QList<QByteArray> heads;

private:
    QTcpServer server_;
};

