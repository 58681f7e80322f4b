#include "core/sticker/image_sticker_generator.h"

#include "core/ai/ai_service.h"
#include "core/http/platform_client.h"
#include "core/sticker/material_library_service.h"
#include "utils/coro_timing.h"
#include "utils/errors.h"
#include "utils/json.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QDebug>
#include <QtCore/QElapsedTimer>
#include <QtCore/QPromise>
#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>
#include <QtNetwork/QHostAddress>

namespace tessik::detail_image_sticker_generator {

// What one request came to; the request may outlive the wait for it.
struct Exchange {
    QPromise<void> done;
    bool finished = false;
    bool cancelled = false;
    std::optional<HttpResponse> response;
    std::exception_ptr failure;

    void finish() {
        if (finished) return;
        finished = true;
        done.finish();
    }
};

QCoro::Task<void> sendInto(std::shared_ptr<HttpClient> client, HttpRequest request, std::shared_ptr<Exchange> exchange) {
    try {
        HttpResponse response = co_await client->send(std::move(request));
        exchange->response = std::move(response);
    } catch (...) {
        exchange->failure = std::current_exception();
    }
    exchange->finish();
}

QCoro::Task<void> waitFor(std::shared_ptr<Exchange> exchange) {
    QFuture<void> future = exchange->done.future();
    co_await future;
}

void replaceAll(QString& text, const char* phrase, const char* by) {
    text.replace(QString::fromUtf8(phrase), QString::fromUtf8(by), Qt::CaseSensitive);
}

}  // namespace tessik::detail_image_sticker_generator

namespace d = tessik::detail_image_sticker_generator;

void ImageStickerCancelToken::cancel() {
    cancelled_ = true;
    if (auto close = std::exchange(close_, {})) close();
}

void ImageStickerCancelToken::attach(std::function<void()> close) {
    if (cancelled_) {
        if (close) close();
        return;
    }
    close_ = std::move(close);
}

ImageStickerGenerator& ImageStickerGenerator::instance() {
    static ImageStickerGenerator generator;
    return generator;
}

QString ImageStickerGenerator::normalizeForSingleSubject(const QString& prompt) {
    QString text = prompt.trimmed();
    static const std::pair<const char*, const char*> first[] = {
        {"不同情绪的", "一只"}, {"不同表情的", "一只"}, {"不同姿态的", "一只"}, {"不同风格的", "一只"},
        {"各种情绪的", "一只"}, {"各种表情的", "一只"}, {"多种情绪的", "一只"},
        {"different moods of", "one"}, {"different expressions of", "one"}, {"different poses of", "one"},
        {"various moods of", "one"}, {"multiple poses of", "one"},
    };
    static const std::pair<const char*, const char*> second[] = {
        {"几只", "一只"}, {"几个", "一个"}, {"多只", "一只"}, {"多个", "一个"}, {"各种", ""}, {"多种", ""}, {"不同", ""},
        {"multiple ", ""}, {"various ", ""}, {"several ", ""}, {" different ", " "},
    };
    for (const auto& [phrase, by] : first) d::replaceAll(text, phrase, by);
    for (const auto& [phrase, by] : second) d::replaceAll(text, phrase, by);
    static const QRegularExpression space(QStringLiteral(R"(\s+)"));
    text = text.replace(space, QStringLiteral(" ")).trimmed();
    return text.isEmpty() ? prompt.trimmed() : text;
}

QString ImageStickerGenerator::composePrompt(const QString& prompt) {
    return QStringLiteral("A single isolated sticker depicting: ") + normalizeForSingleSubject(prompt) +
           QStringLiteral(". Centered on a fully transparent background, one subject only, cute cartoon illustration, clean "
                          "vector lines, no text, no border.");
}

QString ImageStickerGenerator::endpointFor(const QString& baseUrl) {
    QString base = baseUrl;
    if (base.endsWith(QLatin1Char('/'))) base.chop(1);
    return base + QStringLiteral("/images/generations");
}

bool ImageStickerGenerator::transportAllowed(const QString& baseUrl) {
    const QUrl url(baseUrl.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) return true;
    if (scheme != QLatin1String("http")) return false;
    if (url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    const QHostAddress host(url.host());
    return !host.isNull() && host.isLoopback();
}

QString ImageStickerGenerator::maskedAddress(const QString& url) {
    const QUrl parsed(url);
    if (!parsed.isValid()) return AiService::sanitizeError(url);
    return AiService::sanitizeError(parsed.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment));
}

std::optional<QString> ImageStickerGenerator::validate(int count, const QString& prompt) {
    const QString trimmed = prompt.trimmed();
    if (trimmed.isEmpty()) return QStringLiteral("prompt_empty");
    if (trimmed.size() > 2000) return QStringLiteral("prompt_too_long");
    if (count != 4 && count != 7 && count != 10) return QStringLiteral("prompt_too_long");
    AiService& ai = AiService::instance();
    if (!ai.provider()) return QStringLiteral("no_provider");
    const AiConfig& config = ai.config();
    if (config.providerType != AiProviderType::openaiCompatible || config.baseUrl.isEmpty() || config.apiKey.isEmpty()) {
        return QStringLiteral("not_cloud");
    }
    // The key would cross the network readable by anyone on the way.
    if (!transportAllowed(config.baseUrl)) return QStringLiteral("not_cloud");
    return std::nullopt;
}

QString ImageStickerGenerator::classifyHttpError(int status, const QByteArray& body) {
    const QString text = QString::fromUtf8(body).left(1024).toLower();
    if (status == 403 && text.contains(QLatin1String("organization")) && text.contains(QLatin1String("verif"))) {
        return QStringLiteral("unverified");
    }
    if (status == 401 || status == 403) return QStringLiteral("invalid_key");
    if (status == 404) return QStringLiteral("endpoint_unsupported");
    if (status == 429) return QStringLiteral("quota");
    if (status >= 500 && status <= 599) return QStringLiteral("server_error");
    if (text.contains(QLatin1String("unknown endpoint")) || text.contains(QLatin1String("not found")) ||
        text.contains(QLatin1String("no such"))) {
        return QStringLiteral("endpoint_unsupported");
    }
    return QStringLiteral("server_error");
}

QString ImageStickerGenerator::safeBodySnippet(const QString& body) {
    if (body.size() <= 200) return body;
    return body.left(200) + QStringLiteral("…");
}

QCoro::Task<ImageStickerResult> ImageStickerGenerator::generate(int count, QString prompt,
                                                               std::shared_ptr<ImageStickerCancelToken> cancelToken) {
    auto result = [count](int successes, std::optional<QString> token) {
        return ImageStickerResult{successes, count, std::move(token)};
    };
    if (std::optional<QString> token = validate(count, prompt)) co_return result(0, token);
    auto cancelled = [&cancelToken] { return cancelToken && cancelToken->isCancelled(); };

    // The key and the address come from the one configuration the main
    // provider was made of; a backup's or an embedding service's key never
    // goes with them.
    const AiConfig config = AiService::instance().config();
    const QString address = endpointFor(config.baseUrl);
    const QString finalPrompt = composePrompt(prompt);
    Json body = Json::object();
    body["model"] = "gpt-image-1";
    body["prompt"] = json::toStd(finalPrompt);
    body["n"] = count;
    body["size"] = "1024x1024";
    body["background"] = "transparent";
    body["output_format"] = "png";
    body["quality"] = "low";
    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(address);
    request.headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + config.apiKey.toUtf8()}};
    request.body = json::dump(body);
    request.timeout = kTimeout;

    auto exchange = std::make_shared<d::Exchange>();
    exchange->done.start();
    std::shared_ptr<HttpClient> client = createPlatformHttpClient();
    std::weak_ptr<d::Exchange> weak = exchange;
    if (cancelToken) {
        cancelToken->attach([weak] {
            if (auto e = weak.lock()) {
                e->cancelled = true;
                e->finish();
            }
        });
    }
    const QString shownAddress = maskedAddress(address);
    qInfo().noquote() << QStringLiteral("[ImageStickerGenerator] POST %1 (model=gpt-image-1, n=%2, timeout=%3s)")
                             .arg(shownAddress)
                             .arg(count)
                             .arg(kTimeout.count());
    qInfo().noquote() << "[ImageStickerGenerator] finalPrompt: " + finalPrompt;
    QElapsedTimer clock;
    clock.start();
    if (!exchange->finished) d::sendInto(client, std::move(request), exchange);
    // A request left behind by a cancel or the limit ends on its own; its answer is dropped.
    client.reset();
    const coro::Bounded waited = co_await coro::awaitWithin(d::waitFor(exchange), timers_, kTimeout);
    const qint64 seconds = clock.elapsed() / 1000;
    if (waited == coro::Bounded::timedOut) {
        qWarning().noquote() << QStringLiteral("[ImageStickerGenerator] TimeoutException after %1s: no answer").arg(seconds);
        co_return result(0, QStringLiteral("network"));
    }
    if (exchange->cancelled || cancelled()) co_return result(0, QStringLiteral("cancelled"));
    if (exchange->failure) {
        try {
            std::rethrow_exception(exchange->failure);
        } catch (const IoError& e) {
            if (e.code() == QLatin1String("timeout")) {
                qWarning().noquote() << QStringLiteral("[ImageStickerGenerator] TimeoutException after %1s: %2")
                                            .arg(seconds)
                                            .arg(AiService::sanitizeError(e.en()));
            } else {
                qWarning().noquote() << QStringLiteral("[ImageStickerGenerator] SocketException after %1s: %2 (%3) %4")
                                            .arg(seconds)
                                            .arg(AiService::sanitizeError(e.en()), e.code(), shownAddress);
            }
        } catch (...) {
            qWarning().noquote() << QStringLiteral("[ImageStickerGenerator] Error after %1s: %2")
                                        .arg(seconds)
                                        .arg(AiService::sanitizeError(failureMessage(std::current_exception())));
        }
        co_return result(0, QStringLiteral("network"));
    }
    const HttpResponse& response = *exchange->response;
    qInfo().noquote() << QStringLiteral("[ImageStickerGenerator] HTTP %1 in %2s").arg(response.status).arg(seconds);
    if (response.status != 200) {
        const QString token = classifyHttpError(response.status, response.body);
        qWarning().noquote() << QStringLiteral("[ImageStickerGenerator] HTTP %1 → %2; body=%3")
                                    .arg(response.status)
                                    .arg(token, AiService::sanitizeError(safeBodySnippet(QString::fromUtf8(response.body))));
        co_return result(0, token);
    }
    auto adding = addImagesFromReply(count, prompt, response.body, cancelToken);
    co_return co_await std::move(adding);
}

QCoro::Task<ImageStickerResult> ImageStickerGenerator::addImagesFromReply(int count, QString prompt, QByteArray body,
                                                                         std::shared_ptr<ImageStickerCancelToken> cancelToken) {
    auto result = [count](int successes, std::optional<QString> token) {
        return ImageStickerResult{successes, count, std::move(token)};
    };
    auto cancelled = [&cancelToken] { return cancelToken && cancelToken->isCancelled(); };
    const std::optional<Json> reply = json::parse(body);
    if (!reply || !reply->is_object() || !reply->contains("data") || !(*reply)["data"].is_array() || (*reply)["data"].empty()) {
        co_return result(0, QStringLiteral("invalid_response"));
    }
    const QString shortName = prompt.trimmed().left(12);
    MaterialLibraryService& library = library_ ? *library_ : MaterialLibraryService::instance();
    int successes = 0;
    int i = 0;
    for (const Json& element : (*reply)["data"]) {
        ++i;
        if (cancelled()) break;
        if (!element.is_object()) continue;
        const auto b64 = element.find("b64_json");
        if (b64 == element.end() || !b64->is_string() || b64->get<std::string>().empty()) continue;
        const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(b64->get<std::string>()),
                                                             QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded || decoded.decoded.isEmpty()) continue;
        const AddPngResult added = co_await library.addPng(decoded.decoded, QStringLiteral("AI: %1 %2").arg(shortName).arg(i));
        if (added.item) {
            ++successes;
        } else {
            qWarning().noquote() << QStringLiteral("[ImageStickerGenerator] addPng rejected entry %1: %2")
                                        .arg(i - 1)
                                        .arg(added.error.value_or(QStringLiteral("unknown")));
        }
    }
    if (cancelled()) co_return result(successes, QStringLiteral("cancelled"));
    co_return result(successes, std::nullopt);
}
