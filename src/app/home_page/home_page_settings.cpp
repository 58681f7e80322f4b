#include "app/home_page/home_page_settings.h"


#include "app/home_page/home_page_context.h"
#include "core/agent_api/agent_api_server.h"
#include "utils/errors.h"
#include "core/ai/embedding/embedding_service.h"
#include "app/notes_app.h"
#include "core/update/update_service.h"
#include "utils/bilingual.h"
#include "widgets/dialogs/ai_data_flow_consent_dialog.h"
#include "widgets/dialogs/confirm_dialog.h"
#include "widgets/dialogs/seed_color_picker/seed_color_picker.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>

namespace tessik::detail_home_page_settings {

QCoro::Task<std::optional<QString>> pickColor(QPointer<HomePageSettings> self, QString hex) {
    if (!self) co_return std::nullopt;
    auto picking = self->pickColorHex(std::move(hex));
    std::optional<QString> chosen = co_await std::move(picking);
    co_return chosen;
}

// Free coroutines, so a closed dialog's inputs may go while one waits.
QCoro::Task<bool> askConsent(QPointer<HomePageSettings> self) {
    if (!self) co_return false;
    const bool agreed = co_await self->askAgentApiConsent();
    co_return agreed;
}

QCoro::Task<void> restartAgentApi(QPointer<HomePageSettings> self) {
    if (self) co_await self->restartAgentApi();
}

QCoro::Task<void> alert(QPointer<HomePageSettings> self, QString title, QString text) {
    if (self) co_await self->showAlert(std::move(title), std::move(text));
}

}  // namespace tessik::detail_home_page_settings

HomePageSettings::HomePageSettings(HomePageContext& context, std::unique_ptr<HomePageSettingsPeers> peers)
    : HomePagePart(context, QStringLiteral("settings")), peers_(std::move(peers)) {
    connect(&UpdateService::instance(), &UpdateService::stateChanged, this, &HomePageSettings::updateAvailableChanged);
}

bool HomePageSettings::updateAvailable() const { return UpdateService::instance().state() == UpdateState::available; }

QQuickItem* HomePageSettings::dialogContext() const { return peers_->dialogHost(); }

void HomePageSettings::changeSettings(const std::function<void(AppSettings&)>& edit) {
    AppSettings next = context().app().settings();
    edit(next);
    context().app().updateFullSettings(next);
}

SettingsDialogInputs HomePageSettings::settingsInputs(std::optional<QString> initialSection) {
    NotesApp& app = context().app();
    QPointer<HomePageSettings> self(this);

    SettingsDialogInputs in;
    in.settings = app.settings();
    // The root saves, redraws and tells the other windows; the page's parts
    // follow through its settings change (backups, locks, tabs).
    in.onChanged = [self](const AppSettings& next) {
        if (!self) return;
        self->context().app().updateFullSettings(next);
        // The server follows its switches at once, not when the center closes.
        auto applying = self->peers_->applyAgentApiSettings(AgentApiApply::match);
        Q_UNUSED(applying)
    };
    in.onEmbeddingModelChanged = [self](const QString& previous, const QString& next) {
        if (!self) return;
        QCoro::connect(self->onEmbeddingModelChanged(previous, next), self.data(), [](int) {});
    };
    in.askAgentApiConsent = [self] { return tessik::detail_home_page_settings::askConsent(self); };
    in.alert = [self](QString title, QString text) {
        return tessik::detail_home_page_settings::alert(self, std::move(title), std::move(text));
    };
    in.onRestartAgentApi = [self] { return tessik::detail_home_page_settings::restartAgentApi(self); };
    in.vaultRoot = context().vaultFolder();
    in.onLockAllNotes = [self] {
        if (self) self->peers_->lockAllNotes();
    };
    in.hasCachedNotePasswords = [self] { return self && self->peers_->anyNotePasswordCached(); };
    in.themeMode = app.themeModeText();
    in.onToggleThemeMode = [self] {
        if (!self) return QStringLiteral("system");
        self->context().app().toggleThemeMode();
        return self->context().app().themeModeText();
    };
    in.seedColor = app.seedColor();
    in.onPickSeed = [self](const QColor& color) {
        if (self) self->context().app().pickSeed(color);
    };
    in.onPickColorHex = [self](QString hex) { return tessik::detail_home_page_settings::pickColor(self, std::move(hex)); };
    in.hasRecoveryKey = peers_->vaultHasRecoveryKey();
    in.onSetupRecoveryKey = [self]() -> QCoro::Task<void> {
        if (self) co_await self->peers_->setupRecoveryKey();
    };
    in.recoveryKeyPresent = [self] { return self && self->peers_->vaultHasRecoveryKey(); };
    in.recoveryKeyConfirmed = peers_->vaultRecoveryKeyConfirmed();
    in.recoveryKeyConfirmedNow = [self] { return self && self->peers_->vaultRecoveryKeyConfirmed(); };
    in.onShowAbout = [self] {
        if (self) self->openAbout();
    };
    in.onOpenHelp = [self] {
        if (self) self->peers_->openUserGuide();
    };
    in.onShowShortcuts = [self] {
        if (self) self->peers_->openShortcutSheet();
    };
    in.onOpenMaintenanceCenter = [self] {
        if (self) self->peers_->openVaultCenter();
    };
    in.onOpenTagCenter = [self] {
        if (self) self->peers_->openTagCenter();
    };
    if (const QString label = peers_->vaultLabel(); !label.isEmpty()) in.vaultLabel = label;
    in.isNarrowLayout = peers_->narrowLayout();
    in.initialSection = std::move(initialSection);
    return in;
}

QCoro::Task<int> HomePageSettings::onEmbeddingModelChanged(QString previous, QString next) {
    Q_UNUSED(next)
    std::weak_ptr<bool> alive = alive_;
    if (!EmbeddingService::instance().isAvailable() || !context().vaultFolder()) co_return 0;
    if (!previous.trimmed().isEmpty()) {
        const QString n = QString::number(context().listedNotes().size());
        const QString title = bilingual(QStringLiteral("Rebuild semantic index?"), QStringLiteral("重建语义索引？"));
        const QString text = bilingual(
            QStringLiteral("The embedding model changed. To keep semantic search accurate, ") + n +
                QStringLiteral(" notes need to be re-processed — their text is sent to the embedding provider. You can "
                               "do this later from semantic search settings."),
            QStringLiteral("嵌入模型已更改。为保证语义搜索准确，需重新处理 ") + n +
                QStringLiteral(" 篇笔记——其正文会发送给嵌入模型服务。你也可以稍后在语义搜索设置里重建。"));
        bool rebuild = false;
        if (views_.confirmRebuild) {
            rebuild = co_await views_.confirmRebuild(title, text);
        } else if (QQuickItem* context = dialogContext()) {
            ConfirmDialogOptions options;
            options.title = title;
            options.text = text;
            options.choices = {{QStringLiteral("later"), bilingual(QStringLiteral("Later"), QStringLiteral("稍后")),
                                QStringLiteral("text")},
                               {QStringLiteral("rebuild"), bilingual(QStringLiteral("Rebuild now"), QStringLiteral("立即重建")),
                                QStringLiteral("filled")}};
            options.cancelId = QStringLiteral("later");
            const QString chosen = co_await showConfirmDialog(context, std::move(options));
            rebuild = chosen == QStringLiteral("rebuild");
        }
        if (alive.expired() || !rebuild) co_return 0;
    }
    co_return co_await peers_->rebuildSemanticIndex();
}

AboutDialogInputs HomePageSettings::aboutInputs() {
    QPointer<HomePageSettings> self(this);
    AboutDialogInputs in;
    const AppSettings& s = context().app().settings();
    in.autoCheckUpdates = s.autoCheckUpdates;
    in.devModeEnabled = s.devModeEnabled;
    in.onAutoCheckChanged = [self](bool on) {
        if (self) self->changeSettings([on](AppSettings& next) { next.autoCheckUpdates = on; });
    };
    in.onDevModeEnabled = [self] {
        if (self) self->changeSettings([](AppSettings& next) { next.devModeEnabled = true; });
    };
    in.onShowLicenses = [self] {
        if (self) self->peers_->openLicenses();
    };
    return in;
}

QCoro::Task<void> HomePageSettings::restartAgentApi() {
    std::weak_ptr<bool> alive = alive_;
    AgentApiServer& server = AgentApiServer::instance();
    if (!co_await peers_->applyAgentApiSettings(AgentApiApply::restart)) co_return;
    if (alive.expired()) co_return;
    const AppSettings& s = context().app().settings();
    if (s.aiEnabled && s.aiAgentApiEnabled && !server.isRunning()) {
        throw IoError(QStringLiteral("the Agent API server did not start on port %1").arg(s.aiAgentApiPort),
                      QStringLiteral("Agent API 服务器未能在端口 %1 启动").arg(s.aiAgentApiPort));
    }
}

QCoro::Task<bool> HomePageSettings::askAgentApiConsent() {
    if (views_.consent) {
        const bool agreed = co_await views_.consent();
        co_return agreed;
    }
    QQuickItem* context = dialogContext();
    if (!context) co_return false;
    const bool agreed = co_await showAiDataFlowConsentDialog(context);
    co_return agreed;
}

QCoro::Task<void> HomePageSettings::showAlert(QString title, QString text) {
    if (views_.alert) {
        co_await views_.alert(std::move(title), std::move(text));
        co_return;
    }
    QQuickItem* context = dialogContext();
    if (!context) co_return;
    ConfirmDialogOptions options;
    options.title = std::move(title);
    options.text = std::move(text);
    options.choices = {{QStringLiteral("ok"), bilingual(QStringLiteral("OK"), QStringLiteral("确定")), QStringLiteral("filled")}};
    options.cancelId = QStringLiteral("ok");
    co_await showConfirmDialog(context, std::move(options));
}

QCoro::Task<void> HomePageSettings::openSettingsCenter(std::optional<QString> initialSection) {
    if (settingsOpen_) co_return;
    std::weak_ptr<bool> alive = alive_;
    if (!context().vaultFolder()) {
        co_await showAlert(bilingual(QStringLiteral("Hint"), QStringLiteral("提示")),
                           bilingual(QStringLiteral("Please open a vault first"), QStringLiteral("请先打开一个笔记库")));
        co_return;
    }
    settingsOpen_ = true;
    SettingsDialogInputs inputs = settingsInputs(std::move(initialSection));
    if (views_.settings) {
        co_await views_.settings(std::move(inputs));
    } else if (QQuickItem* context = dialogContext()) {
        co_await showSettingsDialog(context, std::move(inputs));
    }
    if (alive.expired()) co_return;
    settingsOpen_ = false;
    // The Agent API follows what was saved there, on the port and address
    // it was given.
    auto applying = peers_->applyAgentApiSettings(AgentApiApply::follow);
    Q_UNUSED(applying)
}

QCoro::Task<void> HomePageSettings::showAboutDialog() {
    if (aboutOpen_) co_return;
    std::weak_ptr<bool> alive = alive_;
    aboutOpen_ = true;
    AboutDialogInputs inputs = aboutInputs();
    if (views_.about) {
        co_await views_.about(std::move(inputs));
    } else if (QQuickItem* context = dialogContext()) {
        co_await CustomAboutDialog::show(context, std::move(inputs));
    }
    if (alive.expired()) co_return;
    aboutOpen_ = false;
}

QCoro::Task<std::optional<QString>> HomePageSettings::pickColorHex(QString currentHex) {
    if (views_.colorPicker) {
        auto picking = views_.colorPicker(std::move(currentHex));
        std::optional<QString> chosen = co_await std::move(picking);
        co_return chosen;
    }
    QQuickItem* context = dialogContext();
    if (!context) co_return std::nullopt;
    auto picking = showSeedColorPicker(context, std::move(currentHex));
    std::optional<QString> chosen = co_await std::move(picking);
    co_return chosen;
}
