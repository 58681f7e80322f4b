#pragma once
// A chat controller on a driven clock over an open vault, with the note's
// callbacks read from the fixture, and a provider whose streamed answers
// and tool replies the test lets out piece by piece.
#include "core/ai/agent/agent_fixture.h"
#include "core/ai/chat_history/ai_chat_history_service.h"
#include "services/enc_store/attachment_fixture.h"
#include "support/ai_fakes.h"
#include "support/coro.h"
#include "widgets/ai/chat/ai_chat_controller.h"

#include <gtest/gtest.h>

#include <coroutine>
#include <deque>

namespace chat_test {

using namespace std::chrono_literals;

// What a held answer lets out next; the provider waits on it.
struct Gate {
    QStringList queued;
    bool ended = false;
    std::exception_ptr error;
    std::coroutine_handle<> waiter;

    // Awaited through a pointer: g++ 12 may await a copy of an lvalue awaitable.
    class Wait {
    public:
        explicit Wait(Gate* gate) : gate_(gate) {}
        bool await_ready() const noexcept { return !gate_->queued.isEmpty() || gate_->ended; }
        void await_suspend(std::coroutine_handle<> h) const noexcept { gate_->waiter = h; }
        void await_resume() const noexcept {}

    private:
        Gate* gate_;
    };
    void wake() {
        if (std::coroutine_handle<> h = std::exchange(waiter, {})) h.resume();
    }
    void push(const QString& piece) {
        queued << piece;
        wake();
    }
    void end(std::exception_ptr failure = nullptr) {
        error = failure;
        ended = true;
        wake();
    }
};

// Streams wait on their gate; tool replies come from `toolReplies`, each
// after its own gate opens when `holdTools` is set.
class GateProvider : public FakeAiProvider {
public:
    GateProvider() : FakeAiProvider(QStringLiteral("openai-compatible")) {}

    QCoro::Task<void> completeStream(AiRequest request, AiPieceSink onPiece, AiUsageSink, AiCancelToken cancel) override {
        requests << request;
        auto gate = std::make_shared<Gate>();
        gates << gate;
        const int hook = cancel ? cancel->onCancel([gate] { gate->end(); }) : -1;
        for (;;) {
            const Gate::Wait wait(gate.get());
            co_await wait;
            if (cancel && cancel->isCancelled()) break;
            while (!gate->queued.isEmpty()) onPiece(gate->queued.takeFirst());
            if (gate->ended) break;
        }
        if (cancel && hook >= 0) cancel->removeHook(hook);
        if (gate->error && !(cancel && cancel->isCancelled())) std::rethrow_exception(gate->error);
    }

    QCoro::Task<Json> completeWithTools(QList<Json> messages, QString, QList<Json>) override {
        toolRequests << messages;
        if (holdTools) {
            auto gate = std::make_shared<Gate>();
            toolGates << gate;
            const Gate::Wait wait(gate.get());
            co_await wait;
            if (gate->error) std::rethrow_exception(gate->error);
        }
        if (toolFailure) std::rethrow_exception(std::exchange(toolFailure, nullptr));
        Json reply = toolReplies.empty() ? agent_test::familyReply(AiProviderType::openaiCompatible, {}, "Done.")
                                         : toolReplies.front();
        if (!toolReplies.empty()) toolReplies.pop_front();
        co_return reply;
    }

    std::shared_ptr<Gate> lastGate() const { return gates.isEmpty() ? nullptr : gates.last(); }

    QList<std::shared_ptr<Gate>> gates;
    QList<std::shared_ptr<Gate>> toolGates;
    std::deque<Json> toolReplies;
    std::exception_ptr toolFailure;
    bool holdTools = false;
    QList<QList<Json>> toolRequests;
};

inline Json toolReply(const QList<ParsedToolCall>& calls, const QString& text = {}) {
    return agent_test::familyReply(AiProviderType::openaiCompatible, calls, text);
}

class ChatTest : public vault_test::OpenVaultTest {
protected:
    void SetUp() override {
        OpenVaultTest::SetUp();
        history.setRepoSource([this](const QString&) { return repo; });
        history.setSettingsSource([this]() -> QCoro::Task<AppSettings> { co_return settings; });
        // Today: the store prunes sessions not updated for 90 days.
        timers->clock()->setMs(QDateTime::currentMSecsSinceEpoch());
        chat = std::make_unique<AiChatController>(nullptr, timers, timers->clock());
        chat->history = &history;
        chat->ai = &ai;
        chat->vaultIdOf = [](const QString&) { return QStringLiteral("vault-1"); };
        vaultPath = root;
        chat->getVaultPath = [this] { return vaultPath; };
        chat->getNoteContent = [this] { return noteContent; };
        chat->getNoteTitle = [this] { return noteTitle; };
        chat->getNoteId = [this] { return noteId; };
        chat->getSelectedText = [this] { return selection; };
        chat->getAiLanguageCode = [this] { return language; };
        QObject::connect(chat.get(), &AiChatController::changed, [this] { ++notified; });
    }

    void TearDown() override {
        chat.reset();
        // The last save of a disposed chat runs on; the store's lock waits for it.
        runSync(history.listSessions(root));
        drainPendingWork([] {});
        OpenVaultTest::TearDown();
    }

    // The chat's own AI service answers through `provider`: the shared one
    // keeps no record of this test's requests (the usage panel counts them).
    void useProvider() {
        ai.setProviderFactory([p = provider](const AiConfig&) { return p; });
        runSync(ai.init(ScopedFakeAiProvider::configured()));
    }

    void toolsOn() {
        auto registry = std::make_shared<ActionRegistry>();
        registry->registerAll(agent_test::standInActions(&ran));
        chat->initToolCalling(toolAdapterForProvider(QStringLiteral("openai-compatible")), registry);
        chat->executor()->setNotePasswordProbe([](const QString&) { return false; });
        chat->toolCallingEnabled = true;
    }

    QList<Json> savedSessions() { return runSync(history.listSessions(root)); }
    std::optional<ChatSession> savedSession(const QString& id) {
        const std::optional<Json> j = runSync(history.loadSession(id, root));
        if (!j) return std::nullopt;
        return ChatSession::fromJson(*j);
    }
    // Lets a save that the timer started reach the disk.
    void settle() { drainPendingWork([] {}, 3000); }

    QStringList contents() const {
        QStringList out;
        for (const ChatMessage& m : chat->messages()) out << m.content;
        return out;
    }

    AppSettings settings;
    AiService ai;
    AiChatHistoryService history;
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    std::unique_ptr<AiChatController> chat;
    std::shared_ptr<GateProvider> provider = std::make_shared<GateProvider>();
    QList<agent_test::RanAction> ran;
    QString vaultPath;
    QString noteContent = QStringLiteral("Plan the launch of the new product line.");
    QString noteTitle = QStringLiteral("Launch");
    QString noteId = QStringLiteral("n1");
    QString selection;
    QString language = QStringLiteral("en");
    int notified = 0;
};

}  // namespace chat_test
