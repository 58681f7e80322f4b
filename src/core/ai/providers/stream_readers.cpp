#include "core/ai/providers/stream_readers.h"

#include "core/ai/ai_types.h"
#include "utils/json.h"

#include <QtCore/QStringDecoder>

namespace tessik::detail_stream_readers {

int tokenCount(const Json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_number()) return 0;
    const double v = it->get<double>();
    if (!(v >= 0)) return 0;
    return v > 2e9 ? 2000000000 : int(v);
}

bool hasNumber(const Json& obj, const char* key) {
    auto it = obj.find(key);
    return it != obj.end() && it->is_number();
}

// The string member, empty when missing or of another type.
QString text(const Json& obj, const char* key) {
    if (!obj.is_object()) return {};
    auto it = obj.find(key);
    return it != obj.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

const Json* object(const Json& obj, const char* key) {
    if (!obj.is_object()) return nullptr;
    auto it = obj.find(key);
    return it != obj.end() && it->is_object() ? &*it : nullptr;
}

}  // namespace tessik::detail_stream_readers

QList<QByteArray> AiLineSplitter::feed(const QByteArray& bytes) {
    QList<QByteArray> out;
    for (const char c : bytes) {
        if (afterCr_) {
            afterCr_ = false;
            if (c == '\n') continue;  // the LF of a CR LF
        }
        if (c == '\n' || c == '\r') {
            out.append(std::exchange(buffer_, QByteArray()));
            afterCr_ = c == '\r';
            continue;
        }
        buffer_.append(c);
    }
    return out;
}

std::optional<QByteArray> AiLineSplitter::finish() {
    if (buffer_.isEmpty()) return std::nullopt;
    return std::exchange(buffer_, QByteArray());
}

AiStreamStep AiStreamReader::feed(const QByteArray& bytes) {
    AiStreamStep step;
    for (const QByteArray& l : lines_.feed(bytes)) {
        if (ended_) break;
        take(l, step);
    }
    return step;
}

AiStreamStep AiStreamReader::finish() {
    AiStreamStep step;
    if (!ended_) {
        if (std::optional<QByteArray> last = lines_.finish()) take(*last, step);
    }
    const QString rest = think_.finish();
    if (!rest.isEmpty()) step.pieces << rest;
    return step;
}

void AiStreamReader::take(const QByteArray& lineBytes, AiStreamStep& step) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8.decode(lineBytes);
    if (utf8.hasError()) throw AiProviderException(QStringLiteral("The answer is not valid UTF-8"));
    line(decoded, step);
    if (step.ended) ended_ = true;
}

void AiStreamReader::emitPiece(const QString& chunk, AiStreamStep& step) {
    if (chunk.isEmpty()) return;
    const QString out = think_.feed(chunk);
    if (!out.isEmpty()) step.pieces << out;
}

void OpenAiStreamReader::line(const QString& text, AiStreamStep& step) {
    using namespace tessik::detail_stream_readers;
    if (text.isEmpty() || !text.startsWith(QLatin1String("data: "))) return;
    const QString payload = text.mid(6).trimmed();
    if (payload == QLatin1String("[DONE]")) {
        step.ended = true;
        return;
    }
    const std::optional<Json> parsed = json::parse(payload);
    if (!parsed || !parsed->is_object()) return;
    const Json& obj = *parsed;
    if (const Json* usage = object(obj, "usage")) {
        step.usage = {tokenCount(*usage, "prompt_tokens"), tokenCount(*usage, "completion_tokens")};
    }
    auto choices = obj.find("choices");
    if (choices == obj.end() || !choices->is_array() || choices->empty()) return;
    const Json* delta = object((*choices)[0], "delta");
    if (!delta) return;
    emitPiece(tessik::detail_stream_readers::text(*delta, "content"), step);
}

void OllamaStreamReader::line(const QString& text, AiStreamStep& step) {
    using namespace tessik::detail_stream_readers;
    if (text.trimmed().isEmpty()) return;
    const std::optional<Json> parsed = json::parse(text);
    if (!parsed || !parsed->is_object()) return;
    const Json& obj = *parsed;
    auto done = obj.find("done");
    if (done != obj.end() && done->is_boolean() && done->get<bool>() &&
        (hasNumber(obj, "eval_count") || hasNumber(obj, "prompt_eval_count"))) {
        step.usage = {tokenCount(obj, "prompt_eval_count"), tokenCount(obj, "eval_count")};
    }
    if (const Json* message = object(obj, "message")) emitPiece(tessik::detail_stream_readers::text(*message, "content"), step);
}

void AnthropicStreamReader::line(const QString& text, AiStreamStep& step) {
    using namespace tessik::detail_stream_readers;
    if (text.isEmpty() || !text.startsWith(QLatin1String("data: "))) return;
    const QString payload = text.mid(6).trimmed();
    if (payload.isEmpty()) return;
    const std::optional<Json> parsed = json::parse(payload);
    if (!parsed || !parsed->is_object()) return;
    const Json& obj = *parsed;
    const QString type = tessik::detail_stream_readers::text(obj, "type");
    if (type == QLatin1String("message_start")) {
        const Json* message = object(obj, "message");
        const Json* usage = message ? object(*message, "usage") : nullptr;
        input_ = usage ? tokenCount(*usage, "input_tokens") : 0;
        if (usage && hasNumber(*usage, "output_tokens")) output_ = tokenCount(*usage, "output_tokens");
    } else if (type == QLatin1String("message_delta")) {
        const Json* usage = object(obj, "usage");
        if (usage && hasNumber(*usage, "output_tokens")) output_ = tokenCount(*usage, "output_tokens");
    } else if (type == QLatin1String("content_block_delta")) {
        if (const Json* delta = object(obj, "delta")) emitPiece(tessik::detail_stream_readers::text(*delta, "text"), step);
    } else if (type == QLatin1String("message_stop")) {
        if (input_ > 0 || output_ > 0) step.usage = {input_, output_};
        step.ended = true;
    }
}
