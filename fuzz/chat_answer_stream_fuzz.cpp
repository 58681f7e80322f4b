// Model answers streamed into the chat's blocks, in pieces cut where the
// first byte says: at every piece the blocks read a settled part at a time
// are those of the whole text so far, and no block holds live HTML or a
// picture fetched from the network.
#include "markdown/chat_answer_blocks.h"

#include "fuzz_input.h"

#include <QtCore/QVariantMap>

#include <algorithm>
#include <cstdlib>

namespace tessik::fuzz::chat_answer_stream {

void checkBlocks(const QVariantList& blocks) {
    for (const QVariant& b : blocks) {
        const QString html = b.toMap().value(QStringLiteral("html")).toString();
        if (html.contains(QStringLiteral("<script"), Qt::CaseInsensitive)) std::abort();
        if (html.contains(QStringLiteral("<img src=\"http"), Qt::CaseInsensitive)) std::abort();
        if (html.contains(QStringLiteral("<img src=\"//"), Qt::CaseInsensitive)) std::abort();
    }
}

}  // namespace tessik::fuzz::chat_answer_stream

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessik::fuzz;
    if (size == 0 || size > 4096) return 0;
    const qsizetype cut = 1 + data[0] % 13;
    const QString text = QString::fromUtf8(bytesOf(data + 1, size - 1));
    ChatAnswerStreamReader reader;
    for (qsizetype at = std::min(cut, text.size());; at = std::min(at + cut, text.size())) {
        const QString so = text.left(at);
        const QVariantList streamed = reader.read(so);
        if (streamed != chatAnswerBlocks(so, Qt::black)) std::abort();
        chat_answer_stream::checkBlocks(streamed);
        if (at >= text.size()) break;
    }
    return 0;
}
