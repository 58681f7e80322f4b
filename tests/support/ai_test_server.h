#pragma once
// A local HTTP server on 127.0.0.1 that speaks the three model APIs the app
// talks to: OpenAI chat completions (JSON and server-sent events with a usage
// chunk and "[DONE]"), Ollama (JSON and one object per line) and Anthropic
// messages (JSON and typed events), with embeddings and model lists. A test
// scripts the answer, how a stream is cut into pieces and bytes, and faults:
// an error status with its body, headers that come late, a connection that
// drops mid-stream. Compiled once, in ai_test_server.cpp, whose object the
// helper process that runs it links too: inline, its JSON building was
// compiled again in every test batch that included it.
#include "utils/json.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTimer>
#include <QtNetwork/QTcpServer>
#include "core/ai/ai_config.h"

#include <QtNetwork/QTcpSocket>

#include <cmath>
#include <memory>
#include <optional>

struct AiServerFault {
    int status = 0;            // 0: answer normally
    QByteArray body{};           // the body of an error status
    int headerDelayMs = 0;     // wait before anything is written
    int dropAfterPieces = -1;  // a stream breaks off after this many body chunks
};

struct AiServerRequest {
    QByteArray method;
    QByteArray path;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray& name) const;
    Json json() const;
};

class AiTestServer {
public:
    // The answer of every chat call; a stream sends `pieces` when set, else
    // the answer word by word.
    QString answer = QStringLiteral("Hello from the local model.");
    QStringList pieces;
    // A stream's body is written in chunks of at most this many bytes (0:
    // one chunk per event), so readers meet lines and characters cut apart.
    int chunkBytes = 0;
    int pieceDelayMs = 5;
    int promptTokens = 12;
    int completionTokens = 7;
    // The model an embedding answer names; empty: the one asked for.
    QString reportedEmbeddingModel;
    int embeddingDims = 16;
    // One fault per request, taken from the front.
    QList<AiServerFault> faults;
    // Whole bodies of the next non-streamed chat answers (tool calls in the
    // family's own shape), taken from the front; `answer` once none is left.
    QList<Json> replies;
    // A non-streamed chat whose last message contains the first text of a
    // pair gets the second as its answer, before `replies` and `answer`.
    QList<std::pair<QString, QString>> answersByPrompt;
    // Likewise for streams: a streamed chat whose last message contains the
    // first text streams the second, word by word.
    QList<std::pair<QString, QString>> streamsByPrompt;
    // Likewise whole reply bodies (tool calls), before the texts above.
    QList<std::pair<QString, Json>> repliesByPrompt;
    // Image generation ("/v1/images/generations"): the next whole reply
    // bodies, taken from the front; once none is left, n PNGs of distinct
    // colours as "b64_json". A prompt holding "[hold]" is never answered.
    QList<Json> imageReplies;
    int imageSide = 48;
    QList<AiServerRequest> requests;

    AiTestServer() = default;
    AiTestServer(const AiTestServer&) = delete;
    AiTestServer& operator=(const AiTestServer&) = delete;

    bool listen(quint16 port = 0);
    quint16 port() const { return server_.serverPort(); }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }
    QString openAiBase() const { return base() + QStringLiteral("/v1"); }
    // An OpenAI-compatible provider pointed at this server, model "test-chat".
    AiConfig openAiConfig() const;

    // A whole non-streamed chat answer in the OpenAI family's shape, for `replies`.
    static Json openAiReply(const QString& text);

    // n PNGs of `side` pixels, each of its own colour, as an images reply.
    static Json imagesReply(int n, int side, int firstColour = 0);

    // A bag-of-words vector: texts that share words point the same way.
    static QList<double> embeddingOf(const QString& text, int dims);

private:
    struct Conn;

    void accept(QTcpSocket* socket);
    static QByteArray statusLine(int status);
    static void writeWhole(QTcpSocket* socket, int status, const QByteArray& type, const QByteArray& body);
    QStringList streamPieces() const;
    // Writes the events as chunks of the chunked encoding, one timer tick
    // apart; a drop closes the socket without the closing chunk.
    void writeStream(QTcpSocket* socket, const QByteArray& type, const QList<QByteArray>& events, int dropAfter);
    static QByteArray errorBody(const AiServerRequest& req, int status);
    void respond(QTcpSocket* socket, const AiServerRequest& req, const AiServerFault& fault);

    static qint64 created() { return 1765000000; }
    static std::string createdAt() { return "2026-12-19T10:00:00.000000Z"; }

    Json usageOpenAi() const;
    QByteArray openAiModels() const;
    QByteArray ollamaTags() const;
    QList<QString> inputsOf(const Json& body) const;
    std::string embeddingModelFor(const Json& body) const;
    QByteArray openAiEmbeddings(const Json& body) const;
    QByteArray ollamaEmbeddings(const Json& body) const;
    QByteArray openAiChat(const std::string& model) const;
    QList<QByteArray> openAiEvents(const std::string& model) const;
    Json ollamaDone(const std::string& model, const std::string& content) const;
    QByteArray ollamaChat(const std::string& model) const;
    QList<QByteArray> ollamaLines(const std::string& model) const;
    Json anthropicUsage(int output) const;
    QByteArray anthropicMessage(const std::string& model) const;
    QList<QByteArray> anthropicEvents(const std::string& model) const;

    QTcpServer server_;
};
