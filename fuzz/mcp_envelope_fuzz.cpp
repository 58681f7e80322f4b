// A JSON-RPC body as an MCP client sends it. The envelope reader must answer
// every body with a request or exactly one JSON-RPC error, never throw; the
// arguments of a tool call then meet what the injection tools run before a
// note is touched: the deck and canvas cleaning, which may refuse a canvas
// with an AppError but must keep the lists it was given.
#include "core/agent_api/injected_content_sanitizer.h"
#include "core/agent_api/mcp_envelope.h"
#include "models/primary_json_inject.h"

#include "fuzz_input.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessik::fuzz;
    const mcp_rpc::Envelope e = mcp_rpc::parseEnvelope(bytesOf(data, size));
    if (e.error) {
        const int code = (*e.error).value("code", 0);
        if (code != mcp_rpc::kParseError && code != mcp_rpc::kInvalidRequest && code != mcp_rpc::kInvalidParams) std::abort();
        return 0;
    }
    if (!e.params.is_object()) std::abort();
    const mcp_rpc::ToolCall call = mcp_rpc::parseToolCall(e.params);
    if (call.error) return 0;
    if (!call.arguments.is_object()) std::abort();
    Json deck = call.arguments.value("deckData", Json());
    const size_t slides = deck.is_object() && deck.contains("slides") && deck["slides"].is_array() ? deck["slides"].size() : 0;
    refusalsAllowed([&] {
        sanitizeInjectedDeckInPlace(deck);
        if (slides && deck["slides"].size() != slides) std::abort();
    });
    Json canvas = call.arguments.value("canvasData", Json());
    if (canvas.is_object() && canvas.contains("nodes") && canvas["nodes"].is_array() && canvas.contains("edges") &&
        canvas["edges"].is_array()) {
        const size_t nodes = canvas["nodes"].size();
        refusalsAllowed([&] {
            sanitizeInjectedCanvasInPlace(canvas);
            if (canvas["nodes"].size() != nodes) std::abort();
            Json document = call.arguments.value("document", Json::object());
            refusalsAllowed([&] { injectCanvasIntoPrimaryJson(QStringLiteral("replace_canvases"), canvas, document, 1, 1); });
        });
    }
    return 0;
}
