// The local model server as a process of its own, for runs of the real app
// and outside clients: listens on 127.0.0.1 (the port given, or any), prints
// the port and answers until killed.
//
//   ai_server_helper [port] [answer] [times]
//   (port 0: any; the answer of every chat call; a stream sends the answer
//   whole as one piece `times` over, as fast as the loop turns)
//   ai_server_helper port --by-prompt FILE
//   (FILE: a JSON object; a chat whose last message contains a key gets
//   that key's value as its answer, streamed or whole; an object value is
//   the whole reply body of a chat that is not streamed, a tool call say)
#include "support/ai_test_server.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    AiTestServer server;
    const quint16 port = argc > 1 ? quint16(QByteArray(argv[1]).toUInt()) : 0;
    if (argc > 3 && QByteArray(argv[2]) == "--by-prompt") {
        QFile f(QString::fromLocal8Bit(argv[3]));
        if (!f.open(QIODevice::ReadOnly)) return 1;
        const std::optional<Json> map = json::parse(f.readAll());
        if (!map || !map->is_object()) return 1;
        for (auto it = map->begin(); it != map->end(); ++it) {
            const QString key = QString::fromStdString(it.key());
            if (it.value().is_string()) {
                const QString text = QString::fromStdString(it.value().get<std::string>());
                server.answersByPrompt.push_back({key, text});
                server.streamsByPrompt.push_back({key, text});
            } else if (it.value().is_object()) {
                // A whole reply body: a tool call in the OpenAI shape.
                server.repliesByPrompt.push_back({key, it.value()});
            }
        }
    } else if (argc > 2) {
        server.answer = QString::fromUtf8(argv[2]);
    }
    if (argc > 3 && QByteArray(argv[2]) != "--by-prompt") {
        for (int i = QByteArray(argv[3]).toInt(); i > 0; --i) server.pieces << server.answer;
        server.pieceDelayMs = 0;
    }
    if (!server.listen(port)) return 1;
    std::printf("%u\n", unsigned(server.port()));
    std::fflush(stdout);
    return app.exec();
}
