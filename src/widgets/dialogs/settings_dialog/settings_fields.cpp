#include "widgets/dialogs/settings_dialog/settings_fields.h"

#include <variant>

namespace tessik::detail_settings_fields {

using Member = std::variant<bool AppSettings::*, qint64 AppSettings::*, double AppSettings::*, QString AppSettings::*,
                            std::optional<QString> AppSettings::*>;

struct Field {
    const char* name;
    Member member;
};

#define TESSIK_FIELD(name) Field{#name, &AppSettings::name}

const Field kFields[] = {
    TESSIK_FIELD(openLastVaultOnLaunch), TESSIK_FIELD(clearClipboardAfterSeconds), TESSIK_FIELD(forceReauthOnSwitch),
    TESSIK_FIELD(npCachePolicy), TESSIK_FIELD(npIdleTimeoutMinutes), TESSIK_FIELD(systemNotificationsEnabled),
    TESSIK_FIELD(notificationPrivacyLevel), TESSIK_FIELD(autoBackupEnabled), TESSIK_FIELD(autoBackupHour),
    TESSIK_FIELD(autoBackupMinute), TESSIK_FIELD(backupDir), TESSIK_FIELD(backupKeepDays), TESSIK_FIELD(backupMaxCount),
    TESSIK_FIELD(backupZipLevel), TESSIK_FIELD(historyEnabled), TESSIK_FIELD(historyMaxEntriesPerNote),
    TESSIK_FIELD(historyRetentionDays), TESSIK_FIELD(historyMinIntervalSeconds),
    TESSIK_FIELD(historyCheckpointIntervalMinutes), TESSIK_FIELD(chatHistoryEnabled),
    TESSIK_FIELD(chatHistoryMaxSessions), TESSIK_FIELD(chatHistoryRetentionDays), TESSIK_FIELD(storageLogEnabled),
    TESSIK_FIELD(syncProvider), TESSIK_FIELD(webdavUrl), TESSIK_FIELD(webdavUser), TESSIK_FIELD(jianguoyunUser),
    TESSIK_FIELD(localFolderPath), TESSIK_FIELD(enableDecorationSync), TESSIK_FIELD(enableWelcomePanel),
    TESSIK_FIELD(pageInkEnabled), TESSIK_FIELD(pageInkNativePencilKit), TESSIK_FIELD(pageInkStylusAutoEnter),
    TESSIK_FIELD(iosTextUndoBridgeV2), TESSIK_FIELD(smartPunctuation), TESSIK_FIELD(editorShowFooterStats),
    TESSIK_FIELD(enableMultiTab), TESSIK_FIELD(previewVisible), TESSIK_FIELD(previewMode),
    TESSIK_FIELD(markdownExportPolicy), TESSIK_FIELD(markdownExportIdleMs), TESSIK_FIELD(editorLayoutMode),
    TESSIK_FIELD(showMiniToolbar), TESSIK_FIELD(orderedListStyle), TESSIK_FIELD(listBreakBehavior),
    TESSIK_FIELD(canvasSmartGuides), TESSIK_FIELD(canvasLayoutGeneration), TESSIK_FIELD(locale),
    TESSIK_FIELD(rememberWindowLayout), TESSIK_FIELD(devModeEnabled), TESSIK_FIELD(autoCheckUpdates),
    TESSIK_FIELD(aiEnabled), TESSIK_FIELD(aiCapsuleEnabled), TESSIK_FIELD(aiProviderType), TESSIK_FIELD(aiBaseUrl),
    TESSIK_FIELD(aiApiKey), TESSIK_FIELD(aiModel), TESSIK_FIELD(aiTemperature), TESSIK_FIELD(aiMaxTokens),
    TESSIK_FIELD(aiGhostTextEnabled), TESSIK_FIELD(tagAssistantEnabled), TESSIK_FIELD(aiRagWritingEnabled),
    TESSIK_FIELD(aiVisionEnabled), TESSIK_FIELD(aiToolCallingEnabled), TESSIK_FIELD(aiMaxToolRounds),
    TESSIK_FIELD(aiContextCharLimit), TESSIK_FIELD(aiEmbeddingModel), TESSIK_FIELD(aiEmbeddingProviderType),
    TESSIK_FIELD(aiEmbeddingBaseUrl), TESSIK_FIELD(aiEmbeddingApiKey), TESSIK_FIELD(aiFailoverEnabled),
    TESSIK_FIELD(aiBackupProviderType), TESSIK_FIELD(aiBackupBaseUrl), TESSIK_FIELD(aiBackupApiKey),
    TESSIK_FIELD(aiBackupModel), TESSIK_FIELD(aiAgentApiEnabled), TESSIK_FIELD(aiAgentApiPort),
    TESSIK_FIELD(aiAgentApiAllowRemote), TESSIK_FIELD(aiAgentApiAllowRead), TESSIK_FIELD(aiAgentApiAllowCreate),
    TESSIK_FIELD(aiAgentApiAllowModify), TESSIK_FIELD(aiAgentApiAllowDelete), TESSIK_FIELD(aiAgentApiConsentGiven),
    TESSIK_FIELD(aiAgentApiPaused),
};

#undef TESSIK_FIELD

const Field* find(const QString& name) {
    for (const Field& f : kFields) {
        if (name == QLatin1String(f.name)) return &f;
    }
    return nullptr;
}

}  // namespace tessik::detail_settings_fields

bool settings_fields::isKnown(const QString& name) { return tessik::detail_settings_fields::find(name) != nullptr; }

QVariantMap settings_fields::toMap(const AppSettings& s) {
    namespace d = tessik::detail_settings_fields;
    QVariantMap out;
    for (const d::Field& f : d::kFields) {
        std::visit(
            [&](auto member) {
                using T = std::decay_t<decltype(s.*member)>;
                if constexpr (std::is_same_v<T, std::optional<QString>>) {
                    out.insert(QLatin1String(f.name), (s.*member).value_or(QString()));
                } else {
                    out.insert(QLatin1String(f.name), QVariant::fromValue(s.*member));
                }
            },
            f.member);
    }
    return out;
}

std::optional<AppSettings> settings_fields::withField(const AppSettings& s, const QString& name, const QVariant& value) {
    namespace d = tessik::detail_settings_fields;
    const d::Field* f = d::find(name);
    if (!f) return std::nullopt;
    AppSettings out = s;
    bool ok = true;
    std::visit(
        [&](auto member) {
            using T = std::decay_t<decltype(out.*member)>;
            if constexpr (std::is_same_v<T, bool>) {
                ok = value.typeId() == QMetaType::Bool;
                if (ok) out.*member = value.toBool();
            } else if constexpr (std::is_same_v<T, qint64>) {
                out.*member = value.toLongLong(&ok);
            } else if constexpr (std::is_same_v<T, double>) {
                out.*member = value.toDouble(&ok);
            } else if constexpr (std::is_same_v<T, QString>) {
                ok = value.canConvert<QString>();
                if (ok) out.*member = value.toString();
            } else {
                if (value.isNull() || !value.isValid()) {
                    out.*member = std::nullopt;
                } else {
                    out.*member = value.toString();
                }
            }
        },
        f->member);
    if (!ok) return std::nullopt;
    return out;
}
