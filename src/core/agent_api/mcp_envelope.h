#pragma once
// Reading one JSON-RPC 2.0 request of the MCP endpoint from its body, and
// the parameters of a "tools/call". Every way a body can be wrong ends in
// the JSON-RPC error a client expects, never in an exception.
#include "utils/json.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>

namespace mcp_rpc {

constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
constexpr int kGateClosed = -32000;

// {"code", "message"}
Json error(int code, const QString& message);

struct Envelope {
    // The request's id as sent; null when absent (and for a body that is
    // not a request at all).
    Json id;
    QString method;
    // Absent or null read as {}.
    Json params = Json::object();
    // Set when the body is refused before dispatch.
    std::optional<Json> error;

    // A notification gets no JSON-RPC answer.
    bool isNotification() const { return method.startsWith(QLatin1String("notifications/")); }
};

// An empty body reads as {} (and is then refused for its missing members).
Envelope parseEnvelope(const QByteArray& body);

struct ToolCall {
    // Absent gives "".
    QString name;
    // Absent or null gives {}.
    Json arguments = Json::object();
    std::optional<Json> error;
};

ToolCall parseToolCall(const Json& params);

}  // namespace mcp_rpc
