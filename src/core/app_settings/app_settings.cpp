#include "core/app_settings/app_settings.h"

#include "platform/system_locale.h"
#include "utils/errors.h"
#include "utils/json.h"
#include "utils/json_read.h"

#include <cmath>
#include <limits>

namespace {

// ---------------------------------------------------------------------------
// Reading rules. Each method reads one key by one rule. A key that is absent
// or null leaves the field at its load default (fromJson sets those first).
// A value of the wrong type throws (strict) or is listed in the report and
// leaves the default in place (lenient).
// ---------------------------------------------------------------------------

std::optional<QString> asText(const Json& v) {
    if (!v.is_string()) return std::nullopt;
    return json::toQ(v.get_ref<const std::string&>());
}

std::optional<bool> asBool(const Json& v) {
    if (!v.is_boolean()) return std::nullopt;
    return v.get<bool>();
}

std::optional<double> asReal(const Json& v) {
    if (!v.is_number()) return std::nullopt;
    return v.get<double>();
}

// Only a number written without a fraction (12.0 is refused).
std::optional<qint64> asStrictInteger(const Json& v) {
    if (!v.is_number_integer()) return std::nullopt;
    return json_read::truncatedInteger(v);
}

QString textForm(const Json& item) {
    if (item.is_string()) return json::toQ(item.get_ref<const std::string&>());
    return json::dumpString(item);
}

class Reader {
public:
    static constexpr bool kReading = true;

    Reader(const Json& obj, SettingsReadReport* report, QString path = {})
        : obj_(obj), report_(report), path_(std::move(path)) {}

    void text(const char* key, QString& out) { read(key, out, asText); }
    void readOnlyText(const char* key, QString& out) { text(key, out); }
    void boolean(const char* key, bool& out) { read(key, out, asBool); }
    void integer(const char* key, qint64& out) { read(key, out, json_read::truncatedInteger); }
    void strictInteger(const char* key, qint64& out) { read(key, out, asStrictInteger); }
    void real(const char* key, double& out) { read(key, out, asReal); }
    void optionalText(const char* key, std::optional<QString>& out) { read(key, out, asText); }
    void trimmedText(const char* key, std::optional<QString>& out) {
        read(key, out, [](const Json& v) -> std::optional<QString> {
            if (auto s = asText(v)) return s->trimmed();
            return std::nullopt;
        });
    }
    void optionalReal(const char* key, std::optional<double>& out) { read(key, out, asReal); }
    void optionalBool(const char* key, std::optional<bool>& out) { read(key, out, asBool); }

    // Only the JSON value false (or true) turns these; nothing fails.
    void trueUnlessFalse(const char* key, bool& out) {
        const Json* v = find(key);
        out = !(v && v->is_boolean() && !v->get<bool>());
    }
    void falseUnlessTrue(const char* key, bool& out) {
        const Json* v = find(key);
        out = v && v->is_boolean() && v->get<bool>();
    }
    // The value in the file is ignored: every load starts with false.
    void neverRead(const char*, bool& out) { out = false; }

    // Every item in its text form.
    void textList(const char* key, QStringList& out) {
        read(key, out, [](const Json& v) -> std::optional<QStringList> {
            if (!v.is_array()) return std::nullopt;
            QStringList list;
            for (const Json& item : v) list << textForm(item);
            return list;
        });
    }
    // Every item must be a string.
    void typedTextList(const char* key, QStringList& out) {
        read(key, out, [](const Json& v) -> std::optional<QStringList> {
            if (!v.is_array()) return std::nullopt;
            QStringList list;
            for (const Json& item : v) {
                auto s = asText(item);
                if (!s) return std::nullopt;
                list << *s;
            }
            return list;
        });
    }
    // Every item must be a number; reals are truncated.
    void integerList(const char* key, QList<qint64>& out) {
        read(key, out, [](const Json& v) -> std::optional<QList<qint64>> {
            if (!v.is_array()) return std::nullopt;
            QList<qint64> list;
            for (const Json& item : v) {
                auto n = json_read::truncatedInteger(item);
                if (!n) return std::nullopt;
                list << *n;
            }
            return list;
        });
    }
    // A list of which only the strings count; each is kept once.
    void textSet(const char* key, QStringList& out) {
        read(key, out, [](const Json& v) -> std::optional<QStringList> {
            if (!v.is_array()) return std::nullopt;
            QStringList set;
            for (const Json& item : v) {
                auto s = asText(item);
                if (s && !set.contains(*s)) set << *s;
            }
            return set;
        });
    }

    // A string, or when absent the mode implied by the switches of older
    // versions ("biometricsEnabled" before "rememberOnThisDevice").
    void unlockMode(const char* key, QString& out) {
        const Json* v = find(key);
        if (!v) {
            out = legacyUnlockMode();
            return;
        }
        if (auto s = asText(*v)) {
            out = *s;
        } else {
            out = legacyUnlockMode();
            bad(key);
        }
    }
    // Tolerant throughout: an odd value never costs the user a setting.
    void unlockModes(const char* key, OrderedMap<QString, QString>& out) {
        out.clear();
        const Json* v = find(key);
        if (!v || !v->is_object()) return;
        for (const auto& [vault, mode] : v->items()) {
            out.insert(json::toQ(vault), asText(mode).value_or(QString(unlock_mode::password)));
        }
    }

    // Entries whose value is not text are dropped.
    void textMap(const char* key, OrderedMap<QString, QString>& out) {
        out.clear();
        const Json* v = find(key);
        if (!v || !v->is_object()) return;
        for (const auto& [name, value] : v->items()) {
            if (auto text = asText(value)) out.insert(json::toQ(name), *text);
        }
    }

    void kindCustomizations(const char* key, OrderedMap<QString, KindCustomization>& out) {
        const Json* v = objectOrNull(key);
        if (!v) return;
        for (const auto& [kind, value] : v->items()) {
            if (!value.is_object()) continue;
            Reader entry(value, report_, pathOf(QLatin1String(key) + QLatin1Char('.') + json::toQ(kind)));
            out.insert(json::toQ(kind), entry.kindCustomization());
        }
    }
    KindCustomization kindCustomization() {
        KindCustomization k;
        optionalText("displayNameZh", k.displayNameZh);
        optionalText("displayNameEn", k.displayNameEn);
        return k;
    }

    void kindThemes(const char* key, OrderedMap<NoteKind, NoteStyleOverride>& out) {
        const Json* v = objectOrNull(key);
        if (!v) return;
        for (const auto& [name, value] : v->items()) {
            const std::optional<NoteKind> kind = noteKindFromName(json::toQ(name));
            if (!kind || !value.is_object()) continue;
            std::optional<NoteStyleOverride> style;
            try {
                style = NoteStyleOverride::fromJson(value);
            } catch (const TypeError&) {
                bad(QLatin1String(key) + QLatin1Char('.') + json::toQ(name));
                continue;
            }
            if (style && !style->isEmpty()) out.insert(*kind, *style);
        }
    }

    // A nested object; absent or null gives every key its default.
    template <class F>
    void group(const char* key, F&& readKeys) {
        static const Json kEmpty = Json::object();
        const Json* v = objectOrNull(key);
        Reader sub(v ? *v : kEmpty, report_, pathOf(QString::fromUtf8(key)));
        readKeys(sub);
    }

    // The value of `key`, or nullptr when absent or null.
    const Json* find(const char* key) const {
        auto it = obj_.find(key);
        if (it == obj_.end() || it->is_null()) return nullptr;
        return &*it;
    }

    // Reports a value of the wrong type: throws when strict, lists it when lenient.
    void bad(const char* key) const { bad(QString::fromUtf8(key)); }
    void bad(const QString& key) const {
        const QString path = pathOf(key);
        if (!report_) {
            throw TypeError(QStringLiteral("Setting \"%1\" has the wrong type").arg(path),
                            QStringLiteral("设置项“%1”的类型不正确").arg(path));
        }
        report_->badKeys << path;
    }

private:
    template <class T, class Convert>
    void read(const char* key, T& out, Convert convert) {
        const Json* v = find(key);
        if (!v) return;
        if (auto got = convert(*v)) {
            out = std::move(*got);
        } else {
            bad(key);
        }
    }

    // An object value; nullptr when absent, null or (reported) of another type.
    const Json* objectOrNull(const char* key) const {
        const Json* v = find(key);
        if (v && !v->is_object()) {
            bad(key);
            return nullptr;
        }
        return v;
    }

    QString legacyUnlockMode() const {
        auto isTrue = [&](const char* k) {
            const Json* v = find(k);
            return v && v->is_boolean() && v->get<bool>();
        };
        if (isTrue("biometricsEnabled")) return unlock_mode::biometric;
        if (isTrue("rememberOnThisDevice")) return unlock_mode::trustDevice;
        return unlock_mode::password;
    }

    QString pathOf(const QString& key) const { return path_.isEmpty() ? key : path_ + QLatin1Char('.') + key; }

    const Json& obj_;
    SettingsReadReport* report_;
    QString path_;
};

// The same calls as Reader, writing each field under its key in call order.
class Writer {
public:
    static constexpr bool kReading = false;

    explicit Writer(Json& obj) : obj_(obj) {}

    void text(const char* key, const QString& v) { obj_[key] = json::toStd(v); }
    void readOnlyText(const char*, const QString&) {}  // secrets and tokens stay out of the file
    void boolean(const char* key, bool v) { obj_[key] = v; }
    void trueUnlessFalse(const char* key, bool v) { obj_[key] = v; }
    void falseUnlessTrue(const char* key, bool v) { obj_[key] = v; }
    void neverRead(const char* key, bool v) { obj_[key] = v; }
    void integer(const char* key, qint64 v) { obj_[key] = v; }
    void strictInteger(const char* key, qint64 v) { obj_[key] = v; }
    void real(const char* key, double v) { obj_[key] = v; }
    void optionalText(const char* key, const std::optional<QString>& v) {
        obj_[key] = v ? Json(json::toStd(*v)) : Json();
    }
    void trimmedText(const char* key, const std::optional<QString>& v) { optionalText(key, v); }
    // Optional numbers and flags (the window values) are left out when unset.
    void optionalReal(const char* key, const std::optional<double>& v) {
        if (v) obj_[key] = *v;
    }
    void optionalBool(const char* key, const std::optional<bool>& v) {
        if (v) obj_[key] = *v;
    }
    void textList(const char* key, const QStringList& v) { obj_[key] = json::fromStringList(v); }
    void typedTextList(const char* key, const QStringList& v) { textList(key, v); }
    void integerList(const char* key, const QList<qint64>& v) {
        Json arr = Json::array();
        for (qint64 n : v) arr.push_back(n);
        obj_[key] = std::move(arr);
    }
    void textSet(const char* key, const QStringList& v) {
        QStringList unique = v;
        unique.removeDuplicates();
        textList(key, unique);
    }
    void unlockMode(const char* key, const QString& v) { text(key, v); }
    void unlockModes(const char* key, const OrderedMap<QString, QString>& v) {
        Json map = Json::object();
        for (const auto& [vault, mode] : v) map[json::toStd(vault)] = json::toStd(mode);
        obj_[key] = std::move(map);
    }
    void textMap(const char* key, const OrderedMap<QString, QString>& v) { unlockModes(key, v); }
    void kindCustomizations(const char* key, const OrderedMap<QString, KindCustomization>& v) {
        Json map = Json::object();
        for (const auto& [kind, names] : v) map[json::toStd(kind)] = names.toJson();
        obj_[key] = std::move(map);
    }
    void kindThemes(const char* key, const OrderedMap<NoteKind, NoteStyleOverride>& v) {
        Json map = Json::object();
        for (const auto& [kind, style] : v) map[json::toStd(noteKindName(kind))] = style.toJson();
        obj_[key] = std::move(map);
    }

    template <class F>
    void group(const char* key, F&& writeKeys) {
        Json sub = Json::object();
        Writer w(sub);
        writeKeys(w);
        obj_[key] = std::move(sub);
    }

    void put(const char* key, Json v) { obj_[key] = std::move(v); }

private:
    Json& obj_;
};

// Every key of the "app" object in its written order, with its reading rule.
// fromJson walks it with a Reader, toJson with a Writer, so the two cannot
// drift apart.
template <class Io, class S>
void describe(Io& io, S& s) {
    constexpr bool reading = Io::kReading;

    io.text("themeMode", s.themeMode);
    io.trueUnlessFalse("openLastVaultOnLaunch", s.openLastVaultOnLaunch);
    io.text("listDensity", s.listDensity);
    io.text("locale", s.locale);
    io.trueUnlessFalse("autosaveEnabled", s.autosaveEnabled);
    io.integer("autosaveMinMs", s.autosaveMinMs);
    io.text("previewMode", s.previewMode);
    io.falseUnlessTrue("previewVisible", s.previewVisible);
    io.falseUnlessTrue("useLegacyEditorEngine", s.useLegacyEditorEngine);
    io.text("markdownExportPolicy", s.markdownExportPolicy);
    io.integer("markdownExportIdleMs", s.markdownExportIdleMs);

    io.group("editor", [&](auto& g) {
        g.optionalText("family", s.editorFontFamily);
        g.real("size", s.editorFontSize);
        g.real("lineHeight", s.editorLineHeight);
        g.trueUnlessFalse("ligature", s.editorLigatures);
        g.text("fontColor", s.editorFontColorHex);
        g.boolean("lined", s.editorLined);
        g.text("lineColor", s.editorLineColorHex);
        g.text("lineStyle", s.editorLineStyle);
        g.text("paperStyle", s.editorPaperStyle);
        g.text("paperColorHex", s.editorPaperColorHex);
        g.text("textAlign", s.editorTextAlign);
        g.boolean("firstLineIndent", s.editorFirstLineIndent);
        g.boolean("headerMetaPinned", s.headerMetaPinned);
        g.text("layoutMode", s.editorLayoutMode);
        g.trueUnlessFalse("showMiniToolbar", s.showMiniToolbar);
        g.text("orderedListStyle", s.orderedListStyle);
        g.text("listBreakBehavior", s.listBreakBehavior);
        g.text("customPresets", s.editorCustomPresets);
    });
    io.group("weights", [&](auto& g) {
        g.real("title", s.searchWeightTitle);
        g.real("tag", s.searchWeightTag);
        g.real("body", s.searchWeightBody);
        g.real("pin", s.searchWeightPin);
    });

    io.unlockMode("vaultUnlockMode", s.vaultUnlockMode);
    io.unlockModes("vaultUnlockModes", s.vaultUnlockModes);
    io.integer("autoLockMinutes", s.autoLockMinutes);
    io.falseUnlessTrue("clearClipboardOnExit", s.clearClipboardOnExit);
    io.integer("clearClipboardAfterSeconds", s.clearClipboardAfterSeconds);
    io.trueUnlessFalse("confirmOnImportExport", s.confirmOnImportExport);
    io.falseUnlessTrue("forceReauthOnSwitch", s.forceReauthOnSwitch);
    io.text("npCachePolicy", s.npCachePolicy);
    io.integer("npIdleTimeoutMinutes", s.npIdleTimeoutMinutes);
    io.text("exampleVaultPassword", s.exampleVaultPassword);

    io.trueUnlessFalse("autoBackupEnabled", s.autoBackupEnabled);
    io.integer("autoBackupHour", s.autoBackupHour);
    io.integer("autoBackupMinute", s.autoBackupMinute);
    io.integer("backupKeepDays", s.backupKeepDays);
    io.trimmedText("backupDir", s.backupDir);
    io.integer("backupMaxCount", s.backupMaxCount);
    io.integer("backupZipLevel", s.backupZipLevel);
    io.falseUnlessTrue("notifyOnBackup", s.notifyOnBackup);
    io.trueUnlessFalse("backupRetryOnFail", s.backupRetryOnFail);
    io.falseUnlessTrue("materialLibraryBackupHintDismissed", s.materialLibraryBackupHintDismissed);

    io.trueUnlessFalse("exportInlineImages", s.exportInlineImages);
    io.falseUnlessTrue("exportIncludeHidden", s.exportIncludeHidden);
    io.falseUnlessTrue("exportIncludeTrash", s.exportIncludeTrash);
    io.text("pdfPaper", s.pdfPaper);
    io.trueUnlessFalse("pdfHeaderFooter", s.pdfHeaderFooter);
    io.text("exportTagFilter", s.exportTagFilter);
    io.integer("exportDateRangeDays", s.exportDateRangeDays);

    io.falseUnlessTrue("syncEnabled", s.syncEnabled);
    io.text("syncProvider", s.syncProvider);
    io.trimmedText("webdavUrl", s.webdavUrl);
    io.trimmedText("webdavUser", s.webdavUser);
    io.falseUnlessTrue("webdavSkipCertVerification", s.webdavSkipCertVerification);
    io.textMap("webdavCertPins", s.webdavCertPins);
    io.trimmedText("dropboxEmail", s.dropboxEmail);
    io.trimmedText("jianguoyunUser", s.jianguoyunUser);
    io.trimmedText("localFolderPath", s.localFolderPath);
    io.integer("syncIntervalSeconds", s.syncIntervalSeconds);
    io.text("syncMode", s.syncMode);

    io.integer("toolboxLastTab", s.toolboxLastTab);
    io.falseUnlessTrue("toolboxHandleIntroShown", s.toolboxHandleIntroShown);
    io.trueUnlessFalse("enableWelcomePanel", s.enableWelcomePanel);
    io.trueUnlessFalse("smartPunctuation", s.smartPunctuation);
    io.trueUnlessFalse("editorShowFooterStats", s.editorShowFooterStats);
    io.textList("globalFavoritePackIds", s.globalFavoritePackIds);
    io.trueUnlessFalse("enableDecorationSync", s.enableDecorationSync);
    io.trueUnlessFalse("pageInkEnabled", s.pageInkEnabled);
    io.trueUnlessFalse("pageInkNativePencilKit", s.pageInkNativePencilKit);
    io.falseUnlessTrue("pageInkStylusAutoEnter", s.pageInkStylusAutoEnter);
    io.trueUnlessFalse("iosTextUndoBridgeV2", s.iosTextUndoBridgeV2);
    io.real("pageInkToolbarDx", s.pageInkToolbarDx);
    io.real("pageInkToolbarDy", s.pageInkToolbarDy);
    io.boolean("pageInkToolbarVertical", s.pageInkToolbarVertical);
    io.text("canvasLayoutGeneration", s.canvasLayoutGeneration);
    io.trueUnlessFalse("canvasSmartGuides", s.canvasSmartGuides);
    io.trueUnlessFalse("enableMultiTab", s.enableMultiTab);
    io.textList("openedNotePaths", s.openedNotePaths);
    io.integer("lastActiveTabIndex", s.lastActiveTabIndex);
    io.trueUnlessFalse("primaryJsonEnabled", s.primaryJsonEnabled);
    io.neverRead("devModeEnabled", s.devModeEnabled);
    io.falseUnlessTrue("storageLogEnabled", s.storageLogEnabled);
    io.falseUnlessTrue("hasSeenMultiParentHint", s.hasSeenMultiParentHint);

    io.group("pageLayout", [&](auto& g) {
        g.text("sizeMode", s.pageSizeMode);
        g.text("paperPreset", s.pagePaperPreset);
        g.text("orientation", s.pageOrientation);
        if constexpr (reading) {
            g.real("marginMm", s.pageMarginMm);
            // A margin of its own wins; otherwise the uniform one stands in.
            s.pageMarginTopMm = s.pageMarginRightMm = s.pageMarginBottomMm = s.pageMarginLeftMm = s.pageMarginMm;
        } else {
            g.put("marginMm",
                  (s.pageMarginTopMm + s.pageMarginRightMm + s.pageMarginBottomMm + s.pageMarginLeftMm) / 4);
        }
        g.real("marginTopMm", s.pageMarginTopMm);
        g.real("marginRightMm", s.pageMarginRightMm);
        g.real("marginBottomMm", s.pageMarginBottomMm);
        g.real("marginLeftMm", s.pageMarginLeftMm);
        g.real("widthMm", s.pageWidthMm);
        g.real("heightMm", s.pageHeightMm);
        g.real("headerTopMarginPx", s.headerTopMarginPx);
        g.text("headerDensity", s.headerDensity);
    });
    io.group("imageCompression", [&](auto& g) {
        g.boolean("enabled", s.imageCompressionEnabled);
        g.integer("quality", s.imageCompressionQuality);
        g.integer("thresholdKb", s.imageCompressionThresholdKb);
        g.boolean("autoCompress", s.imageAutoCompress);
    });
    io.group("noteHistory", [&](auto& g) {
        g.boolean("enabled", s.historyEnabled);
        g.integer("maxEntriesPerNote", s.historyMaxEntriesPerNote);
        g.integer("retentionDays", s.historyRetentionDays);
        g.integer("minIntervalSeconds", s.historyMinIntervalSeconds);
        g.integer("checkpointIntervalMinutes", s.historyCheckpointIntervalMinutes);
    });
    io.group("chatHistory", [&](auto& g) {
        g.boolean("enabled", s.chatHistoryEnabled);
        g.integer("retentionDays", s.chatHistoryRetentionDays);
        g.integer("maxSessions", s.chatHistoryMaxSessions);
    });
    io.kindCustomizations("kindCustomizations", s.kindCustomizations);
    io.kindThemes("kindThemes", s.kindThemes);
    io.group("notifications", [&](auto& g) {
        g.boolean("enabled", s.systemNotificationsEnabled);
        g.text("privacyLevel", s.notificationPrivacyLevel);
    });
    io.group("calendarFilters", [&](auto& g) {
        g.boolean("notes", s.calFilterNotes);
        g.boolean("reminders", s.calFilterReminders);
        g.boolean("dueDates", s.calFilterDueDates);
    });
    io.group("windowLayout", [&](auto& g) {
        g.boolean("remember", s.rememberWindowLayout);
        g.optionalReal("x", s.mainWindowX);
        g.optionalReal("y", s.mainWindowY);
        g.optionalReal("width", s.mainWindowWidth);
        g.optionalReal("height", s.mainWindowHeight);
        g.optionalBool("maximized", s.mainWindowMaximized);
    });
    io.typedTextList("latexFavoriteIds", s.latexFavoriteIds);
    io.integerList("inkCanvasRecentColors", s.inkCanvasRecentColors);
    io.text("diagramTheme", s.diagramTheme);
    io.group("updateCheck", [&](auto& g) {
        g.boolean("autoCheck", s.autoCheckUpdates);
        g.integer("lastCheckMs", s.lastUpdateCheckMs);
        g.text("dismissedVersion", s.dismissedUpdateVersion);
    });
    io.group("sandboxMigration", [&](auto& g) {
        g.integer("dismissCount", s.sandboxMigrationDismissCount);
        g.boolean("dontShowAgain", s.sandboxMigrationDontShowAgain);
    });

    io.group("ai", [&](auto& g) {
        g.boolean("enabled", s.aiEnabled);
        g.text("providerType", s.aiProviderType);
        g.readOnlyText("apiKey", s.aiApiKey);
        g.text("baseUrl", s.aiBaseUrl);
        g.text("model", s.aiModel);
        g.boolean("failoverEnabled", s.aiFailoverEnabled);
        g.text("backupProviderType", s.aiBackupProviderType);
        g.text("backupBaseUrl", s.aiBackupBaseUrl);
        g.readOnlyText("backupApiKey", s.aiBackupApiKey);
        g.text("backupModel", s.aiBackupModel);
        g.boolean("visionEnabled", s.aiVisionEnabled);
        g.real("temperature", s.aiTemperature);
        g.integer("maxTokens", s.aiMaxTokens);
        g.text("embeddingModel", s.aiEmbeddingModel);
        g.text("embeddingProviderType", s.aiEmbeddingProviderType);
        g.text("embeddingBaseUrl", s.aiEmbeddingBaseUrl);
        g.readOnlyText("embeddingApiKey", s.aiEmbeddingApiKey);
        g.text("translateTargetLang", s.aiTranslateTargetLang);
        g.real("chatPanelX", s.aiChatPanelX);
        g.real("chatPanelY", s.aiChatPanelY);
        g.real("chatPanelW", s.aiChatPanelW);
        g.real("chatPanelH", s.aiChatPanelH);
        g.real("chatHistoryRailW", s.aiChatHistoryRailW);
        g.boolean("capsuleEnabled", s.aiCapsuleEnabled);
        g.boolean("ghostTextEnabled", s.aiGhostTextEnabled);
        g.boolean("ragWritingEnabled", s.aiRagWritingEnabled);
        g.integer("ragTopK", s.aiRagTopK);
        g.boolean("chatActionsExpanded", s.aiChatActionsExpanded);
        g.boolean("agentApiEnabled", s.aiAgentApiEnabled);
        g.integer("agentApiPort", s.aiAgentApiPort);
        g.readOnlyText("agentApiToken", s.aiAgentApiToken);
        g.boolean("agentApiAllowRemote", s.aiAgentApiAllowRemote);
        g.boolean("agentApiAllowRead", s.aiAgentApiAllowRead);
        g.boolean("agentApiAllowCreate", s.aiAgentApiAllowCreate);
        g.boolean("agentApiAllowModify", s.aiAgentApiAllowModify);
        g.boolean("agentApiAllowDelete", s.aiAgentApiAllowDelete);
        g.boolean("agentApiConsentGiven", s.aiAgentApiConsentGiven);
        g.boolean("agentApiPaused", s.aiAgentApiPaused);
        g.textSet("agentApiDisabledVaults", s.aiAgentApiDisabledVaults);
    });
    io.trueUnlessFalse("tagAssistantEnabled", s.tagAssistantEnabled);
    io.falseUnlessTrue("aiToolCallingEnabled", s.aiToolCallingEnabled);
    io.strictInteger("aiMaxToolRounds", s.aiMaxToolRounds);
    io.strictInteger("aiContextCharLimit", s.aiContextCharLimit);
    io.text("tagSortMode", s.tagSortMode);
    io.group("semanticSearch", [&](auto& g) {
        g.text("precision", s.semanticPrecision);
        g.integer("maxResults", s.semanticMaxResults);
        g.real("titleBonus", s.semanticTitleBonus);
        g.real("bodyBonus", s.semanticBodyBonus);
    });
}

}  // namespace

KindCustomization KindCustomization::fromJson(const Json& obj) {
    if (!obj.is_object()) {
        throw TypeError(QStringLiteral("A note kind customisation must be a JSON object"),
                        QStringLiteral("笔记类型自定义必须是 JSON 对象"));
    }
    return Reader(obj, nullptr).kindCustomization();
}

Json KindCustomization::toJson() const {
    Json j = Json::object();
    if (displayNameZh) j["displayNameZh"] = json::toStd(*displayNameZh);
    if (displayNameEn) j["displayNameEn"] = json::toStd(*displayNameEn);
    return j;
}

AppSettings AppSettings::fromJson(const Json& app, SettingsReadReport* report) {
    static const Json kEmpty = Json::object();
    const Json* source = &app;
    if (!app.is_object()) {
        if (!app.is_null()) Reader(kEmpty, report).bad("app");
        source = &kEmpty;
    }

    // The load defaults: the constructor's, except for the few keys where a
    // new installation starts differently.
    AppSettings s;
    s.editorFontFamily.reset();
    s.editorFontSize = 16.0;
    s.editorLineHeight = 1.5;
    s.editorFontColorHex = QStringLiteral("#333333");
    s.editorLineColorHex = QStringLiteral("#E0E0E0");
    s.editorPaperColorHex = QStringLiteral("#FFFFFF");
    s.editorFirstLineIndent = defaultFirstLineIndentForLocale();
    s.aiAgentApiAllowCreate = true;
    s.aiAgentApiAllowModify = true;

    Reader reader(*source, report);
    describe(reader, s);
    return s;
}

Json AppSettings::toJson() const {
    Json j = Json::object();
    Writer writer(j);
    describe(writer, *this);
    return j;
}

AppSettings AppSettings::rememberCompressionChoice(qint64 quality, bool compress) const {
    AppSettings out = *this;
    if (compress) {
        out.imageAutoCompress = true;
        out.imageCompressionQuality = quality;
    } else {
        out.imageCompressionEnabled = false;
    }
    return out;
}

QString AppSettings::normalizeVaultKey(const QString& vaultPath) {
    QString p = vaultPath;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const bool absolute = p.startsWith(QLatin1Char('/'));
    QStringList segments;
    for (const QString& seg : p.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (seg == QLatin1String(".")) continue;
        if (seg == QLatin1String("..")) {
            if (!segments.isEmpty() && segments.last() != QLatin1String("..")) {
                segments.removeLast();
            } else if (!absolute) {
                segments << seg;  // a relative path may climb above its start; the root cannot
            }
            continue;
        }
        segments << seg;
    }
    const QString joined = segments.join(QLatin1Char('/'));
    if (absolute) return QLatin1Char('/') + joined;
    return joined.isEmpty() ? QStringLiteral(".") : joined;
}

QString AppSettings::getUnlockModeForVault(const QString& vaultPath) const {
    return vaultUnlockModes.value(normalizeVaultKey(vaultPath), QString(unlock_mode::password));
}

bool AppSettings::requireBiometricFor(const QString& vaultPath) const {
    return getUnlockModeForVault(vaultPath) == unlock_mode::biometric;
}

bool AppSettings::wantKeychainFor(const QString& vaultPath) const {
    // A mode this version does not know must not leave the password in the
    // keychain: it is handled like "password".
    const QString mode = getUnlockModeForVault(vaultPath);
    return mode == unlock_mode::biometric || mode == unlock_mode::trustDevice;
}

AppSettings AppSettings::withVaultUnlockMode(const QString& vaultPath, const QString& mode) const {
    AppSettings out = *this;
    out.vaultUnlockModes.insert(normalizeVaultKey(vaultPath), mode);
    return out;
}

bool AppSettings::defaultFirstLineIndentForLocale() {
    const QString code = system_locale::languageCode();
    return code == QLatin1String("zh") || code == QLatin1String("ja");
}

QString effectiveAiLanguageCode(const AppSettings* settings) {
    QString code = settings ? settings->locale : QStringLiteral("system");
    if (code.isEmpty() || code == QLatin1String("system")) {
        code = system_locale::languageCode();
        if (code.isEmpty()) code = QStringLiteral("en");
    }
    const qsizetype underscore = code.indexOf(QLatin1Char('_'));
    if (underscore >= 0) code.truncate(underscore);
    return code == QLatin1String("zh") ? QStringLiteral("zh") : QStringLiteral("en");
}

QString AppSettings::webdavPinKey(const QString& url) {
    QString key = url.trimmed();
    while (key.endsWith(QLatin1Char('/'))) key.chop(1);
    return key + QLatin1Char('/');
}

QByteArray AppSettings::webdavPinFor(const QString& url) const {
    return webdavCertPins.value(webdavPinKey(url)).toLatin1();
}
