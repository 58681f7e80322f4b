// A note's decoration list and a pasted "tessik-deco://" text as they reach
// the app from files, sync peers and other programs. The list reader never
// fails, each kept decoration writes JSON that reads back equal, and the
// clipboard reader gives a decoration or nothing, never an error.
#include "core/decoration/decoration_clipboard.h"
#include "models/decoration.h"
#include "utils/json.h"

#include "fuzz_input.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessik::fuzz;
    const QByteArray bytes = bytesOf(data, size);

    std::optional<Decoration> pasted;
    try {
        pasted = DecorationClipboard::decodeClipboardText(QString::fromUtf8(bytes));
    } catch (...) {
        std::abort();
    }
    if (pasted) {
        const std::optional<Decoration> again =
            DecorationClipboard::decodeClipboardText(DecorationClipboard::encodeClipboardText(*pasted));
        if (!again || !(*again == *pasted)) std::abort();
    }

    const std::optional<Json> parsed = json::parse(bytes);
    if (!parsed) return 0;
    QList<Decoration> list;
    try {
        list = readDecorationList(parsed->is_object() && parsed->contains("decorations") ? (*parsed)["decorations"] : *parsed);
    } catch (...) {
        std::abort();
    }
    for (const Decoration& d : list) {
        const Json written = d.toJson();
        const Decoration back = Decoration::fromJson(written);
        if (!(back == d) || qHash(back) != qHash(d)) std::abort();
        for (DecorationZOrderOp op : {DecorationZOrderOp::forward, DecorationZOrderOp::backward, DecorationZOrderOp::toFront,
                                      DecorationZOrderOp::toBack}) {
            (void)resolveLayerZIndex(list, op, d);
        }
    }
    return 0;
}
