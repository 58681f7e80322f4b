#pragma once
// What an MCP client reads with "tools/list": the fixed definitions of the
// tools that are not the app's own actions, and the order of all 36.
#include "utils/json.h"

#include <QtCore/QStringList>

// The 27 literal definitions {"name", "description", "inputSchema"}, a
// fresh list at each call.
Json legacyMcpToolLiterals();

// The 36 tool names in "tools/list" order.
const QStringList& mcpToolOrder();
