#include "support/ai_test_server.h"

#include <QtCore/QBuffer>
#include <QtCore/QObject>
#include <QtGui/QImage>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpSocket>

#include <cmath>
#include <memory>

struct AiTestServer::Conn {
    QByteArray received;
    bool answered = false;
};

QByteArray AiServerRequest::header(const QByteArray& name) const {
    for (const auto& [k, v] : headers) {
        if (k.compare(name, Qt::CaseInsensitive) == 0) return v;
    }
    return {};
}

Json AiServerRequest::json() const { return json::parse(body).value_or(Json()); }

bool AiTestServer::listen(quint16 port) {
    if (!server_.listen(QHostAddress(QStringLiteral("127.0.0.1")), port)) return false;
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) accept(socket);
    });
    return true;
}

AiConfig AiTestServer::openAiConfig() const {
    AiConfig c = AiConfig::initial();
    c.providerType = AiProviderType::openaiCompatible;
    c.baseUrl = openAiBase();
    c.apiKey = QStringLiteral("key-test");
    c.model = QStringLiteral("test-chat");
    c.enabled = true;
    return c;
}

Json AiTestServer::openAiReply(const QString& text) {
    Json message{{"role", "assistant"}, {"content", text.toStdString()}};
    return Json{{"id", "chatcmpl-script"},
                {"object", "chat.completion"},
                {"model", "test-chat"},
                {"choices", Json::array({Json{{"index", 0}, {"message", message}, {"finish_reason", "stop"}}})},
                {"usage", Json{{"prompt_tokens", 1}, {"completion_tokens", 1}, {"total_tokens", 2}}}};
}

QList<double> AiTestServer::embeddingOf(const QString& text, int dims) {
    QList<double> v(dims, 0.0);
    QString word;
    auto add = [&](const QString& w) {
        if (w.isEmpty()) return;
        quint32 h = 2166136261u;
        for (QChar c : w) h = (h ^ c.unicode()) * 16777619u;
        v[int(h % quint32(dims))] += 1.0;
    };
    for (QChar c : text.toLower()) {
        if (c.unicode() >= 0x3400 && c.unicode() <= 0x9FFF) {
            add(word);
            word.clear();
            add(QString(c));
        } else if (c.isLetterOrNumber()) {
            word += c;
        } else {
            add(word);
            word.clear();
        }
    }
    add(word);
    double norm = 0;
    for (double x : v) norm += x * x;
    if (norm > 0) {
        for (double& x : v) x /= std::sqrt(norm);
    }
    return v;
}

void AiTestServer::accept(QTcpSocket* socket) {
    auto conn = std::make_shared<Conn>();
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, conn] {
        conn->received += socket->readAll();
        if (conn->answered) return;
        const qsizetype end = conn->received.indexOf("\r\n\r\n");
        if (end < 0) return;
        AiServerRequest req;
        const QList<QByteArray> lines = conn->received.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        req.method = first.value(0);
        req.path = first.value(1);
        qsizetype length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon < 0) continue;
            const QByteArray name = lines[i].left(colon).trimmed();
            const QByteArray value = lines[i].mid(colon + 1).trimmed();
            req.headers.append({name, value});
            if (name.compare("content-length", Qt::CaseInsensitive) == 0) length = value.toLongLong();
        }
        if (conn->received.size() < end + 4 + length) return;
        req.body = conn->received.mid(end + 4, length);
        conn->answered = true;
        requests.append(req);
        const AiServerFault fault = faults.isEmpty() ? AiServerFault{} : faults.takeFirst();
        QPointer<QTcpSocket> guarded(socket);
        auto go = [this, guarded, req, fault] {
            if (guarded) respond(guarded, req, fault);
        };
        if (fault.headerDelayMs > 0) {
            QTimer::singleShot(fault.headerDelayMs, socket, go);
        } else {
            go();
        }
    });
}

QByteArray AiTestServer::statusLine(int status) {
    const char* reason = status == 200 ? "OK" : status < 500 ? "Client Error" : "Server Error";
    return "HTTP/1.1 " + QByteArray::number(status) + " " + reason + "\r\n";
}

void AiTestServer::writeWhole(QTcpSocket* socket, int status, const QByteArray& type, const QByteArray& body) {
    socket->write(statusLine(status) + "Content-Type: " + type + "\r\nContent-Length: " +
                  QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    socket->disconnectFromHost();
}

QStringList AiTestServer::streamPieces() const {
    if (!pieces.isEmpty()) return pieces;
    QStringList out;
    const QStringList words = answer.split(QLatin1Char(' '));
    for (qsizetype i = 0; i < words.size(); ++i) out << (i == 0 ? words[i] : QStringLiteral(" ") + words[i]);
    return out;
}

void AiTestServer::writeStream(QTcpSocket* socket, const QByteArray& type, const QList<QByteArray>& events, int dropAfter) {
    socket->write(statusLine(200) + "Content-Type: " + type +
                  "\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n");
    auto chunks = std::make_shared<QList<QByteArray>>();
    for (const QByteArray& e : events) {
        if (chunkBytes <= 0) {
            chunks->append(e);
            continue;
        }
        for (qsizetype at = 0; at < e.size(); at += chunkBytes) chunks->append(e.mid(at, chunkBytes));
    }
    auto index = std::make_shared<int>(0);
    auto* timer = new QTimer(socket);
    timer->setInterval(pieceDelayMs);
    QPointer<QTcpSocket> guarded(socket);
    QObject::connect(timer, &QTimer::timeout, socket, [guarded, timer, chunks, index, dropAfter] {
        if (!guarded) return;
        if (dropAfter >= 0 && *index >= dropAfter) {
            timer->stop();
            guarded->abort();
            return;
        }
        if (*index >= chunks->size()) {
            timer->stop();
            guarded->write("0\r\n\r\n");
            guarded->disconnectFromHost();
            return;
        }
        const QByteArray& c = (*chunks)[(*index)++];
        guarded->write(QByteArray::number(c.size(), 16) + "\r\n" + c + "\r\n");
        guarded->flush();
    });
    timer->start();
}

QByteArray AiTestServer::errorBody(const AiServerRequest& req, int status) {
    Json error = Json::object();
    if (req.path.startsWith("/v1/messages")) {
        error["type"] = "error";
        error["error"] = Json{{"type", "api_error"}, {"message", "scripted failure " + std::to_string(status)}};
    } else {
        error["error"] = Json{{"message", "scripted failure " + std::to_string(status)}, {"type", "server_error"}};
    }
    return json::dump(error);
}

void AiTestServer::respond(QTcpSocket* socket, const AiServerRequest& req, const AiServerFault& fault) {
    if (fault.status != 0) {
        writeWhole(socket, fault.status, "application/json", fault.body.isNull() ? errorBody(req, fault.status) : fault.body);
        return;
    }
    const Json body = req.json();
    const bool stream = body.is_object() && body.value("stream", false);
    const std::string model = body.is_object() ? body.value("model", std::string("test-chat")) : "test-chat";
    const QByteArray path = req.path.left(req.path.indexOf('?') < 0 ? req.path.size() : req.path.indexOf('?'));
    if (path == "/v1/models") return writeWhole(socket, 200, "application/json", openAiModels());
    if (path == "/api/tags") return writeWhole(socket, 200, "application/json", ollamaTags());
    if (path == "/v1/embeddings") return writeWhole(socket, 200, "application/json", openAiEmbeddings(body));
    if (path == "/api/embed") return writeWhole(socket, 200, "application/json", ollamaEmbeddings(body));
    if (path == "/v1/images/generations") {
        if (body.is_object() && body.value("prompt", std::string()).find("[hold]") != std::string::npos) return;
        if (!imageReplies.isEmpty()) return writeWhole(socket, 200, "application/json", json::dump(imageReplies.takeFirst()));
        const int n = body.is_object() && body.value("n", Json()).is_number_integer() ? body["n"].get<int>() : 1;
        static int served = 0;
        served += n;
        return writeWhole(socket, 200, "application/json", json::dump(imagesReply(n, imageSide, served - n)));
    }
    const bool chat = path == "/v1/chat/completions" || path == "/api/chat" || path == "/v1/messages";
    // The prompt is the newest user message's text; after a tool's result it
    // is that result (a tool turn's next round is not asked again, and an
    // answer keyed on what the tool reported shows the model was told it).
    const Json messages = body.is_object() ? body.value("messages", Json::array()) : Json::array();
    QString last;
    if (messages.is_array()) {
        for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
            if (!it->is_object()) continue;
            const std::string role = it->value("role", std::string());
            if (role == "tool") {
                const Json content = it->value("content", Json());
                if (content.is_string()) last = QString::fromStdString(content.get<std::string>());
                break;
            }
            if (role != "user") continue;
            const Json content = it->value("content", Json());
            if (content.is_string()) last = QString::fromStdString(content.get<std::string>());
            if (content.is_array()) {
                for (const Json& part : content) {
                    if (part.is_object() && part.value("text", Json()).is_string()) last += QString::fromStdString(part.value("text", std::string()));
                }
            }
            break;
        }
    }
    if (chat && !stream) {
        for (const auto& [key, reply] : repliesByPrompt) {
            if (last.contains(key)) return writeWhole(socket, 200, "application/json", json::dump(reply));
        }
        for (const auto& [key, text] : answersByPrompt) {
            if (last.contains(key)) return writeWhole(socket, 200, "application/json", json::dump(openAiReply(text)));
        }
    }
    if (path == "/v1/chat/completions" && stream) {
        for (const auto& [key, text] : streamsByPrompt) {
            if (!last.contains(key)) continue;
            const QString kept = std::exchange(answer, text);
            const QList<QByteArray> events = openAiEvents(model);
            answer = kept;
            return writeStream(socket, "text/event-stream", events, fault.dropAfterPieces);
        }
    }
    if (chat && !stream && !replies.isEmpty()) return writeWhole(socket, 200, "application/json", json::dump(replies.takeFirst()));
    if (path == "/v1/chat/completions") {
        if (!stream) return writeWhole(socket, 200, "application/json", openAiChat(model));
        return writeStream(socket, "text/event-stream", openAiEvents(model), fault.dropAfterPieces);
    }
    if (path == "/api/chat") {
        if (!stream) return writeWhole(socket, 200, "application/json", ollamaChat(model));
        return writeStream(socket, "application/x-ndjson", ollamaLines(model), fault.dropAfterPieces);
    }
    if (path == "/v1/messages") {
        if (!stream) return writeWhole(socket, 200, "application/json", anthropicMessage(model));
        return writeStream(socket, "text/event-stream", anthropicEvents(model), fault.dropAfterPieces);
    }
    writeWhole(socket, 404, "application/json", R"({"error":{"message":"no such route"}})");
}

Json AiTestServer::imagesReply(int n, int side, int firstColour) {
    Json data = Json::array();
    for (int i = 0; i < n; ++i) {
        QImage image(side, side, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        const int c = firstColour + i;
        const QRgb fill = qRgba((c * 67) % 256, (c * 131 + 40) % 256, (c * 29 + 90) % 256, 255);
        for (int y = side / 6; y < side - side / 6; ++y) {
            for (int x = side / 6; x < side - side / 6; ++x) image.setPixel(x, y, fill);
        }
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        data.push_back(Json{{"b64_json", png.toBase64().toStdString()}});
    }
    return Json{{"created", created()}, {"data", data}};
}

Json AiTestServer::usageOpenAi() const {
    return Json{{"prompt_tokens", promptTokens},
                {"completion_tokens", completionTokens},
                {"total_tokens", promptTokens + completionTokens}};
}

QByteArray AiTestServer::openAiModels() const {
    Json data = Json::array();
    for (const char* id : {"test-chat", "test-embed"}) {
        data.push_back(Json{{"id", id}, {"object", "model"}, {"created", created()}, {"owned_by", "local"}});
    }
    return json::dump(Json{{"object", "list"}, {"data", data}});
}

QByteArray AiTestServer::ollamaTags() const {
    Json models = Json::array();
    for (const char* id : {"test-chat:latest", "test-embed:latest"}) {
        models.push_back(Json{{"name", id},
                              {"model", id},
                              {"modified_at", "2026-12-01T10:00:00.000000Z"},
                              {"size", 3825819519LL},
                              {"digest", "fe938a131f40e6f6d40083c9f0f430a515233eb2edaa6d72eb85c50d64f2300e"},
                              {"details", Json{{"format", "gguf"}, {"family", "test"}}}});
    }
    return json::dump(Json{{"models", models}});
}

QList<QString> AiTestServer::inputsOf(const Json& body) const {
    QList<QString> out;
    if (!body.is_object() || !body.contains("input")) return out;
    const Json& input = body["input"];
    if (input.is_string()) out << QString::fromStdString(input.get<std::string>());
    if (input.is_array()) {
        for (const Json& x : input) {
            if (x.is_string()) out << QString::fromStdString(x.get<std::string>());
        }
    }
    return out;
}

std::string AiTestServer::embeddingModelFor(const Json& body) const {
    if (!reportedEmbeddingModel.isEmpty()) return reportedEmbeddingModel.toStdString();
    return body.is_object() ? body.value("model", std::string()) : std::string();
}

QByteArray AiTestServer::openAiEmbeddings(const Json& body) const {
    Json data = Json::array();
    int i = 0;
    for (const QString& text : inputsOf(body)) {
        Json v = Json::array();
        for (double x : embeddingOf(text, embeddingDims)) v.push_back(x);
        data.push_back(Json{{"object", "embedding"}, {"index", i++}, {"embedding", v}});
    }
    return json::dump(Json{{"object", "list"},
                           {"data", data},
                           {"model", embeddingModelFor(body)},
                           {"usage", Json{{"prompt_tokens", 3}, {"total_tokens", 3}}}});
}

QByteArray AiTestServer::ollamaEmbeddings(const Json& body) const {
    Json all = Json::array();
    for (const QString& text : inputsOf(body)) {
        Json v = Json::array();
        for (double x : embeddingOf(text, embeddingDims)) v.push_back(x);
        all.push_back(v);
    }
    return json::dump(Json{{"model", embeddingModelFor(body)},
                           {"embeddings", all},
                           {"total_duration", 1200000},
                           {"load_duration", 100000},
                           {"prompt_eval_count", 3}});
}

QByteArray AiTestServer::openAiChat(const std::string& model) const {
    Json message{{"role", "assistant"}, {"content", answer.toStdString()}};
    Json choice{{"index", 0}, {"message", message}, {"logprobs", nullptr}, {"finish_reason", "stop"}};
    return json::dump(Json{{"id", "chatcmpl-local1"},
                           {"object", "chat.completion"},
                           {"created", created()},
                           {"model", model},
                           {"choices", Json::array({choice})},
                           {"usage", usageOpenAi()}});
}

QList<QByteArray> AiTestServer::openAiEvents(const std::string& model) const {
    QList<QByteArray> out;
    auto chunk = [&](Json delta, Json finish) {
        Json choice{{"index", 0}, {"delta", delta}, {"logprobs", nullptr}, {"finish_reason", finish}};
        return Json{{"id", "chatcmpl-local1"},
                    {"object", "chat.completion.chunk"},
                    {"created", created()},
                    {"model", model},
                    {"choices", Json::array({choice})}};
    };
    out << "data: " + json::dump(chunk(Json{{"role", "assistant"}, {"content", ""}}, nullptr)) + "\n\n";
    for (const QString& p : streamPieces()) {
        out << "data: " + json::dump(chunk(Json{{"content", p.toStdString()}}, nullptr)) + "\n\n";
    }
    out << "data: " + json::dump(chunk(Json::object(), "stop")) + "\n\n";
    Json usage{{"id", "chatcmpl-local1"},
               {"object", "chat.completion.chunk"},
               {"created", created()},
               {"model", model},
               {"choices", Json::array()},
               {"usage", usageOpenAi()}};
    out << "data: " + json::dump(usage) + "\n\n";
    out << QByteArray("data: [DONE]\n\n");
    return out;
}

// The message that ends an Ollama answer, with its counts.
Json AiTestServer::ollamaDone(const std::string& model, const std::string& content) const {
    return Json{{"model", model},
                {"created_at", createdAt()},
                {"message", Json{{"role", "assistant"}, {"content", content}}},
                {"done_reason", "stop"},
                {"done", true},
                {"total_duration", 5043500667LL},
                {"load_duration", 5025959},
                {"prompt_eval_count", promptTokens},
                {"prompt_eval_duration", 325953000},
                {"eval_count", completionTokens},
                {"eval_duration", 4709213000LL}};
}

QByteArray AiTestServer::ollamaChat(const std::string& model) const {
    return json::dump(ollamaDone(model, answer.toStdString()));
}

QList<QByteArray> AiTestServer::ollamaLines(const std::string& model) const {
    QList<QByteArray> out;
    for (const QString& p : streamPieces()) {
        out << json::dump(Json{{"model", model},
                               {"created_at", createdAt()},
                               {"message", Json{{"role", "assistant"}, {"content", p.toStdString()}}},
                               {"done", false}}) +
                   "\n";
    }
    out << json::dump(ollamaDone(model, "")) + "\n";
    return out;
}

Json AiTestServer::anthropicUsage(int output) const {
    return Json{{"input_tokens", promptTokens}, {"output_tokens", output}};
}

QByteArray AiTestServer::anthropicMessage(const std::string& model) const {
    Json text{{"type", "text"}, {"text", answer.toStdString()}};
    return json::dump(Json{{"id", "msg_local1"},
                           {"type", "message"},
                           {"role", "assistant"},
                           {"model", model},
                           {"content", Json::array({text})},
                           {"stop_reason", "end_turn"},
                           {"stop_sequence", nullptr},
                           {"usage", anthropicUsage(completionTokens)}});
}

QList<QByteArray> AiTestServer::anthropicEvents(const std::string& model) const {
    QList<QByteArray> out;
    auto event = [&](const char* name, const Json& data) {
        out << QByteArray("event: ") + name + "\ndata: " + json::dump(data) + "\n\n";
    };
    Json message{{"id", "msg_local1"},
                 {"type", "message"},
                 {"role", "assistant"},
                 {"model", model},
                 {"content", Json::array()},
                 {"stop_reason", nullptr},
                 {"stop_sequence", nullptr},
                 {"usage", anthropicUsage(1)}};
    event("message_start", Json{{"type", "message_start"}, {"message", message}});
    event("content_block_start",
          Json{{"type", "content_block_start"}, {"index", 0}, {"content_block", Json{{"type", "text"}, {"text", ""}}}});
    event("ping", Json{{"type", "ping"}});
    for (const QString& p : streamPieces()) {
        event("content_block_delta", Json{{"type", "content_block_delta"},
                                          {"index", 0},
                                          {"delta", Json{{"type", "text_delta"}, {"text", p.toStdString()}}}});
    }
    event("content_block_stop", Json{{"type", "content_block_stop"}, {"index", 0}});
    event("message_delta", Json{{"type", "message_delta"},
                                {"delta", Json{{"stop_reason", "end_turn"}, {"stop_sequence", nullptr}}},
                                {"usage", Json{{"output_tokens", completionTokens}}}});
    event("message_stop", Json{{"type", "message_stop"}});
    return out;
}
