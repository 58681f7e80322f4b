#include "core/agent_api/agent_api_log.h"

Q_LOGGING_CATEGORY(lcAgentApi, "ai")
