// Legacy notes keep Markdown in their body: the rich editor's document is
// turned back into Markdown when typing pauses and wherever content must
// not be lost (leaving, Ctrl+S, imports, disposal).
#include "widgets/editor_pane/editor_pane_state.h"

#include "models/note_model.h"
#include "services/diagnostics/diagnostic_log.h"
#include "widgets/rich_doc_editor/rich_doc_editor.h"
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"
#include "widgets/rich_doc_editor/wys_controller.h"

namespace tessik::detail_editor_pane_markdown_export {

constexpr qint64 kDefaultIdleMs = 1200;

QString policyOf(const AppSettings& settings) {
    return settings.markdownExportPolicy.isEmpty() ? QStringLiteral("onIdle") : settings.markdownExportPolicy;
}

qint64 idleMsOf(const AppSettings& settings) {
    return settings.markdownExportIdleMs > 0 ? settings.markdownExportIdleMs : kDefaultIdleMs;
}

}  // namespace tessik::detail_editor_pane_markdown_export

void EditorPaneState::markMdExportPending() {
    mdExportForceFresh_ = true;
    mdExportPending_ = true;
    lastEditMs_ = clock_->nowMs();
}

void EditorPaneState::scheduleWysMarkdownExportOnIdle() {
    using namespace tessik::detail_editor_pane_markdown_export;
    if (!args_.note || isPrimaryJsonNote()) return;
    mdExportPending_ = true;
    lastEditMs_ = clock_->nowMs();
    const qint64 generation = editorGeneration_;
    const QString path = args_.note->file();
    const QString policy = policyOf(args_.settings);
    if (policy == u"onLeaveOnly") return;
    const qint64 idle = idleMsOf(args_.settings);
    std::weak_ptr<bool> alive = alive_;
    mdExportTimer_ = timers_->startSingleShot(std::chrono::milliseconds(idle), [this, alive, generation, path, policy,
                                                                                 idle] {
        if (alive.expired() || !mounted_ || generation != editorGeneration_ || !args_.note ||
            args_.note->file() != path || !mdExportPending_) {
            return;
        }
        // A later edit armed its own timer.
        if (policy == u"onIdle" && clock_->nowMs() - lastEditMs_ < idle) return;
        exportWysMarkdownNow();
        mdExportPending_ = false;
    });
}

bool EditorPaneState::exportWysMarkdownNow() {
    if (!controller_ || !args_.note) return false;
    // An editor that is gone answers nothing; that is not an empty note.
    if (!item_ || !item_->state() || !item_->state()->mounted()) return false;
    const QString markdown = controller_->exportMarkdownNow(!mdExportForceFresh_);
    mdExportForceFresh_ = false;
    if (markdown == args_.note->text() || args_.note->isMasked()) return false;
    applyMarkdownFromWys(markdown);
    if (args_.onContentChanged) args_.onContentChanged();
    return true;
}

bool EditorPaneState::flushWysMarkdownExport(const QString& reason) {
    if (!mdExportPending_) return false;
    mdExportTimer_.reset();
    mdExportPending_ = false;
    if (!args_.note || (isWysiwyg() && isPrimaryJsonNote())) return false;
    const bool changed = exportWysMarkdownNow();
    DiagnosticLog::instance().recordStorage(QStringLiteral("mdExport"),
                                            changed ? QStringLiteral("written") : QStringLiteral("unchanged"),
                                            {.caller = reason, .noteId = noteId()});
    return changed;
}

bool EditorPaneState::flushWysMarkdownBeforeLeave() {
    if (!isWysiwyg() || !mdExportPending_) return false;
    return flushWysMarkdownExport(QStringLiteral("switch-note"));
}

void EditorPaneState::applyMarkdownFromWys(const QString& markdown) {
    if (!args_.note || args_.note->isMasked()) return;
    args_.note->setBody(markdown, clock_->nowMs());
    // The source editor's title and outline follow its text there; the
    // rich editor keeps its own.
}
