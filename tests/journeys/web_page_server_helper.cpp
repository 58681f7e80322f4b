// A web site on 127.0.0.1 for the whiteboard's web card journey: a page
// whose meta tags name its title, description, site and picture, the
// picture itself, and a page that is not there. Prints its port, then
// serves until killed.
//
//   web_page_server_helper
#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <cstdio>
#include <map>
#include <memory>

namespace web_page_server {

QByteArray lakePng() {
    QImage image(240, 140, QImage::Format_RGB32);
    image.fill(QColor(0x4F, 0xC3, 0xF7));
    QPainter p(&image);
    p.fillRect(QRect(0, 90, 240, 50), QColor(0x1E, 0x88, 0xE5));
    p.setBrush(QColor(0x2E, 0x7D, 0x32));
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygon({QPoint(20, 90), QPoint(80, 20), QPoint(140, 90)}));
    p.end();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

QByteArray reply(const QByteArray& status, const QByteArray& type, const QByteArray& body) {
    return "HTTP/1.1 " + status + "\r\nContent-Type: " + type + "\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

}  // namespace web_page_server

int main(int argc, char** argv) {
    using namespace web_page_server;
    QCoreApplication app(argc, argv);
    const QByteArray page =
        "<!doctype html><html><head><title>ignored</title>"
        "<meta property=\"og:title\" content=\"Camp by the lake\">"
        "<meta property=\"og:description\" content=\"Two days, one tent &amp; a canoe\">"
        "<meta property=\"og:site_name\" content=\"Lakeside\">"
        "<meta property=\"og:image\" content=\"pictures/lake.png\"></head><body>Camp</body></html>";
    const std::map<QByteArray, QByteArray> answers{
        {"/camp", reply("200 OK", "text/html; charset=utf-8", page)},
        {"/pictures/lake.png", reply("200 OK", "image/png", lakePng())},
    };
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost)) return 1;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, buffer, &answers] {
                *buffer += socket->readAll();
                const qsizetype end = buffer->indexOf("\r\n\r\n");
                if (end < 0) return;
                const QByteArray path = buffer->left(end).split(' ').value(1);
                buffer->clear();
                const auto it = answers.find(path);
                socket->write(it != answers.end() ? it->second : reply("404 Not Found", "text/plain", "not here"));
                socket->disconnectFromHost();
            });
        }
    });
    std::printf("%d\n", int(server.serverPort()));
    std::fflush(stdout);
    return app.exec();
}
