#include "core/agent_api/mcp_envelope.h"

#include <QtCore/QStringDecoder>

namespace mcp_rpc {

Json error(int code, const QString& message) { return Json{{"code", code}, {"message", json::toStd(message)}}; }

Envelope parseEnvelope(const QByteArray& body) {
    Envelope e;
    Json request = Json::object();
    if (!body.isEmpty()) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8.decode(body);
        std::optional<Json> parsed;
        if (!utf8.hasError()) parsed = json::parse(text);
        if (!parsed) {
            e.error = error(kParseError, QStringLiteral("Parse error"));
            return e;
        }
        request = std::move(*parsed);
    }
    // Batches are not served; an array or a bare value is not a request.
    if (!request.is_object()) {
        e.error = error(kInvalidRequest, QStringLiteral("Invalid JSON-RPC 2.0 request"));
        return e;
    }
    if (auto id = request.find("id"); id != request.end()) e.id = *id;
    const auto version = request.find("jsonrpc");
    const auto method = request.find("method");
    if (version == request.end() || !version->is_string() || version->get_ref<const std::string&>() != "2.0" ||
        method == request.end() || !method->is_string()) {
        e.error = error(kInvalidRequest, QStringLiteral("Invalid JSON-RPC 2.0 request"));
        return e;
    }
    e.method = json::toQ(method->get_ref<const std::string&>());
    if (auto params = request.find("params"); params != request.end() && !params->is_null()) {
        if (!params->is_object()) {
            e.error = error(kInvalidParams, QStringLiteral("Invalid params: \"params\" must be an object"));
            return e;
        }
        e.params = *params;
    }
    return e;
}

ToolCall parseToolCall(const Json& params) {
    ToolCall call;
    if (auto name = params.find("name"); name != params.end() && !name->is_null()) {
        if (!name->is_string()) {
            call.error = error(kInvalidParams, QStringLiteral("Invalid params: \"name\" must be a string"));
            return call;
        }
        call.name = json::toQ(name->get_ref<const std::string&>());
    }
    if (auto args = params.find("arguments"); args != params.end() && !args->is_null()) {
        if (!args->is_object()) {
            call.error = error(kInvalidParams, QStringLiteral("Invalid params: \"arguments\" must be an object"));
            return call;
        }
        call.arguments = *args;
    }
    return call;
}

}  // namespace mcp_rpc
