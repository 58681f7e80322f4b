#include "app/home_page/home_page_agent_api.h"

#include "app/home_page/home_page_context.h"
#include "app/notes_app.h"
#include "models/note_model.h"
#include "core/agent_api/agent_api_controller.h"
#include "core/agent_api/agent_api_log.h"
#include "core/agent_api/agent_api_token_storage.h"
#include "export/primary_json_markdown.h"
#include "core/ai/embedding/embedding_service.h"
#include "core/ai/embedding/embedding_store.h"
#include "utils/bilingual.h"
#include "utils/errors.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QPointer>

namespace tessik::detail_home_page_agent_api {

int portOf(const AppSettings& s) {
    return int(s.aiAgentApiPort >= 0 && s.aiAgentApiPort <= 65535 ? s.aiAgentApiPort : AgentApiConfig::kDefaultPort);
}

}  // namespace tessik::detail_home_page_agent_api

HomePageAgentApi::HomePageAgentApi(HomePageContext& context, std::unique_ptr<HomePageAgentApiPeers> peers)
    : HomePagePart(context, QStringLiteral("agentApi")), peers_(std::move(peers)) {}

HomePageAgentApi::~HomePageAgentApi() { *alive_ = false; }

QCoro::Task<void> HomePageAgentApi::applySettings(AgentApiApply how) {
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
    callbacks.renderNoteMarkdown = [](QString id, Json primary, QString title, std::optional<qint64> created,
                                      std::optional<qint64> updated) -> QCoro::Task<QString> {
        return renderPrimaryJsonToMarkdown(std::move(id), std::move(primary), std::move(title), created, updated);
    };
    callbacks.exportNote = [self](QString id, QString format) -> QCoro::Task<std::optional<QString>> {
        if (!self) co_return std::nullopt;
        auto exporting = self->peers_->headlessExport(std::move(id), std::move(format));
        co_return co_await std::move(exporting);
    };
    callbacks.importNotes = [self](QString path) -> QCoro::Task<int> {
        if (!self) co_return 0;
        auto importing = self->peers_->importFile(std::move(path));
        co_return co_await std::move(importing);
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
    std::weak_ptr<bool> alive = alive_;
    // A second change while a start awaits the keychain or the port would
    // start a second sequence, with a token of its own.
    if (settling_) {
        auto turn = std::make_shared<QPromise<void>>();
        turn->start();
        waiting_.push_back(turn);
        QFuture<void> given = turn->future();
        co_await given;
        if (alive.expired()) co_return;
    } else {
        settling_ = true;
    }
    // Handed to the next in line, or given up.
    struct Settled {
        QPointer<HomePageAgentApi> self;
        ~Settled() {
            if (!self) return;
            if (self->waiting_.empty()) {
                self->settling_ = false;
                return;
            }
            const std::shared_ptr<QPromise<void>> next = self->waiting_.front();
            self->waiting_.pop_front();
            next->finish();
        }
    } settled{self};
    co_await matchServer(how);
}

QCoro::Task<void> HomePageAgentApi::matchServer(AgentApiApply how) {
    AgentApiServer& server = AgentApiServer::instance();
    const AppSettings s = context().app().settings();
    const bool wanted = s.aiEnabled && s.aiAgentApiEnabled;
    if (!wanted) {
        if (server.isRunning()) co_await server.stop();
        co_return;
    }
    if (const std::optional<AgentApiConfig> running = server.runningConfig()) {
        // A port given up, or the network shut out, cannot wait for a restart.
        const bool moved = running->port != tessik::detail_home_page_agent_api::portOf(s) ||
                           (running->allowRemote && !s.aiAgentApiAllowRemote);
        if (how == AgentApiApply::match || (how == AgentApiApply::follow && !moved)) co_return;
        co_await server.stop();
    }
    co_await startServer();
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
    config.port = tessik::detail_home_page_agent_api::portOf(settings);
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
