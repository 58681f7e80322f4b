#pragma once
// Node.js as an oracle: the request goes to the script's standard input as
// JSON and its standard output is read back as JSON. A missing node, a
// failed start or a failed script is a test failure, and the answer is null.
#include "utils/json.h"

#include <QtCore/QStringList>

// `nodeArguments`: a script's path, or "-e" and the script's text.
Json askNode(const QStringList& nodeArguments, const Json& request);
