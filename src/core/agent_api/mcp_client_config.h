#pragma once
// Writes the Agent API's entry into an outside AI client's configuration
// (Claude Code's ".claude.json", Cursor's ".cursor/mcp.json"): the bridge
// program "tessik-mcp", which takes the token from the keychain itself.
#include "utils/json.h"

#include <QtCore/QString>

namespace mcp_client_config {

// HOME, else USERPROFILE, else empty (the paths then start at the root).
QString homeFolder();
QString claudeCodeConfigPath();
QString cursorConfigPath();

// The "tessik" member: the bridge beside the program when it is there
// ("<exe folder>/../Resources/tessik-mcp"), else its bare name.
Json entryFor(qint64 port, const QString& executableFolder);

// Replaces or adds mcpServers.tessik and keeps every other member in its
// order. The file is written whole through a 0600 temporary sibling and a
// rename, so it is the owner's alone at every moment and a failure before
// the rename leaves the old file. Throws AppError (a file that is not a JSON
// object, an "mcpServers" that is not one, an I/O failure).
void writeEntry(const QString& configPath, const Json& entry);

}  // namespace mcp_client_config
