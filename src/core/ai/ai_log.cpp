#include "core/ai/ai_log.h"

Q_LOGGING_CATEGORY(lcAi, "ai")
Q_LOGGING_CATEGORY(lcAiEmb, "ai.emb")
Q_LOGGING_CATEGORY(lcAiRag, "ai.rag")
