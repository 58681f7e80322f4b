// Keys of the rich editor: the global key handler with the editor's own
// shortcuts, then the ordered chain of keyboard actions (atomic deletion,
// Enter in tasks, headings, quotes and code, block moves, indents), then the
// framework's defaults and its text-input stage.
#include "widgets/rich_doc_editor/rich_doc_editor_parts.h"
#include "widgets/rich_doc_editor/rich_doc_editor_caret.h"
#include "widgets/rich_doc_editor/rich_doc_editor_drafts.h"
#include "widgets/rich_doc_editor/rich_doc_editor_formatting.h"
#include "widgets/rich_doc_editor/rich_doc_editor_history.h"
#include "widgets/rich_doc_editor/rich_doc_editor_ime.h"
#include "widgets/rich_doc_editor/rich_doc_editor_latex_preview.h"
#include "widgets/rich_doc_editor/rich_doc_editor_links.h"
#include "widgets/rich_doc_editor/rich_doc_editor_math.h"
#include "widgets/rich_doc_editor/rich_doc_editor_pointer.h"
#include "widgets/rich_doc_editor/rich_doc_editor_selection_report.h"
#include "widgets/rich_doc_editor/rich_doc_editor_loading.h"

#include "core/blocks/virtual_nodes.h"
#include "core/doc_codec/codec_chars.h"
#include "core/doc_codec/ecma_regex.h"
#include "core/doc_codec/inline_styling.h"
#include "core/doc_codec/meta_values.h"
#include "core/doc_editor/edit_requests.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QScopeGuard>

namespace detail_rich_doc_editor_keys {

using namespace docedit;
using EI = ExecutionInstruction;

const QString kQvBlockType = QStringLiteral("qvBlockType");
const QString kBlockType = QStringLiteral("blockType");
const QString kHeadingLevel = QStringLiteral("qvHeadingLevel");

QString qvBlockType(const DocumentNode& n) { return doc_codec::metaString(n, kQvBlockType).value_or(QString()); }

bool isKind(const DocumentNode& n, const QString& kind) {
    return qvBlockType(n) == kind || doc_codec::blockTypeIs(n, kind);
}

Qt::KeyboardModifiers mods(const KeyEventInfo& e) { return e.modifiers & ~Qt::KeypadModifier; }
bool shiftDown(const KeyEventInfo& e) { return mods(e) & Qt::ShiftModifier; }
bool altDown(const KeyEventInfo& e) { return mods(e) & Qt::AltModifier; }

// The caret (a collapsed selection at a text offset) and its node.
struct Caret {
    NodePtr node;
    int offset = 0;
};
std::optional<Caret> caretOf(const KeyContext& ctx) {
    const auto& sel = ctx.composer().selection();
    if (!sel || !sel->isCollapsed() || !sel->extent.position.isText()) return std::nullopt;
    auto node = ctx.document().nodeById(sel->extent.nodeId);
    if (!node) return std::nullopt;
    return Caret{node, sel->extent.position.offset};
}

RequestPtr placeCaret(const QString& id, int offset) {
    return request<ChangeSelectionRequest>(DocumentSelection::collapsed(DocumentPosition::text(id, offset)),
                                           reason::kUserInteraction);
}

bool isEffectivelyEmpty(const AttributedText& t) { return RichDocEditorState::isEffectivelyEmptyText(t.text()); }

}  // namespace detail_rich_doc_editor_keys

int RichDocEditorState::lineStartOf(const QString& text, int offset) {
    const int from = std::max(offset - 1, 0);
    if (text.isEmpty()) return 0;
    const int at = int(text.lastIndexOf(u'\n', std::min(from, int(text.size()) - 1)));
    return at < 0 ? 0 : at + 1;
}

void RichDocEditorState::selectWholeBlock(const QString& nodeId, int start, int end) {
    editor_->execute(docedit::request<docedit::ChangeSelectionRequest>(
        docedit::DocumentSelection{docedit::DocumentPosition::text(nodeId, start),
                                   docedit::DocumentPosition::text(nodeId, end)},
        docedit::reason::kUserInteraction));
    composer_->clearTypingStyles();
}

void RichDocEditorState::scheduleTypingSnapshot(const QString& tag) {
    // After the key's own edits, so the snapshot holds them.
    post([this, tag] {
        if (mounted_ && parts_->history_->undoPhase() != UndoPhase::Restoring) parts_->history_->pushHistorySnapshot(tag, true);
    });
}

bool RichDocEditorState::onKeyEvent(const docedit::KeyEventInfo& e) {
    using namespace detail_rich_doc_editor_keys;
    if (e.type != docedit::KeyEventInfo::Type::Repeat) {
        const bool down = e.type == docedit::KeyEventInfo::Type::Down;
        if (e.key == Qt::Key_Control) ctrlHeld_ = controlKeyDown_ = down;
        if (e.key == Qt::Key_Meta) metaHeld_ = metaKeyDown_ = down;
        // Over a link the hand shows while the key that opens it is held.
        if ((e.key == Qt::Key_Control || e.key == Qt::Key_Meta) && parts_->links_->isPointerOverLink() && !layers().isFormatPainterArmed()) {
            parts_->pointer_->scheduleCursorUpdate(controlKeyDown_ || metaKeyDown_ ? Qt::PointingHandCursor : Qt::IBeamCursor);
        }
    }
    if (e.type == docedit::KeyEventInfo::Type::Down && e.key == Qt::Key_Escape && layers().isLinkPreviewShowing()) {
        layers().dismissLinkPreview();
        return true;
    }
    // An unpinned LaTeX preview closes as its close button does.
    if (e.type == docedit::KeyEventInfo::Type::Down && e.key == Qt::Key_Escape && parts_->latexPreview_->latexPanel() &&
        !parts_->latexPreview_->latexPreviewPinned()) {
        parts_->latexPreview_->closeLatexPanel();
        return true;
    }
    if (!focused_ || e.type != docedit::KeyEventInfo::Type::Down || !editor_) return false;
    if (e.key == Qt::Key_Escape) {
        if (parts_->selectionReport_->lastReportedSelectionRect()) {
            parts_->selectionReport_->keepReportedSelectionRect(std::nullopt);
            layers().updateSelectionToolbarWys(std::nullopt);
            return true;
        }
        if (layers().isFormatPainterArmed()) {
            layers().disarmFormatPainter();
            return true;
        }
    }
    const bool cmd = commandDown(e.modifiers);
    const bool shift = shiftDown(e);
    const bool alt = altDown(e);
    if (e.key == Qt::Key_I && shift && cmd) {
        if (params_.onTogglePenMode) params_.onTogglePenMode();
        return true;
    }
    noteUserInput();
    if (layers().isGhostTextShowing()) {
        // Control, Command (Meta here) and Alt with Tab keep their own meaning.
        if (e.key == Qt::Key_Tab && !cmd && !alt && !(e.modifiers & Qt::MetaModifier)) {
            layers().acceptGhostText();
            tabSwallowPending_ = true;
            return true;
        }
        layers().dismissGhostText();
    }
    resetGhostTextTimer();

    if (cmd && e.key == Qt::Key_Z && !shift) {
        if (suppressEditorCaret_) return false;
        if (params_.interceptUndo && params_.interceptUndo()) return true;
        parts_->ime_->breakImeCompositionSoft();
        commands().undoWys();
        return true;
    }
    if (cmd && (e.key == Qt::Key_Y || (e.key == Qt::Key_Z && shift))) {
        if (suppressEditorCaret_) return false;
        if (params_.interceptRedo && params_.interceptRedo()) return true;
        parts_->ime_->breakImeCompositionSoft();
        commands().redoWys();
        return true;
    }
    if (e.isEnter() && !cmd && !shift && !alt) {
        if (parts_->ime_->isMacOSImeComposingActive()) return false;
        // Inside a marked formula the line break belongs to the formula's text.
        if (parts_->math_->isCaretInsideMathSpan()) return false;
        parts_->ime_->breakImeCompositionSoft();
        const auto& sel = composer_->selection();
        if (sel && sel->isCollapsed() && sel->extent.position.isText()) {
            const auto paragraph =
                std::dynamic_pointer_cast<const docedit::ParagraphNode>(document_->nodeById(sel->extent.nodeId));
            if (paragraph && isKind(*paragraph, QStringLiteral("code_block"))) {
                // A code block takes the line break itself and is never split.
                const QString plain = paragraph->text().text();
                const int o = std::clamp(sel->extent.position.offset, 0, int(plain.size()));
                SetParagraphTextOptions opts;
                opts.allowBlockAutoConvert = false;
                opts.allowMdPrefixAutoConvert = false;
                setParagraphText(*paragraph, plain.left(o) + u'\n' + plain.mid(o), opts);
                const QString id = paragraph->id();
                addPostFrameCallback([this, id, o] {
                    if (mounted_ && document_ && document_->contains(id))
                        editor_->execute(placeCaret(id, o + 1));
                });
                return true;
            }
            if (paragraph && isKind(*paragraph, QStringLiteral("diagram"))) {
                if (auto next = document_->nodeAfter(paragraph->id())) {
                    editor_->execute(docedit::request<docedit::ChangeSelectionRequest>(
                        docedit::DocumentSelection::collapsed({next->id(), next->beginningPosition()}),
                        docedit::reason::kUserInteraction));
                }
                return true;
            }
        }
        addPostFrameCallback([this] {
            if (mounted_) clearInlineFormattingOnEmptyNewParagraph();
        });
        if (smartListEnter()) return true;
    }
    if (cmd) {
        struct Shortcut {
            int key;
            std::optional<bool> shift;
            std::function<void()> run;
        };
        const std::initializer_list<Shortcut> table = {
            {Qt::Key_QuoteLeft, false, [this] { commands().toggleInlineAttribution(QStringLiteral("inline_code")); }},
            {Qt::Key_Q, std::nullopt, [this] { parts_->formatting_->toggleBlockquoteNode(); }},
            {Qt::Key_8, true, [this] { parts_->formatting_->toggleUnorderedListNode(); }},
            {Qt::Key_Asterisk, true, [this] { parts_->formatting_->toggleUnorderedListNode(); }},
            {Qt::Key_7, true, [this] { parts_->formatting_->toggleOrderedListNode(); }},
            {Qt::Key_Ampersand, true, [this] { parts_->formatting_->toggleOrderedListNode(); }},
            {Qt::Key_T, std::nullopt, [this] { parts_->formatting_->toggleTaskNode(); }},
            {Qt::Key_QuoteLeft, true, [this] { commands().toggleCodeBlockNode(); }},
            {Qt::Key_AsciiTilde, true, [this] { commands().toggleCodeBlockNode(); }},
            {Qt::Key_L, true, [this] { parts_->formatting_->setBlockAlign(QStringLiteral("left")); }},
            {Qt::Key_E, true, [this] { parts_->formatting_->setBlockAlign(QStringLiteral("center")); }},
            {Qt::Key_R, true, [this] { parts_->formatting_->setBlockAlign(QStringLiteral("right")); }},
        };
        for (const auto& s : table) {
            if (e.key == s.key && (!s.shift || *s.shift == shift)) {
                s.run();
                return true;
            }
        }
        if (e.key == Qt::Key_A && shift) return false;
        if (alt && e.key >= Qt::Key_0 && e.key <= Qt::Key_6) {
            commands().safeHeading(e.key - Qt::Key_0);
            return true;
        }
        if (e.key == Qt::Key_Equal || (e.key == Qt::Key_Plus && e.keypad)) {
            setRuntimeFontSize(runtimeFontSize_ + 1);
            return true;
        }
        if (e.key == Qt::Key_Minus) {
            setRuntimeFontSize(runtimeFontSize_ - 1);
            return true;
        }
        if (e.key == Qt::Key_0 && !alt) {
            setRuntimeFontSize(params_.fontSize);
            return true;
        }
    }
    if (!cmd && (e.isEnter() || e.key == Qt::Key_Backspace || e.key == Qt::Key_Delete))
        scheduleTypingSnapshot(e.isEnter() ? QStringLiteral("enter") : QStringLiteral("backspace/delete"));
    if (cmd) {
        if (e.key == Qt::Key_C && !shift) {
            if (suppressEditorCaret_ || !focused_) return false;
            auto task = copySelectionToClipboardFromContextMenu();
            Q_UNUSED(task)
            return true;
        }
        if (e.key == Qt::Key_X) {
            if (suppressEditorCaret_) return false;
            // The next snapshot comes from the live document, not a cached draft.
            parts_->drafts_->forgetLastDraftJson();
            parts_->history_->pushHistorySnapshot(QStringLiteral("cut"), true);
            return false;
        }
        if (e.key == Qt::Key_V) {
            if (suppressEditorCaret_) return false;
            if (shift) {
                auto task = pasteAsPlainText();
                Q_UNUSED(task)
            } else {
                handleCtrlVPaste();
            }
            return true;
        }
        if (e.key == Qt::Key_Home || e.key == Qt::Key_End) {
            // The document's edges are the virtual header and footer: the body's count.
            const auto to = e.key == Qt::Key_Home ? parts_->caret_->getFirstBodyPosition() : parts_->caret_->getLastBodyPosition();
            const auto& sel = composer_->selection();
            if (!to) return false;
            editor_->execute(docedit::request<docedit::ChangeSelectionRequest>(
                shift && sel ? docedit::DocumentSelection{sel->base, *to} : docedit::DocumentSelection::collapsed(*to),
                docedit::reason::kUserInteraction));
            return true;
        }
        if (e.key == Qt::Key_A) {
            if (suppressEditorCaret_) return false;
            const auto first = parts_->caret_->getFirstBodyPosition();
            const auto last = parts_->caret_->getLastBodyPosition();
            if (first && last)
                editor_->execute(docedit::request<docedit::ChangeSelectionRequest>(
                    docedit::DocumentSelection{*first, *last}, docedit::reason::kUserInteraction));
            return true;
        }
    }
    return false;
}

bool RichDocEditorState::smartListEnter() {
    const auto ctx = parts_->caret_->paragraphCtx();
    if (!ctx) return false;
    const QString T = ctx->node->text().text();
    const int a = ctx->end;
    const int b = lineStartOf(T, a);
    const int nl = int(T.indexOf(u'\n', b));
    const bool lastLine = nl < 0;
    const int lineEnd = lastLine ? int(T.size()) : nl;  // the line without its break
    const QString line = T.mid(b, lineEnd - b);
    QRegularExpressionMatch m;
    int kind = -1;
    const QStringList patterns = {QStringLiteral("smart_list_bullet"), QStringLiteral("smart_list_task"),
                                  QStringLiteral("smart_list_ordered")};
    for (int i = 0; i < patterns.size() && kind < 0; ++i) {
        m = doc_codec::codecPattern(patterns.at(i)).match(line);
        if (m.hasMatch()) kind = i;
    }
    if (kind < 0) return false;
    const QString I = m.captured(1);
    const QString M = m.captured(2);
    const int d = int(I.size() + M.size());
    const QString R = line.mid(d);
    const int k = std::clamp(a - b - d, 0, int(R.size()));
    const QString id = ctx->node->id();
    if (!doc_codec::codecTrimmed(R).isEmpty() || a - b < d) {
        QString next = M;
        if (kind == 2) {
            bool ok = false;
            const int number = M.left(M.size() - 2).toInt(&ok);
            next = QString::number((ok ? number : 1) + 1) + QStringLiteral(") ");
        }
        // Lines after the caret's line follow the new line, breaks kept.
        const QString following = lastLine ? QString() : T.mid(nl);
        SetParagraphTextOptions opts;
        opts.suppressCaretRestoreOnce = true;
        setParagraphText(*ctx->node, T.left(b) + I + M + R.left(k), opts);
        const QString fresh = nid();
        const QString newText = I + next + R.mid(k) + following;
        const int at = document_->indexOf(id);
        {
            // Put in directly: this change runs no typing reactions of its own.
            const bool was = std::exchange(rewritingParagraph_, true);
            const auto restore = qScopeGuard([this, was] { rewritingParagraph_ = was; });
            document_->insertNodeAt(at + 1,
                                    std::make_shared<docedit::ParagraphNode>(fresh, doc_codec::toDisplayWithStyling(newText)));
            parts_->drafts_->markMdDirty();
        }
        composer_->setSelection(docedit::DocumentSelection::collapsed(
            docedit::DocumentPosition::text(fresh, int(I.size() + next.size()))));
        if (mounted_) Q_EMIT rebuildRequested();
        return true;
    }
    // An empty list line ends the list: the line goes, break included.
    const int removeEnd = lastLine ? int(T.size()) : nl + 1;
    SetParagraphTextOptions opts;
    opts.recordHistory = true;
    opts.suppressCaretRestoreOnce = true;
    const QString rest = T.left(b) + T.mid(removeEnd);
    setParagraphText(*ctx->node, rest, opts);
    const int caretAt = std::min(b, int(rest.size()));
    composer_->setSelection(docedit::DocumentSelection::collapsed(docedit::DocumentPosition::text(id, caretAt)));
    if (mounted_) Q_EMIT rebuildRequested();
    return true;
}

void RichDocEditorState::clearInlineFormattingOnEmptyNewParagraph() {
    using namespace detail_rich_doc_editor_keys;
    if (!composer_ || !document_) return;
    const auto& sel = composer_->selection();
    if (!sel || !sel->isCollapsed() || !sel->extent.position.isText() || sel->extent.position.offset != 0) return;
    const auto node = document_->nodeById(sel->extent.nodeId);
    const auto* t = docedit::asText(node);
    if (!t) return;
    if (const auto* p = docedit::nodeAs<docedit::ParagraphNode>(node)) {
        if (!qvBlockType(*p).isEmpty() || headingLevelOf(*p) ||
            doc_codec::blockTypeIs(*p, doc_codec::ids::kBlockquote))
            return;
    }
    if (isEffectivelyEmpty(t->text())) clearInlineFormattingFromPreferences();
}

const docedit::KeyboardActionChain& RichDocEditorState::keyboardActions() {
    if (!keyActions_) buildKeyboardActions();
    return *keyActions_;
}

docedit::ExecutionInstruction RichDocEditorState::runKeyHandlers(docedit::KeyContext& ctx,
                                                                 const docedit::KeyEventInfo& event) {
    const bool used = onKeyEvent(event);
    const auto result = keyboardActions().run(ctx, event);
    if (used || result.instruction == docedit::ExecutionInstruction::Handled)
        return docedit::ExecutionInstruction::Handled;
    return result.instruction;
}

bool RichDocEditorState::processKey(const docedit::KeyEventInfo& event, const docedit::DocumentLayoutQuery* layout) {
    // Before the key's context holds the editor the whole note replaces.
    if (event.type == docedit::KeyEventInfo::Type::Down && EditorLoading::keyWantsWholeNote(event.key, event.modifiers)) parts_->loading_->ensureWholeNote();
    docedit::ImeInputClient* ime = parts_->ime_->imeClient();
    if (!editor_ || !ime) return false;
    docedit::KeyContext ctx{*editor_, *ime, layout};
    if (runKeyHandlers(ctx, event) == docedit::ExecutionInstruction::Handled) return true;
    return docedit::applyTextInputKey(ctx, event);
}
