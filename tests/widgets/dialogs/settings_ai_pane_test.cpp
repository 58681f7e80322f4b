// The AI section of the settings center without a window: the presets, the
// key each preset keeps, what re-initialises the AI service, the connection
// test and model lists against a local model server, the embedding picker
// and its report of a changed model, the backup provider and the usage line.
#include "widgets/dialogs/settings_dialog/ai_pane.h"

#include "core/ai/ai_service.h"
#include "core/app_settings/settings_service.h"
#include "platform/keychain.h"
#include "support/ai_test_server.h"
#include "support/coro.h"
#include "support/patient_ai_providers.h"
#include "utils/bilingual.h"
#include "widgets/dialogs/settings_dialog/settings_dialog.h"

#include <gtest/gtest.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>

namespace settings_ai_pane_test {

QStringList idsOf(const QVariantList& list, const char* key = "id") {
    QStringList out;
    for (const QVariant& v : list) out << v.toMap().value(QLatin1String(key)).toString();
    return out;
}

// As patient as the providers here (patient_ai_providers.h): held off the
// processor for 5 s, a test gave up on an answer that had come.
void spinUntil(const std::function<bool()>& done, int maxMs = 30000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < maxMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

class AiPaneTest : public testing::Test {
protected:
    void SetUp() override {
        auto kc = std::make_unique<MemoryKeychain>();
        keychain = kc.get();
        Keychain::setInstance(std::move(kc));
        setInterfaceChinese(false);
        // The service's usage is the whole run's: earlier tests' calls count.
        AiService::instance().clearUsage();
    }
    void TearDown() override {
        dialog.reset();
        AiService::instance().dispose();
        setInterfaceChinese(false);
    }

    // A dialog over `start`; re-initialisations are recorded and, unless
    // `realService`, not passed on.
    AiPaneState& open(AppSettings start, bool realService = false) {
        SettingsDialogInputs in;
        in.settings = std::move(start);
        in.onChanged = [this](const AppSettings& s) { changes << s; };
        in.onEmbeddingModelChanged = [this](const QString& previous, const QString& next) {
            reports << (previous + QStringLiteral(" -> ") + next);
        };
        dialog = std::make_unique<SettingsDialogState>(std::move(in));
        AiPaneState& ai = *dialog->ai();
        ai.setSettleDelayMs(realService ? 50 : 0);
        ai.setReinit([this, realService](AiConfig main, std::optional<AiConfig> backup) {
            reinits << main;
            backups << backup;
            if (realService) {
                auto switching = AiService::instance().switchProvider(std::move(main), std::move(backup));
                Q_UNUSED(switching)
            }
        });
        return ai;
    }
    const AppSettings& now() const { return dialog->settings(); }

    ScopedPatientAiProviders patient;
    MemoryKeychain* keychain = nullptr;
    std::unique_ptr<SettingsDialogState> dialog;
    QList<AppSettings> changes;
    QList<AiConfig> reinits;
    QList<std::optional<AiConfig>> backups;
    QStringList reports;
};

TEST_F(AiPaneTest, TheSevenPresetsGiveTheirLabelsHintsKindsAndUrls) {
    struct Case {
        const char* stored;
        const char* shownAs;
        const char* labelEn;
        const char* labelZh;
        const char* hint;
        AiProviderType kind;
        const char* urlHint;
        bool keyField;
    };
    const Case cases[] = {
        {"ollama", "ollama", "Ollama (Local)", "Ollama (本地)", "llama3.2", AiProviderType::ollama, "127.0.0.1:11434", false},
        {"openai", "openai", "OpenAI", "OpenAI", "gpt-4o-mini", AiProviderType::openaiCompatible, "api.openai.com/v1", true},
        {"anthropic", "anthropic", "Claude (Anthropic)", "Claude (Anthropic)", "claude-sonnet-4-20250514",
         AiProviderType::anthropic, "api.anthropic.com", true},
        {"deepseek", "deepseek", "DeepSeek", "DeepSeek", "deepseek-chat", AiProviderType::openaiCompatible,
         "api.deepseek.com", true},
        {"qwen", "qwen", "Qwen (Tongyi)", "通义千问 (Qwen)", "qwen-turbo", AiProviderType::openaiCompatible,
         "dashscope.aliyuncs.com/compatible-mode/v1", true},
        {"doubao", "doubao", "Doubao (ByteDance)", "豆包 (字节跳动)", "ep-xxxxxxxxxx-xxxxx",
         AiProviderType::openaiCompatible, "ark.cn-beijing.volces.com/api/v3", true},
        {"custom", "custom", "Custom (OpenAI Compatible)", "自定义 (OpenAI 兼容)", "model-id",
         AiProviderType::openaiCompatible, "", true},
        // A stored id of no preset is shown and treated as the custom one.
        {"mistral", "custom", "Custom (OpenAI Compatible)", "自定义 (OpenAI 兼容)", "model-id",
         AiProviderType::openaiCompatible, "", true},
    };
    AppSettings s;
    AiPaneState& ai = open(s);
    EXPECT_EQ(idsOf(ai.presets()), (QStringList{"ollama", "openai", "anthropic", "deepseek", "qwen", "doubao", "custom"}));
    EXPECT_EQ(idsOf(ai.embeddingPresets()), (QStringList{"same", "ollama", "openai", "deepseek", "qwen", "doubao", "custom"}))
        << "no embeddings from Anthropic";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        s.aiProviderType = QString::fromLatin1(c.stored);
        s.aiBaseUrl = QStringLiteral("https://elsewhere.example/v1");
        dialog->apply(s);
        EXPECT_EQ(ai.preset(), QString::fromLatin1(c.shownAs));
        EXPECT_EQ(AiPaneState::presetLabel(ai.preset()), QString::fromUtf8(c.labelEn));
        setInterfaceChinese(true);
        EXPECT_EQ(AiPaneState::presetLabel(ai.preset()), QString::fromUtf8(c.labelZh));
        setInterfaceChinese(false);
        EXPECT_EQ(ai.modelHint(), QString::fromLatin1(c.hint));
        EXPECT_EQ(AiPaneState::mainConfig(now()).providerType, c.kind);
        EXPECT_EQ(ai.baseUrlHint(), QString::fromLatin1(c.urlHint));
        // A reset is offered only where there is a default to go back to.
        EXPECT_EQ(ai.showResetUrl(), std::string(c.urlHint) != "");
    }
    EXPECT_EQ(AiPaneState::presetLabel(QStringLiteral("mistral")), QStringLiteral("mistral"));
}

TEST_F(AiPaneTest, EachPresetBringsItsOwnKeyAndNeverThePreviousOnesToTheService) {
    runSync(keychain->write(SettingsService::apiKeyEntryFor(QStringLiteral("deepseek")), QStringLiteral("sk-deep")));
    AppSettings s;
    s.aiEnabled = true;
    s.aiProviderType = QStringLiteral("openai");
    s.aiBaseUrl = AiConfig::defaultUrlForPreset(QStringLiteral("openai"));
    s.aiApiKey = QStringLiteral("sk-open");
    s.aiModel = QStringLiteral("gpt-4o-mini");
    AiPaneState& ai = open(s);

    struct Step {
        const char* preset;
        const char* key;
    };
    const Step steps[] = {{"deepseek", "sk-deep"}, {"qwen", ""}, {"custom", ""}, {"deepseek", "sk-deep"}};
    int generation = ai.urlGeneration();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.preset);
        const QString id = QString::fromLatin1(step.preset);
        ai.choosePreset(id);
        spinUntil([&] { return now().aiProviderType == id && ai.urlGeneration() > generation; });
        generation = ai.urlGeneration();
        EXPECT_EQ(now().aiApiKey, QString::fromLatin1(step.key));
        EXPECT_EQ(now().aiBaseUrl, AiConfig::defaultUrlForPreset(id));
        EXPECT_TRUE(now().aiModel.isEmpty());
        ASSERT_FALSE(reinits.isEmpty());
        EXPECT_EQ(reinits.last().apiKey, QString::fromLatin1(step.key)) << "the service got another preset's key";
        EXPECT_EQ(changes.last().aiApiKey, QString::fromLatin1(step.key));
    }

    // Choosing the selected preset again restores its URL and empties the model.
    ai.editBaseUrl(QStringLiteral("https://proxy.example/v1"));
    ai.editModel(QStringLiteral("  deepseek-chat  "));
    EXPECT_EQ(now().aiModel, QStringLiteral("deepseek-chat")) << "the manual model is stored trimmed";
    EXPECT_TRUE(ai.showResetUrl());
    ai.choosePreset(QStringLiteral("deepseek"));
    spinUntil([&] { return ai.urlGeneration() > generation; });
    EXPECT_EQ(now().aiBaseUrl, AiConfig::defaultUrlForPreset(QStringLiteral("deepseek")));
    EXPECT_TRUE(now().aiModel.isEmpty());
    EXPECT_FALSE(ai.showResetUrl());
}

TEST_F(AiPaneTest, OnlyTheNamedChangesReinitialiseTheService) {
    AppSettings s;
    s.aiEnabled = true;
    s.aiProviderType = QStringLiteral("openai");
    s.aiBaseUrl = AiConfig::defaultUrlForPreset(QStringLiteral("openai"));
    AiPaneState& ai = open(s);

    struct Case {
        const char* what;
        std::function<void()> act;
        bool reinit;
    };
    const Case cases[] = {
        {"base URL typed", [&] { ai.editBaseUrl(QStringLiteral("https://x.example/v1")); }, false},
        {"key typed", [&] { ai.editApiKey(QStringLiteral("  sk-typed  ")); }, false},
        {"manual model", [&] { ai.editModel(QStringLiteral("m")); }, false},
        {"creativity", [&] { ai.setTemperature(1.26); }, false},
        {"max tokens", [&] { ai.setMaxTokensText(QStringLiteral("4096")); }, false},
        {"ghost text", [&] { dialog->set(QStringLiteral("aiGhostTextEnabled"), false); }, false},
        {"URL reset", [&] { ai.resetBaseUrl(); }, true},
        {"model chosen", [&] { ai.chooseModel(QStringLiteral("gpt-4o")); }, true},
        {"vision", [&] { dialog->set(QStringLiteral("aiVisionEnabled"), true); }, true},
        {"assistant off", [&] { dialog->set(QStringLiteral("aiEnabled"), false); }, true},
        {"failover", [&] { ai.setFailover(true); }, true},
        {"embedding provider", [&] { ai.chooseEmbeddingPreset(QStringLiteral("ollama")); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const qsizetype before = reinits.size();
        const qsizetype saved = changes.size();
        c.act();
        EXPECT_EQ(changes.size(), saved + 1) << "every change is written back";
        EXPECT_EQ(reinits.size() > before, c.reinit);
    }
    EXPECT_EQ(now().aiApiKey, QStringLiteral("sk-typed")) << "the key is stored trimmed";
    EXPECT_DOUBLE_EQ(now().aiTemperature, 1.3);
    EXPECT_EQ(now().aiMaxTokens, 4096);
    EXPECT_EQ(now().aiBaseUrl, AiConfig::defaultUrlForPreset(QStringLiteral("openai")));
    EXPECT_FALSE(reinits.last().forceVision) << "the settings center never forces vision";

    // Max tokens: anything but an integer above 0 changes nothing.
    for (const char* bad : {"0", "-5", "12.5", "lots", ""}) {
        EXPECT_FALSE(ai.setMaxTokensText(QString::fromLatin1(bad))) << bad;
    }
    EXPECT_EQ(now().aiMaxTokens, 4096);
}

TEST_F(AiPaneTest, ATestAgainstALocalServerLoadsItsModelsAndAFailureSaysOnlyThat) {
    AiTestServer server;
    ASSERT_TRUE(server.listen());
    AppSettings s;
    s.aiEnabled = true;
    s.aiProviderType = QStringLiteral("custom");
    s.aiBaseUrl = server.openAiBase();
    s.aiApiKey = QStringLiteral("sk-old-key");
    s.aiModel = QStringLiteral("test-chat");
    AiPaneState& ai = open(s, true);

    // A key typed and then tested is the one the server sees.
    ai.editApiKey(QStringLiteral("sk-new-key"));
    ai.test();
    EXPECT_TRUE(ai.testing());
    spinUntil([&] { return !ai.testing() && !ai.models().isEmpty(); });
    EXPECT_EQ(ai.testResult(), QStringLiteral("ok"));
    EXPECT_EQ(idsOf(ai.models()), (QStringList{"test-chat", "test-embed"}));
    ASSERT_FALSE(server.requests.isEmpty());
    EXPECT_EQ(server.requests.last().header("authorization"), QByteArray("Bearer sk-new-key"));

    // Embeddings with the chat provider offer its list, embedding models first.
    const QVariantList menu = ai.embeddingMenu();
    EXPECT_EQ(idsOf(menu, "kind"), (QStringList{"header", "model", "toggle"}));
    EXPECT_EQ(menu[1].toMap().value("id"), QStringLiteral("test-embed"));
    EXPECT_EQ(menu[2].toMap().value("label"), QStringLiteral("Show other models (1)"));

    // An unreachable server: only "Connection failed"; a new preset empties the list.
    ai.editBaseUrl(QStringLiteral("http://127.0.0.1:1/v1"));
    ai.test();
    spinUntil([&] { return !ai.testing(); });
    EXPECT_EQ(ai.testResult(), QStringLiteral("Connection failed"));
    ai.choosePreset(QStringLiteral("ollama"));
    spinUntil([&] { return now().aiProviderType == QStringLiteral("ollama"); });
    EXPECT_TRUE(ai.models().isEmpty());
    EXPECT_TRUE(ai.testResult().isEmpty());

    // A load that ends after the dialog closed changes nothing.
    server.faults << AiServerFault{0, {}, 300, -1};
    dialog->apply([&] {
        AppSettings n = now();
        n.aiProviderType = QStringLiteral("custom");
        n.aiBaseUrl = server.openAiBase();
        return n;
    }());
    ai.loadModels();
    EXPECT_TRUE(ai.modelsLoading());
    dialog->close();
    spinUntil([] { return false; }, 600);
    EXPECT_TRUE(ai.modelsLoading()) << "the closed dialog took the late answer";
}

TEST_F(AiPaneTest, TheEmbeddingPickerSortsModelsAndReportsAChangedModelOnce) {
    struct Case {
        const char* id;
        bool embedding;
    };
    const Case cases[] = {
        {"text-embedding-3-small", true}, {"BGE-M3", true},   {"nomic-embed-text", true}, {"multilingual-e5-large", true},
        {"gte-base", true},               {"mxbai-large", true}, {"all-MiniLM-L6", true}, {"jina-v2", true},
        {"sentence-t5", true},            {"retrieval-x", true}, {"gpt-4o", false},       {"e5", false},
        {"llama3.2", false},
    };
    for (const Case& c : cases) EXPECT_EQ(AiPaneState::isLikelyEmbeddingModel(QString::fromLatin1(c.id)), c.embedding) << c.id;

    AppSettings s;
    s.aiEnabled = true;
    s.aiProviderType = QStringLiteral("anthropic");
    s.aiEmbeddingModel = QStringLiteral(" first ");
    AiPaneState& ai = open(s);
    EXPECT_TRUE(ai.embeddingUnsupported()) << "Anthropic with the chat provider embeds nothing";
    ai.chooseEmbeddingPreset(QStringLiteral("openai"));
    EXPECT_FALSE(ai.embeddingUnsupported());
    EXPECT_EQ(now().aiEmbeddingProviderType, QStringLiteral("openai"));
    EXPECT_EQ(now().aiEmbeddingBaseUrl, AiConfig::defaultUrlForPreset(QStringLiteral("openai")));
    ai.editEmbeddingApiKey(QStringLiteral("sk-emb"));
    ai.chooseEmbeddingPreset(QStringLiteral("openai"));
    EXPECT_TRUE(now().aiEmbeddingApiKey.isEmpty()) << "choosing a provider again empties its key";
    EXPECT_EQ(now().aiEmbeddingModel, QStringLiteral(" first ")) << "the model stays";
    ai.chooseEmbeddingPreset(QStringLiteral("same"));
    EXPECT_TRUE(now().aiEmbeddingProviderType.isEmpty());

    // The report: unchanged says nothing, a change once with the last one reported.
    ai.notifyEmbeddingModelChanged();
    ai.editEmbeddingModel(QStringLiteral("nomic-embed-text "));
    ai.notifyEmbeddingModelChanged();
    ai.notifyEmbeddingModelChanged();
    ai.editEmbeddingModel(QString());
    ai.notifyEmbeddingModelChanged();
    ai.chooseEmbeddingModel(QStringLiteral("bge-m3"));
    ai.chooseEmbeddingModel(QStringLiteral("bge-m3"));
    EXPECT_EQ(reports, (QStringList{"first -> nomic-embed-text", " -> bge-m3"}));
}

TEST_F(AiPaneTest, TheBackupProviderHasItsOwnKeysAndFixedOptions) {
    runSync(keychain->write(SettingsService::backupApiKeyEntryFor(QStringLiteral("qwen")), QStringLiteral("sk-qwen")));
    AppSettings s;
    s.aiEnabled = true;
    s.aiBackupProviderType = QStringLiteral("openai");
    s.aiBackupApiKey = QStringLiteral("sk-open-backup");
    s.aiBackupModel = QStringLiteral("gpt-4o");
    AiPaneState& ai = open(s);

    ai.setFailover(true);
    ASSERT_TRUE(backups.last().has_value());
    EXPECT_EQ(backups.last()->apiKey, QStringLiteral("sk-open-backup"));
    EXPECT_DOUBLE_EQ(backups.last()->temperature, 0.7);
    EXPECT_EQ(backups.last()->maxTokens, 2048);
    EXPECT_TRUE(backups.last()->enabled);

    ai.chooseBackupPreset(QStringLiteral("qwen"));
    spinUntil([&] { return now().aiBackupProviderType == QStringLiteral("qwen"); });
    EXPECT_EQ(now().aiBackupApiKey, QStringLiteral("sk-qwen"));
    EXPECT_TRUE(now().aiBackupModel.isEmpty());
    ai.editBackupBaseUrl(QString());
    EXPECT_EQ(backups.last()->baseUrl, AiConfig::defaultUrlForPreset(QStringLiteral("qwen"))) << "empty: the default";

    // Off: no backup reaches the service, and the settings stay for later.
    ai.setFailover(false);
    EXPECT_FALSE(backups.last().has_value());
    EXPECT_EQ(now().aiBackupProviderType, QStringLiteral("qwen"));
}

TEST_F(AiPaneTest, TheUsageLineCountsRequestsSuccessAndAverageTime) {
    AiTestServer server;
    ASSERT_TRUE(server.listen());
    AppSettings s;
    AiPaneState& ai = open(s);
    EXPECT_EQ(ai.usage().value("requests").toInt(), 0);

    AiConfig c;
    c.providerType = AiProviderType::openaiCompatible;
    c.baseUrl = server.openAiBase();
    c.apiKey = QStringLiteral("sk-usage");
    c.model = QStringLiteral("test-chat");
    c.enabled = true;
    runSync(AiService::instance().switchProvider(c));
    server.faults << AiServerFault{} << AiServerFault{500, {}, 0, -1} << AiServerFault{};
    for (int i = 0; i < 3; ++i) {
        AiRequest r;
        r.userPrompt = QStringLiteral("hi");
        try {
            runSync(AiService::instance().complete(r, QStringLiteral("chat")));
        } catch (const std::exception&) {
        }
    }
    const QVariantMap usage = ai.usage();
    EXPECT_EQ(usage.value("requests").toInt(), 3);
    EXPECT_EQ(usage.value("successes").toInt(), 2);
    EXPECT_EQ(usage.value("failures").toInt(), 1);
    EXPECT_TRUE(usage.value("summary").toString().startsWith(QStringLiteral("3 requests  ·  67% success")))
        << usage.value("summary").toString().toStdString();
}

}  // namespace settings_ai_pane_test
