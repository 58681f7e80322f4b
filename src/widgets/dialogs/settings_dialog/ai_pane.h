#pragma once
// The AI section's own state: the chat provider with its seven presets, the
// model lists and connection tests of the chat, embedding and backup
// providers, the embedding model picker and its report of a changed model,
// and the usage summary. Each provider's key is kept per preset: choosing
// another preset brings that preset's stored key, never the previous one.
#include "core/ai/ai_config.h"
#include "core/ai/ai_types.h"
#include "widgets/dialogs/settings_dialog/settings_pane_context.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

class AiPaneState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the settings center")
    Q_PROPERTY(QVariantList presets READ presets NOTIFY changed)
    Q_PROPERTY(QVariantList embeddingPresets READ embeddingPresets NOTIFY changed)
    Q_PROPERTY(QString preset READ preset NOTIFY changed)
    Q_PROPERTY(QString modelHint READ modelHint NOTIFY changed)
    Q_PROPERTY(QString baseUrlHint READ baseUrlHint NOTIFY changed)
    Q_PROPERTY(bool showResetUrl READ showResetUrl NOTIFY changed)
    Q_PROPERTY(int urlGeneration READ urlGeneration NOTIFY changed)
    Q_PROPERTY(bool keyHidden READ keyHidden NOTIFY changed)
    Q_PROPERTY(bool testing READ testing NOTIFY changed)
    Q_PROPERTY(QString testResult READ testResult NOTIFY changed)
    Q_PROPERTY(bool modelsLoading READ modelsLoading NOTIFY changed)
    Q_PROPERTY(QVariantList models READ models NOTIFY changed)
    Q_PROPERTY(QString embeddingPreset READ embeddingPreset NOTIFY changed)
    Q_PROPERTY(bool embeddingTesting READ embeddingTesting NOTIFY changed)
    Q_PROPERTY(QString embeddingTestResult READ embeddingTestResult NOTIFY changed)
    Q_PROPERTY(bool embeddingPickerLoading READ embeddingPickerLoading NOTIFY changed)
    Q_PROPERTY(bool embeddingUnsupported READ embeddingUnsupported NOTIFY changed)
    Q_PROPERTY(QVariantList embeddingMenu READ embeddingMenu NOTIFY changed)
    Q_PROPERTY(QString embeddingModelLabel READ embeddingModelLabel NOTIFY changed)
    Q_PROPERTY(bool embeddingListEmpty READ embeddingListEmpty NOTIFY changed)
    Q_PROPERTY(bool showOtherModels READ showOtherModels NOTIFY changed)
    Q_PROPERTY(int backupUrlGeneration READ backupUrlGeneration NOTIFY changed)
    Q_PROPERTY(bool backupKeyHidden READ backupKeyHidden NOTIFY changed)
    Q_PROPERTY(bool backupTesting READ backupTesting NOTIFY changed)
    Q_PROPERTY(QString backupTestResult READ backupTestResult NOTIFY changed)
    Q_PROPERTY(bool backupModelsLoading READ backupModelsLoading NOTIFY changed)
    Q_PROPERTY(QVariantList backupModels READ backupModels NOTIFY changed)
    Q_PROPERTY(QString backupUrlHint READ backupUrlHint NOTIFY changed)
    Q_PROPERTY(QVariantMap usage READ usage NOTIFY usageChanged)

public:
    AiPaneState(SettingsPaneContext& context, QObject* parent = nullptr);

    static const QStringList& presetIds();
    static QString presetLabel(const QString& id);
    static QString modelHintFor(const QString& id);
    static bool isLikelyEmbeddingModel(const QString& modelId);
    // The main configuration and, while failover is on, the backup one.
    static AiConfig mainConfig(const AppSettings& s);
    static AiConfig backupConfig(const AppSettings& s);

    QVariantList presets() const;
    QVariantList embeddingPresets() const;
    // The stored id when it is a preset, else "custom".
    QString preset() const;
    QString modelHint() const { return modelHintFor(preset()); }
    QString baseUrlHint() const;
    bool showResetUrl() const;
    int urlGeneration() const { return urlGeneration_; }
    bool keyHidden() const { return keyHidden_; }
    bool testing() const { return testing_; }
    QString testResult() const { return testResult_; }
    bool modelsLoading() const { return modelsLoading_; }
    QVariantList models() const;
    QString embeddingPreset() const;
    bool embeddingTesting() const { return embTesting_; }
    QString embeddingTestResult() const { return embTestResult_; }
    bool embeddingPickerLoading() const;
    bool embeddingUnsupported() const;
    // [{kind: "header"|"model"|"other"|"toggle", label, id}] of the picker.
    QVariantList embeddingMenu() const;
    QString embeddingModelLabel() const;
    bool embeddingListEmpty() const { return offeredEmbeddingList().isEmpty(); }
    bool showOtherModels() const { return showOthers_; }
    int backupUrlGeneration() const { return backupUrlGeneration_; }
    bool backupKeyHidden() const { return backupKeyHidden_; }
    bool backupTesting() const { return backupTesting_; }
    QString backupTestResult() const { return backupTestResult_; }
    bool backupModelsLoading() const { return backupModelsLoading_; }
    QVariantList backupModels() const;
    QString backupUrlHint() const;
    QVariantMap usage() const;

    void reinitAiService();

    // ---- Chat provider ----
    Q_INVOKABLE void choosePreset(const QString& id);
    Q_INVOKABLE void editBaseUrl(const QString& url);
    Q_INVOKABLE void resetBaseUrl();
    Q_INVOKABLE void editApiKey(const QString& key);
    Q_INVOKABLE void toggleKeyHidden();
    Q_INVOKABLE void chooseModel(const QString& id);
    Q_INVOKABLE void editModel(const QString& model);
    Q_INVOKABLE void setTemperature(double value);
    Q_INVOKABLE bool setMaxTokensText(const QString& text);
    QCoro::Task<void> testAiConnection();
    QCoro::Task<void> loadAiModels();
    Q_INVOKABLE void test();
    Q_INVOKABLE void loadModels();

    // ---- Embedding ----
    Q_INVOKABLE void chooseEmbeddingPreset(const QString& id);
    Q_INVOKABLE void editEmbeddingBaseUrl(const QString& url);
    Q_INVOKABLE void editEmbeddingApiKey(const QString& key);
    Q_INVOKABLE void chooseEmbeddingModel(const QString& id);
    Q_INVOKABLE void editEmbeddingModel(const QString& model);
    // Enter in the manual field, or its loss of focus.
    Q_INVOKABLE void notifyEmbeddingModelChanged();
    Q_INVOKABLE void toggleOtherModels();
    QCoro::Task<void> testEmbeddingConnection();
    QCoro::Task<void> loadEmbeddingModels();
    Q_INVOKABLE void testEmbedding();
    Q_INVOKABLE void loadModelsForEmbedding();

    // ---- Failover ----
    Q_INVOKABLE void setFailover(bool on);
    Q_INVOKABLE void chooseBackupPreset(const QString& id);
    Q_INVOKABLE void editBackupBaseUrl(const QString& url);
    Q_INVOKABLE void editBackupApiKey(const QString& key);
    Q_INVOKABLE void toggleBackupKeyHidden();
    Q_INVOKABLE void chooseBackupModel(const QString& id);
    Q_INVOKABLE void editBackupModel(const QString& model);
    QCoro::Task<void> testBackupConnection();
    QCoro::Task<void> loadBackupModels();
    Q_INVOKABLE void testBackup();
    Q_INVOKABLE void loadBackup();

    // ---- Activity ----
    Q_INVOKABLE void refreshUsage() { Q_EMIT usageChanged(); }

    // Waited after a re-initialisation before the service is asked (tests 0).
    void setSettleDelayMs(int ms) { settleMs_ = ms; }
    // How a re-initialisation reaches the service (tests watch it).
    using Reinit = std::function<void(AiConfig main, std::optional<AiConfig> backup)>;
    void setReinit(Reinit reinit) { reinit_ = std::move(reinit); }

Q_SIGNALS:
    void changed();
    void usageChanged();

private:
    QList<AiModelInfo> offeredEmbeddingList() const;
    void applyAndReinit(const AppSettings& next);
    QCoro::Task<void> settle();
    QCoro::Task<void> runChoosePreset(QString id);
    QCoro::Task<void> runChooseBackupPreset(QString id);

    SettingsPaneContext& context_;
    int urlGeneration_ = 0;
    bool keyHidden_ = true;
    bool testing_ = false;
    QString testResult_;
    bool modelsLoading_ = false;
    QList<AiModelInfo> models_;
    bool embTesting_ = false;
    QString embTestResult_;
    bool embLoading_ = false;
    QList<AiModelInfo> embModels_;
    bool showOthers_ = false;
    QString embLastNotified_;
    int backupUrlGeneration_ = 0;
    bool backupKeyHidden_ = true;
    bool backupTesting_ = false;
    QString backupTestResult_;
    bool backupModelsLoading_ = false;
    QList<AiModelInfo> backupModels_;
    int settleMs_ = 100;
    Reinit reinit_;
};
