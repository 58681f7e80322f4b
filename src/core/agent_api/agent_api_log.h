#pragma once
// The Agent API's debug lines ("[AgentAPI]", "[AgentApiTokenStorage]") go to
// the AI layer's channel "ai". Tokens never reach it.
#include <QtCore/QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcAgentApi)
