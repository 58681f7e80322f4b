// What a model answers to the organizer: fenced, wrapped in prose or in an
// object, cut short. Whatever it is, reading it gives objects or nothing,
// and the numbers and anchors read from it stay in range.
#include "core/knowledge/knowledge_engine.h"
#include "core/knowledge/knowledge_maintenance.h"
#include "core/knowledge/knowledge_reply.h"

#include "fuzz_input.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessik::fuzz;
    const QString reply = QString::fromUtf8(bytesOf(data, size));
    for (const Json& object : knowledge::parseJsonArray(reply)) {
        if (!object.is_object()) std::abort();
        knowledge::extractInt(object, {"source", "from", "note", "index"});
        for (const char* key : {"title", "name", "anchor"}) {
            const auto it = object.find(key);
            if (it == object.end() || !it->is_string()) continue;
            const QString text = json::toQ(it->get<std::string>());
            KnowledgeSuggestionEngine::isWeakTitle(text);
            KnowledgeSuggestionEngine::classifyTitleIssue(text);
            KnowledgeSuggestionEngine::guessArchetype(text);
            knowledge::duplicateKey(text);
            if (const std::optional<QString> anchor = KnowledgeSuggestionEngine::findBestAnchor(reply, text)) {
                // An anchor is the title itself or a piece of the text.
                if (*anchor != text && !reply.contains(*anchor, Qt::CaseInsensitive)) std::abort();
            }
        }
    }
    if (const std::optional<qint64> n = knowledge::parseIntText(reply.left(40))) (void)n;
    return 0;
}
