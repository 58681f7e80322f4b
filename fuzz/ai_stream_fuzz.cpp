// Streamed model answers: server-sent events, one JSON object per line and
// Anthropic's typed events, fed in pieces cut where the first byte says.
#include "core/ai/ai_types.h"
#include "core/ai/providers/stream_readers.h"

#include "fuzz_input.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessik::fuzz;
    if (size == 0) return 0;
    const int cut = 1 + data[0] % 17;
    const QByteArray body = bytesOf(data + 1, size - 1);
    OpenAiStreamReader openAi;
    OllamaStreamReader ollama;
    AnthropicStreamReader anthropic;
    for (AiStreamReader* reader : {static_cast<AiStreamReader*>(&openAi), static_cast<AiStreamReader*>(&ollama),
                                   static_cast<AiStreamReader*>(&anthropic)}) {
        refusalsAllowed([&] {
            for (qsizetype at = 0; at < body.size(); at += cut) {
                const AiStreamStep step = reader->feed(body.mid(at, cut));
                for (const QString& piece : step.pieces) {
                    if (piece.isEmpty()) std::abort();  // empty pieces are never emitted
                }
                if (step.usage && (step.usage->first < 0 || step.usage->second < 0)) std::abort();
            }
            reader->finish();
        });
    }
    return 0;
}
