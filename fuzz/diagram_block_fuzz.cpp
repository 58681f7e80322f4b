// A diagram block as a synced note brings it: the block's JSON ("attrs" with
// language, options, widths and alignment; "content" with the source) read
// through the note's own reader, then everything the block's views take from
// it: the settings, the diagram kind, the six colouring patterns and the
// code editor's indentation edits.
#include "core/diagram/diagram_block.h"
#include "core/diagram/mermaid_code_edits.h"
#include "core/diagram/mermaid_highlight.h"
#include "core/doc_codec/block_reader.h"
#include "utils/json.h"

#include "fuzz_input.h"

#include <cmath>
#include <cstdlib>

namespace tessik::fuzz_diagram_block {

void checkSource(const QString& source) {
    const QString clean = diagram_block::cleanZwsp(source);
    (void)diagram_block::detectDiagramType(clean);
    for (mermaid_highlight::Pattern p : mermaid_highlight::kPatterns) {
        for (const auto& [s, e] : mermaid_highlight::matches(p, clean)) {
            if (s < 0 || e <= s || e > clean.size()) std::abort();
        }
    }
    int cursor = 0;
    for (const auto& span : mermaid_highlight::spans(clean, false)) {
        // In order, without overlaps, inside the text.
        if (span.start < cursor || span.end <= span.start || span.end > clean.size()) std::abort();
        cursor = span.end;
    }
    const int n = int(clean.size());
    for (const int at : {0, n / 2, n}) {
        for (const auto& edit : {mermaid_code_edits::indent(clean, at, n), mermaid_code_edits::outdent(clean, 0, at),
                                 mermaid_code_edits::newline(clean, at, at)}) {
            if (!edit || edit->selectionStart < 0 || edit->selectionEnd < edit->selectionStart ||
                edit->selectionEnd > edit->text.size()) {
                std::abort();
            }
        }
    }
}

}  // namespace tessik::fuzz_diagram_block

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessik::fuzz;
    std::optional<Json> block = json::parse(bytesOf(data, size));
    if (!block || !block->is_object()) return 0;
    (*block)["type"] = "diagram";
    Json draft = Json::object();
    draft["format"] = "qvnote.draft";
    draft["schema_version"] = 1;
    draft["payload_kind"] = "blocks_v1_sub";
    draft["updated_at"] = 0;
    draft["doc"]["root"] = Json::array({"d"});
    draft["doc"]["blocks"]["d"] = *block;
    doc_codec::BlockReadContext context;
    context.nid = [] { return QStringLiteral("n_fuzz"); };
    const auto nodes = doc_codec::tryBuildParagraphNodesFromBlocksV1SubFromMap(draft, context);
    if (!nodes) return 0;
    for (const auto& node : *nodes) {
        const auto settings = diagram_block::readSettings(*node);
        if (!settings) continue;
        if (settings->displayWidth && !std::isfinite(*settings->displayWidth)) std::abort();
        const double box = diagram_block::previewBoxWidth(settings->displayWidth, 640);
        if (!std::isfinite(box) || box < 0 || box > 624) std::abort();
        diagram_block::RenderInputs in;
        in.theme = settings->theme.value_or(QStringLiteral("modern"));
        in.accentColor = settings->accentColor;
        in.renderWidth = settings->renderWidth;
        if (settings->layout) in.layout = *settings->layout;
        if (!diagram_block::renderOptions(in).is_object()) std::abort();
        (void)diagram_block::parseHex(settings->accentColor, Qt::blue);
        tessik::fuzz_diagram_block::checkSource(settings->source);
    }
    return 0;
}
