#include "widgets/editor_pane/editor_pane_title.h"

#include "models/note_model.h"
#include "services/signal_service/signal_service.h"
#include "utils/bilingual.h"
#include "widgets/editor_pane/editor_pane_context.h"
#include "widgets/rich_doc_editor/rich_doc_editor.h"
#include "widgets/rich_doc_editor/rich_doc_editor_params.h"
#include "widgets/rich_doc_editor/editor_context.h"

EditorPaneTitle::EditorPaneTitle(EditorPaneContext& pane) : EditorPanePart(pane, QStringLiteral("title")) {
    titleText_ = pane.title();
    // A rename reaches the open editor too: its word count holds the title.
    connect(&pane, &EditorPaneContext::titleChanged, this, &EditorPaneTitle::passTitleToEditor);
}

EditorPaneTitle::~EditorPaneTitle() = default;

void EditorPaneTitle::disposing() { titleDebounce_.reset(); }

void EditorPaneTitle::setTextQuietly(const QString& text) {
    settingTextProgrammatically_ = true;
    titleText_ = text;
    settingTextProgrammatically_ = false;
}

void EditorPaneTitle::passTitleToEditor() {
    RichDocEditor* item = pane().editorItem();
    if (!item || !item->editorContext() || item->editorContext()->params().noteTitle == pane().title()) return;
    RichDocEditorParams p = item->editorContext()->params();
    p.noteTitle = pane().title();
    item->setParams(std::move(p));
}

void EditorPaneTitle::followTitle() {
    if (titleText_ == pane().title() || isEditingTitle_) return;
    setTextQuietly(pane().title());
    Q_EMIT titleTextChanged();
}

void EditorPaneTitle::showHeadingTitle(const QString& text) {
    if (titleText_ == text) return;
    setTextQuietly(text);
    Q_EMIT titleTextChanged();
}

void EditorPaneTitle::showRenamedTitle(const QString& title) {
    const std::shared_ptr<NoteEntry> note = pane().note();
    if (!note) return;
    note->setTitle(title);
    setTextQuietly(title);
    Q_EMIT titleTextChanged();
    Q_EMIT pane().titleChanged();
    passTitleToEditor();
    pane().rebuildHeader();
}

void EditorPaneTitle::setTitleText(const QString& text) {
    if (text == titleText_) return;
    titleText_ = text;
    Q_EMIT titleTextChanged();
    if (settingTextProgrammatically_) return;
    if (text.trimmed().isEmpty()) return;
    if (!titleAtEditStart_) titleAtEditStart_ = pane().title();
    if (!isEditingTitle_) {
        isEditingTitle_ = true;
        Q_EMIT editingTitleChanged();
    }
    std::weak_ptr<bool> alive = pane().aliveToken();
    titleDebounce_ = pane().timers()->startSingleShot(std::chrono::milliseconds(kTitleDebounceMs), [this, alive] {
        if (alive.expired()) return;
        titleDebounce_.reset();
        if (pane().args().onContentChanged) pane().args().onContentChanged();
        SignalService::instance().post(SignalType::saved,
                                       bilingual(QStringLiteral("Title synced"), QStringLiteral("标题已同步")));
    });
}

void EditorPaneTitle::beginTitleEdit() {
    if (isEditingTitle_) return;
    if (!titleAtEditStart_) titleAtEditStart_ = pane().title();
    isEditingTitle_ = true;
    Q_EMIT editingTitleChanged();
}

void EditorPaneTitle::commitTitle(bool focusEditorAfter) {
    EditorPaneContext& pane = this->pane();
    if (isEditingTitle_) {
        isEditingTitle_ = false;
        Q_EMIT editingTitleChanged();
    }
    const QString old = titleAtEditStart_.value_or(pane.title());
    const QString next = titleText_.trimmed();
    titleAtEditStart_.reset();
    if (!next.isEmpty() && next != old) {
        if (pane.note()) pane.note()->setUpdated(pane.clock()->nowLocal());
        if (pane.args().onTitleChanged) {
            auto renamed = pane.args().onTitleChanged(old, next);
            Q_UNUSED(renamed)
        }
        SignalService::instance().post(SignalType::saved,
                                       bilingual(QStringLiteral("Title updated"), QStringLiteral("标题已更新")));
        Q_EMIT pane.titleChanged();
        // The editor puts its header node back on every rebuild of its
        // document (undo, a table change): it must hold the new title.
        // Not at once: the header's own field may be reporting this commit.
        if (pane.isModernLayout()) pane.afterFrame([&pane] { pane.rebuildHeader(); });
    } else if (next.isEmpty()) {
        // An empty title is never committed.
        titleText_ = old;
        Q_EMIT titleTextChanged();
    }
    if (focusEditorAfter) pane.focusEditor();
}

void EditorPaneTitle::handleTitleChangedFromProperties(const QString& text) {
    EditorPaneContext& pane = this->pane();
    if (!pane.note() || text == pane.title()) return;
    const QString old = pane.title();
    titleText_ = text;
    Q_EMIT titleTextChanged();
    pane.note()->setUpdated(pane.clock()->nowLocal());
    if (pane.args().onTitleChanged) {
        auto renamed = pane.args().onTitleChanged(old, text);
        Q_UNUSED(renamed)
    }
    Q_EMIT pane.titleChanged();
    pane.rebuildHeader();
}

std::optional<QString> EditorPaneTitle::takePendingRename() {
    const bool pending = titleDebounce_ != nullptr;
    titleDebounce_.reset();
    if (!pending) return std::nullopt;
    return titleText_.trimmed();
}

void EditorPaneTitle::resetForNote() {
    setTextQuietly(pane().title());
    if (isEditingTitle_) {
        isEditingTitle_ = false;
        Q_EMIT editingTitleChanged();
    }
    titleAtEditStart_.reset();
}
