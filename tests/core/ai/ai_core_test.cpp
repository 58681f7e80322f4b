#include "core/ai/ai_config.h"
#include "core/ai/ai_secrets.h"
#include "core/ai/ai_service.h"
#include "core/ai/ai_usage.h"
#include "core/ai/providers/stream_readers.h"
#include "core/ai/providers/think_filter.h"
#include "core/app_settings/app_settings.h"

#include <gtest/gtest.h>

namespace {

AiConfig configOf(AiProviderType type, QString key, bool enabled, QString url) {
    AiConfig c = AiConfig::initial();
    c.providerType = type;
    c.apiKey = std::move(key);
    c.enabled = enabled;
    c.baseUrl = std::move(url);
    return c;
}

}  // namespace

TEST(AiConfig, IsConfiguredNeedsTheSwitchAUrlAndAKeyExceptForOllama) {
    struct Case {
        AiProviderType type;
        const char* key;
        bool enabled;
        const char* url;
        bool configured;
    } cases[] = {
        {AiProviderType::ollama, "", true, "http://127.0.0.1:11434", true},
        {AiProviderType::openaiCompatible, "", true, "http://x/v1", false},
        {AiProviderType::anthropic, "", true, "http://x", false},
        {AiProviderType::anthropic, "k-123", true, "http://x", true},
        {AiProviderType::openaiCompatible, "k-123", false, "http://x/v1", false},
        {AiProviderType::ollama, "", false, "http://127.0.0.1:11434", false},
        {AiProviderType::ollama, "", true, "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(configOf(c.type, c.key, c.enabled, c.url).isConfigured(), c.configured)
            << aiProviderTypeName(c.type).toStdString() << " key=" << c.key << " enabled=" << c.enabled;
    }
}

TEST(AiConfig, PresetsMapToProviderKindsAndDefaultUrls) {
    EXPECT_EQ(aiProviderTypeFromPreset("ollama"), AiProviderType::ollama);
    EXPECT_EQ(aiProviderTypeFromPreset("anthropic"), AiProviderType::anthropic);
    for (const char* id : {"openai", "deepseek", "qwen", "doubao", "", "Ollama", "custom"}) {
        EXPECT_EQ(aiProviderTypeFromPreset(id), AiProviderType::openaiCompatible) << id;
    }
    EXPECT_EQ(AiConfig::defaultUrlForPreset("ollama"), "http://127.0.0.1:11434");
    EXPECT_TRUE(AiConfig::defaultUrlForPreset("openai").endsWith("/v1"));
    EXPECT_TRUE(AiConfig::defaultUrlForPreset("qwen").endsWith("/compatible-mode/v1"));
    EXPECT_TRUE(AiConfig::defaultUrlForPreset("doubao").endsWith("/api/v3"));
    EXPECT_EQ(AiConfig::defaultUrlForPreset("OpenAI"), "");
    EXPECT_EQ(AiConfig::defaultUrlForPreset("other"), "");

    AiConfig c = AiConfig::initial();
    for (const char* same : {"", "same"}) {
        c.embeddingProviderType = same;
        EXPECT_FALSE(c.hasIndependentEmbeddingProvider()) << same;
    }
    for (const char* other : {"ollama", "openai", "x"}) {
        c.embeddingProviderType = other;
        EXPECT_TRUE(c.hasIndependentEmbeddingProvider()) << other;
    }
}

TEST(AiConfig, ComesFromTheSettingsAndNeverShowsAKey) {
    AppSettings s;
    s.aiEnabled = true;
    s.aiProviderType = "deepseek";
    s.aiApiKey = "main-secret-1234";
    s.aiBaseUrl = "http://127.0.0.1:9/v1";
    s.aiModel = "m1";
    s.aiEmbeddingModel = "e1";
    s.aiEmbeddingProviderType = "ollama";
    s.aiEmbeddingApiKey = "emb-secret-1234";
    s.aiFailoverEnabled = false;
    s.aiBackupProviderType = "anthropic";
    s.aiBackupApiKey = "backup-secret-1234";

    const AiConfig c = AiConfig::fromSettings(s);
    EXPECT_EQ(c.providerType, AiProviderType::openaiCompatible);
    EXPECT_EQ(c.apiKey, "main-secret-1234");
    EXPECT_EQ(c.model, "m1");
    EXPECT_EQ(c.embeddingModel, "e1");
    EXPECT_TRUE(c.isConfigured());
    EXPECT_FALSE(AiConfig::backupFromSettings(s).has_value());

    s.aiFailoverEnabled = true;
    const std::optional<AiConfig> backup = AiConfig::backupFromSettings(s);
    ASSERT_TRUE(backup.has_value());
    EXPECT_EQ(backup->providerType, AiProviderType::anthropic);
    EXPECT_EQ(backup->baseUrl, AiConfig::defaultUrlForPreset("anthropic"));
    EXPECT_TRUE(backup->enabled);

    const QString shown = c.toString() + json::dumpString(c.toJson());
    for (const char* key : {"main-secret", "emb-secret"}) EXPECT_FALSE(shown.contains(key)) << shown.toStdString();
    EXPECT_EQ(c.toString(), "AiConfig(openaiCompatible, enabled=true, model=m1)");
    EXPECT_EQ(AiProviderException("boom").toString(), "AiProviderException: boom");
}

TEST(AiSanitize, MasksKeyShapesConfiguredKeysAuthorisationAndQueries) {
    ai_secrets::setConfiguredKeys({"plainlocalkey42", "abc"});
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"key sk-abcdefghij0123 bad", "key <api-key> bad"},
        {"key sk-ant-api03-abcdefghij-XYZ bad", "key <api-key> bad"},
        {"sk-short", "sk-short"},
        {"header Authorization: Bearer tok.en-1 end", "header Authorization: <redacted> <redacted> end"},
        {"authorization:xyz", "Authorization: <redacted>"},
        {"Bearer   abc.def", "Bearer <redacted>"},
        {"GET http://h/p?key=1&b=2 failed", "GET http://h/p?<params> failed"},
        {"[http://h/p?x=1] done", "[http://h/p?<params>] done"},
        // A key of no known shape is still masked once the service holds it.
        {"refused for plainlocalkey42!", "refused for <api-key>!"},
        // Too short to mask without blanking ordinary words.
        {"abc def", "abc def"},
    };
    for (const Case& c : cases) EXPECT_EQ(AiService::sanitizeError(c.in), c.out) << c.in;
    {
        ai_secrets::TemporaryKey temp("unsaved-key-99");
        EXPECT_EQ(AiService::sanitizeError("x unsaved-key-99"), "x <api-key>");
    }
    EXPECT_EQ(AiService::sanitizeError("x unsaved-key-99"), "x unsaved-key-99");
    ai_secrets::setConfiguredKeys({});
}

TEST(AiUsage, SummaryCountsAllCallsAndRoundsMeansOfSuccessesHalfAway) {
    EXPECT_EQ(AiUsageSummary::fromEvents({}).totalCalls, 0);
    EXPECT_TRUE(AiUsageSummary::fromEvents({}).byLabel.isEmpty());

    const QList<AiUsageEvent> events = {
        {"chat", true, 10, 5, 1}, {"other", true, 3, 0, 0},  {"chat", true, 11, 1, 2},
        {"chat", false, 900, 4, 4}, {"ghost_text", false, 7, 0, 0}, {"other", true, 4, 0, 0},
    };
    const AiUsageSummary s = AiUsageSummary::fromEvents(events);
    EXPECT_EQ(s.totalCalls, 6);
    EXPECT_EQ(s.successCount, 4);
    EXPECT_EQ(s.failureCount, 2);
    EXPECT_EQ(s.avgDurationMs, 7);  // 28 / 4
    EXPECT_EQ(s.totalInputTokens, 10);
    EXPECT_EQ(s.totalOutputTokens, 7);
    ASSERT_EQ(s.byLabel.size(), 3);
    EXPECT_EQ(s.byLabel[0].label, "chat");
    EXPECT_EQ(s.byLabel[0].count, 3);
    EXPECT_EQ(s.byLabel[0].avgDurationMs, 11);  // 10.5 rounds away from zero
    EXPECT_EQ(s.byLabel[1].label, "other");
    EXPECT_EQ(s.byLabel[1].avgDurationMs, 4);  // 3.5
    EXPECT_EQ(s.byLabel[2].label, "ghost_text");
    EXPECT_EQ(s.byLabel[2].avgDurationMs, 0);  // no success
}

TEST(ThinkFilter, StreamsDropThinkingSplitAnywhere) {
    struct Case {
        QStringList chunks;
        QString shown;
    } cases[] = {
        {{"<thi", "nk>plan", " more</th", "ink>Answer"}, "Answer"},
        {{"<THINK>x</Think>", "A", "B"}, "AB"},
        {{"a <", "b"}, "a <b"},
        {{"a <th", "at"}, "a <that"},
        // A stream ending while text is held back still shows it.
        {{"x <"}, "x <"},
        {{"x <thin"}, "x <thin"},
        {{"<think>never closed <"}, ""},
        {{"before<think>mid</think>after"}, "beforeafter"},
        {{"</think> stray"}, "</think> stray"},
    };
    for (const Case& c : cases) {
        think_filter::Stream s;
        QString out;
        for (const QString& chunk : c.chunks) out += s.feed(chunk);
        out += s.finish();
        EXPECT_EQ(out, c.shown) << c.chunks.join('|').toStdString();
    }
    const ThinkFilterResult held = think_filter::filterChunk("x <", false, "");
    EXPECT_EQ(held.output, "x ");
    EXPECT_EQ(held.pending, "<");
}

TEST(ThinkFilter, WholeAnswersLoseClosedBlocksAndALeadingUnclosedOne) {
    EXPECT_EQ(think_filter::stripThinkingTags("<think>a\nb</think>\n  Text"), "Text");
    EXPECT_EQ(think_filter::stripThinkingTags("<THINK>never closed"), "");
    EXPECT_EQ(think_filter::stripThinkingTags("Text <think> unclosed"), "Text <think> unclosed");
    EXPECT_EQ(think_filter::stripThinkingTags("a<think>1</think>b<think>2</think>c"), "abc");
}

namespace {

struct ReadOut {
    QString text;
    std::optional<std::pair<int, int>> usage;
    bool ended = false;
};

ReadOut readAll(AiStreamReader& reader, const QByteArray& body, int split) {
    ReadOut out;
    auto take = [&](const AiStreamStep& step) {
        out.text += step.pieces.join(QString());
        if (step.usage) out.usage = step.usage;
    };
    for (qsizetype at = 0; at < body.size(); at += split) take(reader.feed(body.mid(at, split)));
    take(reader.finish());
    out.ended = reader.ended();
    return out;
}

}  // namespace

TEST(AiStreamReaders, ReadEveryFormatWhateverTheBytesAreCutInto) {
    const QByteArray sse =
        "event: x\r\n: comment\r\ndata:{\"choices\":[{\"delta\":{\"content\":\"no blank\"}}]}\r\n"
        "data: {\"choices\":[{\"delta\":{\"content\":\"<think>hm</think>你好\"}}]}\r\n\r\n"
        "data: {\"choices\":[{\"delta\":{\"content\":\" wörld\"}}]}\n\n"
        "data: not json\n\n"
        "data: {\"choices\":[],\"usage\":{\"prompt_tokens\":9,\"completion_tokens\":4}}\n\n"
        "data: [DONE]\n\n"
        "data: {\"choices\":[{\"delta\":{\"content\":\"after done\"}}]}\n\n";
    const QByteArray ndjson =
        "{\"message\":{\"content\":\"<think>\"},\"done\":false}\n"
        "{\"message\":{\"content\":\"x</think>你\"},\"done\":false}\n\n"
        "garbage\n"
        "{\"message\":{\"content\":\"好\"},\"done\":true,\"prompt_eval_count\":3,\"eval_count\":2}\n"
        "{\"message\":{\"content\":\" late\"},\"done\":false}";
    const QByteArray events =
        "event: message_start\ndata: {\"type\":\"message_start\",\"message\":{\"usage\":{\"input_tokens\":8,"
        "\"output_tokens\":1}}}\n\n"
        "event: ping\ndata: {\"type\":\"ping\"}\n\n"
        "data: {\"type\":\"content_block_delta\",\"delta\":{\"type\":\"thinking_delta\",\"thinking\":\"t\"}}\n\n"
        "data: {\"type\":\"content_block_delta\",\"delta\":{\"text\":\"你好 x <\"}}\n\n"
        "data: {\"type\":\"message_delta\",\"usage\":{\"output_tokens\":6}}\n\n"
        "data: {\"type\":\"message_stop\"}\n\n"
        "data: {\"type\":\"content_block_delta\",\"delta\":{\"text\":\"after stop\"}}\n\n";
    for (int split : {1, 2, 3, 7, 4096}) {
        OpenAiStreamReader openAi;
        const ReadOut a = readAll(openAi, sse, split);
        EXPECT_EQ(a.text, QString::fromUtf8("你好 wörld")) << split;
        EXPECT_EQ(a.usage, std::make_pair(9, 4)) << split;
        EXPECT_TRUE(a.ended);

        OllamaStreamReader ollama;
        const ReadOut o = readAll(ollama, ndjson, split);
        EXPECT_EQ(o.text, QString::fromUtf8("你好 late")) << split;
        EXPECT_EQ(o.usage, std::make_pair(3, 2)) << split;
        EXPECT_FALSE(o.ended);  // a done line does not end the body

        AnthropicStreamReader anthropic;
        const ReadOut c = readAll(anthropic, events, split);
        EXPECT_EQ(c.text, QString::fromUtf8("你好 x <")) << split;
        EXPECT_EQ(c.usage, std::make_pair(8, 6)) << split;
        EXPECT_TRUE(c.ended);
    }
}

TEST(AiStreamReaders, ZeroCountsReportNoUsageAndBrokenUtf8Fails) {
    AnthropicStreamReader anthropic;
    const ReadOut c = readAll(anthropic, "data: {\"type\":\"message_start\",\"message\":{}}\n"
                                         "data: {\"type\":\"message_stop\"}\n",
                              5);
    EXPECT_FALSE(c.usage.has_value());

    OpenAiStreamReader openAi;
    EXPECT_THROW(openAi.feed("data: {\"choices\":[{\"delta\":{\"content\":\"\xff\"}}]}\n"), AiProviderException);
}
