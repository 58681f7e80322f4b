#pragma once
// The editor's AI without a model: a backend whose streams the test feeds
// piece by piece and whose cancels it records, a laid-out editor box for the
// overlays' anchors, and a snack bar that keeps its messages.
#include "editor_state_fixture.h"

#include "core/ai/ai_types.h"
#include "widgets/editor_pane/snack_bar_host.h"
#include "widgets/rich_doc_editor/editor_layout_port.h"
#include "widgets/rich_doc_editor/rich_doc_editor_ai.h"
#include "widgets/rich_doc_editor/rich_doc_editor_clipboard.h"
#include "widgets/rich_doc_editor/rich_doc_editor_view_ports.h"

#include <QtCore/QCoreApplication>

namespace editor_ai_fixture {

struct FakeAiCall {
    QString kind;  // "write", "followUp", "complete", "extract"
    AiWritingAction action = AiWritingAction::custom;
    QString text;
    AiWritingOptions options;
    QList<AiMessage> history;
    AiTextHandle handle;
};

class FakeEditorAiBackend : public EditorAiBackend {
public:
    bool configured = true;
    QList<FakeAiCall> calls;
    QStringList cancelled;
    std::optional<AiTranslateLanguage> target;

    bool providerConfigured() const override { return configured; }
    AiWritingHandle request(AiWritingAction action, std::optional<QString>, std::optional<QString>, QString text,
                            AiWritingOptions options) override {
        need();
        return add({QStringLiteral("write"), action, text, std::move(options), {}, {}});
    }
    AiWritingHandle requestWithHistory(AiWritingAction action, QString instruction, QList<AiMessage> history,
                                       std::optional<QString>) override {
        need();
        return add({QStringLiteral("followUp"), action, instruction, {}, std::move(history), {}});
    }
    AiWritingHandle requestCompletion(QString context, std::optional<QString>, std::optional<QString>) override {
        need();
        return add({QStringLiteral("complete"), AiWritingAction::continueWriting, context, {}, {}, {}});
    }
    void cancelWriting(const QString& id) override { cancelled << id; }
    AiExtractionHandle extract(QString content, std::optional<QString>, std::optional<QString>,
                               AiExtractionType type) override {
        need();
        FakeAiCall c{QStringLiteral("extract"), AiWritingAction::custom, content, {}, {}, {}};
        c.options.customInstruction = aiExtractionTypeName(type);
        return add(std::move(c));
    }
    void cancelExtraction(const QString& id) override { cancelled << id; }
    std::optional<AiTranslateLanguage> translateTarget() const override { return target; }
    void setTranslateTarget(AiTranslateLanguage l) override { target = l; }
    QList<RagSource> lastRagSources() const override { return {}; }

    AiTextStreamPtr stream(int i) const { return calls[i].handle.stream; }
    const FakeAiCall& last() const { return calls.last(); }

private:
    void need() const {
        if (!configured) throw AiProviderException(QStringLiteral("AI provider is not configured"));
    }
    AiTextHandle add(FakeAiCall call) {
        call.handle = AiTextHandle{QStringLiteral("job%1").arg(calls.size() + 1), AiTextBroadcast::make()};
        calls << call;
        return call.handle;
    }
};

class FixedLayout : public EditorLayoutPort {
public:
    std::optional<QRectF> rectForPosition(const docedit::DocumentPosition&) override { return QRectF(120, 40, 2, 20); }
    std::optional<QRectF> editorGlobalRect() const override { return QRectF(0, 0, 800, 600); }
};

class RecordingSnacks : public SnackBarHost {
public:
    QStringList shown;
    int showSnackBar(const QString& message, std::chrono::milliseconds) override {
        shown << message;
        return int(shown.size());
    }
    void closeSnackBar(int) override {}
};

// Queued stream deliveries run.
inline void deliver() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

class EditorAiTest : public editor_state_fixture::EditorStateTest {
protected:
    RichDocEditorState& open(QList<docedit::NodePtr> nodes,
                             const std::function<void(RichDocEditorParams&)>& adjust = {}) {
        auto& s = make([&](RichDocEditorParams& p) {
            p.noteId = QStringLiteral("note-1");
            p.ghostTextEnabled = true;
            if (adjust) adjust(p);
        });
        s.initEditorWithNodes(std::move(nodes));
        frame();
        s.viewPorts().setLayoutPort(&layout);
        s.clipboard().setSnackBarHost(&snacks);
        s.ai().setBackend(backend);
        s.viewPorts().setEditorFocused(true);
        return s;
    }
    EditorAi& ai() { return state->ai(); }
    void select(const QString& baseId, int baseOffset, const QString& extentId, int extentOffset) {
        state->editor()->execute({docedit::request<docedit::ChangeSelectionRequest>(docedit::DocumentSelection{
            docedit::DocumentPosition::text(baseId, baseOffset), docedit::DocumentPosition::text(extentId, extentOffset)})});
    }
    QStringList bodyTexts() const {
        QStringList out;
        for (const docedit::NodePtr& n : state->document()->nodes()) {
            if (const auto* t = docedit::asText(n)) out << t->text().text();
            else out << QStringLiteral("<%1>").arg(n->kind());
        }
        return out;
    }
    std::shared_ptr<FakeEditorAiBackend> backend = std::make_shared<FakeEditorAiBackend>();
    FixedLayout layout;
    RecordingSnacks snacks;
};

}  // namespace editor_ai_fixture
