#pragma once
// The debug channels of the AI layer: "ai" (service, providers, jobs),
// "ai.emb" (embeddings) and "ai.rag" (retrieval).
#include <QtCore/QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcAi)
Q_DECLARE_LOGGING_CATEGORY(lcAiEmb)
Q_DECLARE_LOGGING_CATEGORY(lcAiRag)
