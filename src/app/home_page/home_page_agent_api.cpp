#include "app/home_page/home_page_agent_api.h"

#include "app/home_page/home_page_context.h"
#include "app/notes_app.h"
#include "models/note_model.h"
#include "core/agent_api/agent_api_controller.h"
#include "core/agent_api/agent_api_log.h"
#include "core/agent_api/agent_api_token_storage.h"
#include "core/ai/embedding/embedding_service.h"
#include "core/ai/embedding/embedding_store.h"
#include "utils/bilingual.h"
#include "utils/errors.h"

#include <QtCore/QPointer>

HomePageAgentApi::HomePageAgentApi(HomePageContext& context, std::unique_ptr<HomePageAgentApiPeers> peers)
    : HomePagePart(context, QStringLiteral("agentApi")), peers_(std::move(peers)) {}

HomePageAgentApi::~HomePageAgentApi() { *alive_ = false; }

QCoro::Task<void> HomePageAgentApi::applySettings() {
    QPointer<HomePageAgentApi> self(this);
    AgentApiCallbacks callbacks;
    callbacks.getSettings = [self] { return self ? self->context().app().settings() : AppSettings(); };
    callbacks.getNotes = [self] {
        return self ? self->context().listedNotes() : QList<std::shared_ptr<NoteEntry>>();
    };
    callbacks.getCurrentNote = [self] { return self ? self->context().currentNote() : std::shared_ptr<NoteEntry>(); };
    callbacks.rescanLibrary = [self]() -> QCoro::Task<void> { return HomePageAgentApi::rescanLibrary(self); };
    callbacks.isNoteEditing = [self](const QString& id) { return self && self->peers_->isNoteEditing(id); };
    // An open editor reloads on the note store's own announcement of the write.
    callbacks.updateUi = [self](std::function<void()> change) {
        if (change) change();
        if (self) self->context().requestRebuild();
    };
    callbacks.getLiveNoteContent = [self](const QString& id) -> std::optional<QString> {
        return self ? self->peers_->liveNoteContent(id) : std::nullopt;
    };
    callbacks.removeListedNote = [self](const QString& id) {
        if (!self) return;
        QList<std::shared_ptr<NoteEntry>> kept = self->context().listedNotes();
        kept.removeIf([&id](const std::shared_ptr<NoteEntry>& n) { return n && n->id() == id; });
        self->context().setListedNotes(std::move(kept));
    };
    // An earlier controller lives on while its event streams run.
    std::erase_if(retired_, [](const std::unique_ptr<AgentApiController>& c) { return c->liveSubscriptionCount() == 0; });
    if (controller_) retired_.push_back(std::move(controller_));
    controller_ = std::make_unique<AgentApiController>(std::move(callbacks));
    controller_->registerHandlers();
    AgentApiServer& server = AgentApiServer::instance();
    server.embeddingStatus = [] {
        return Json{{"available", EmbeddingService::instance().isAvailable()},
                    {"vectorCount", EmbeddingStore::instance().count()}};
    };
    const AppSettings& s = context().app().settings();
    const bool wanted = s.aiEnabled && s.aiAgentApiEnabled;
    if (wanted && !server.isRunning()) {
        co_await startServer();
    } else if (!wanted && server.isRunning()) {
        co_await server.stop();
    }
}

QCoro::Task<void> HomePageAgentApi::rescanLibrary(QPointer<HomePageAgentApi> self) {
    if (!self) co_return;
    auto scanning = self->peers_->scanLibrary();
    co_await std::move(scanning);
    if (!self) co_return;
    self->peers_->refreshLists();
}

QCoro::Task<void> HomePageAgentApi::startServer() {
    std::weak_ptr<bool> alive = alive_;
    NotesApp& app = context().app();
    AppSettings settings = app.settings();
    const QString before = settings.aiAgentApiToken;
    const AgentApiTokenChoice choice = co_await AgentApiTokenStorage::migrateOrGenerate(settings);
    if (alive.expired()) co_return;
    app.adoptAgentApiToken(choice.token);
    AgentApiConfig config;
    config.port = int(settings.aiAgentApiPort >= 0 && settings.aiAgentApiPort <= 65535 ? settings.aiAgentApiPort
                                                                                       : AgentApiConfig::kDefaultPort);
    config.token = choice.token;
    config.allowRemote = settings.aiAgentApiAllowRemote;
    // The saved file carries no token: this drops one an older file still held,
    // once the keychain has it.
    if (!before.isEmpty() && !choice.thisRunOnly) {
        auto saving = app.saveAppSettings();
        co_await std::move(saving);
        if (alive.expired()) co_return;
    }
    if (choice.thisRunOnly) {
        context().showSnack(bilingual(
            QStringLiteral("The keychain could not keep the Agent API token; it works until the app closes"),
            QStringLiteral("钥匙串无法保存 Agent API 令牌；该令牌仅在本次运行期间有效")));
    }
    try {
        co_await AgentApiServer::instance().start(config);
    } catch (const AppError& e) {
        if (alive.expired()) co_return;
        context().showSnack(e.message());
    }
}

void HomePageAgentApi::disposeStep(HomeDisposeStep step) {
    if (step != HomeDisposeStep::agentApi) return;
    if (controller_) controller_->dispose();
    for (auto& c : retired_) c->dispose();
}
