#pragma once
// What the three providers share on the wire: JSON requests with their time
// limits, the mapping of failures to AiProviderException, the error text of
// an answer, and the reading of a streamed answer.
#include "core/ai/ai_provider.h"
#include "core/ai/providers/stream_readers.h"
#include "core/http/platform_client.h"
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

// Time limits of one provider's calls; the defaults are each provider's own.
struct AiTimeouts {
    std::chrono::milliseconds complete{60000};
    std::chrono::milliseconds streamHeaders{5000};  // the body has no limit
    std::chrono::milliseconds tools{60000};
    std::chrono::milliseconds embed{60000};
    std::chrono::milliseconds list{5000};
};

namespace ai_http {

QCoro::Task<HttpResponse> postJson(std::shared_ptr<HttpClient> client, QString url, HttpHeaders headers, Json body,
                                   std::chrono::milliseconds timeout);
QCoro::Task<HttpResponse> get(std::shared_ptr<HttpClient> client, QString url, HttpHeaders headers,
                              std::chrono::milliseconds timeout);

bool isTimeout(const std::exception_ptr& failure);
// A time-out becomes `timeoutMessage` with the flag set, an
// AiProviderException passes, any other failure becomes one with its text
// masked and no status.
[[noreturn]] void rethrowMapped(const std::exception_ptr& failure, const QString& timeoutMessage);
// As above, but failures other than a time-out pass unchanged.
[[noreturn]] void rethrowTimeoutOnly(const std::exception_ptr& failure, const QString& timeoutMessage);

// "Status N: <error.message>" of a JSON error body ("Unknown error" when it
// has none), "Status N" when the body is not such an object; masked.
QString responseError(int status, const QByteArray& body);

// The decoded body as a JSON object; throws when it is not one.
Json objectOf(const QByteArray& body);

struct StreamCall {
    std::shared_ptr<HttpClient> client;
    QString url;
    HttpHeaders headers;
    Json body;
    std::chrono::milliseconds headerTimeout;
    QString connectTimeoutMessage;
    // The failure of a status other than 200, given the stream to read the
    // body from when the provider wants it.
    std::function<QCoro::Task<AiProviderException>(int status, HttpStream& stream)> statusError;
};

// Sends a streamed request and reads the answer with `reader` until the
// body or the format ends, or the listener cancels.
QCoro::Task<void> runStream(StreamCall call, std::shared_ptr<AiStreamReader> reader, AiPieceSink onPiece,
                            AiUsageSink onUsage, AiCancelToken cancel);

// The string member, empty when missing; throws TypeError when of another type.
QString strictString(const Json& obj, const char* key);
// A number member as int, 0 when missing or not a number.
int intOr0(const Json& obj, const char* key);
// A number; throws TypeError for anything else.
double numberOf(const Json& value);
// A whole answer: `text` without its thinking, the model the answer names
// (else the one asked for), and the token counts `usage` holds under the
// vendor's two keys (none without `usage`).
AiResult answerOf(const Json& obj, const QString& text, const AiRequest& request, const Json* usage,
                  const char* inputKey, const char* outputKey);
// An embedding answer's size and model (the one asked for when it names none).
void finishEmbedding(AiEmbedResult& result, const Json& obj, const QString& requestModel);
// The provider's client; throws once the provider was disposed.
std::shared_ptr<HttpClient> openClient(const std::shared_ptr<HttpClient>& client);

}  // namespace ai_http
