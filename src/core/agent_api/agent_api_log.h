#pragma once
// The Agent API's debug channel, "agent_api". Tokens never reach it.
#include <QtCore/QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcAgentApi)
