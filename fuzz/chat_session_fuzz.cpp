// What reaches the chat from outside: a saved session or index entry (files
// may arrive by sync) and the model's answer to a title request. The first
// byte picks the reader.
#include "core/ai/chat/chat_replies.h"
#include "core/ai/chat/chat_session.h"
#include "utils/json.h"

#include "fuzz_input.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessik::fuzz;
    if (size == 0) return 0;
    const int reader = data[0] % 3;
    const QByteArray body = bytesOf(data + 1, size - 1);
    if (reader == 2) {
        for (const ChatTitleSuggestion& s : parseTitleSuggestions(QString::fromUtf8(body))) {
            if (s.title.trimmed().isEmpty()) std::abort();
        }
        return 0;
    }
    const std::optional<Json> json = json::parse(QString::fromUtf8(body));
    if (!json || !json->is_object()) return 0;
    refusalsAllowed([&] {
        if (reader == 0) {
            const ChatSession s = ChatSession::fromJson(*json);
            // What is read is written back the same, and the title is whole characters.
            const Json written = s.toJson();
            if (ChatSession::fromJson(written).toJson() != written) std::abort();
            const QString title = ChatSession::deriveTitle(s.messages);
            if (!title.isEmpty() && title.back().isHighSurrogate()) std::abort();
            if (s.toMeta().toJson()["messageCount"] != static_cast<qint64>(s.messages.size())) std::abort();
        } else {
            const ChatSessionMeta m = ChatSessionMeta::fromJson(*json);
            if (ChatSessionMeta::fromJson(m.toJson()).toJson() != m.toJson()) std::abort();
        }
    });
    return 0;
}
