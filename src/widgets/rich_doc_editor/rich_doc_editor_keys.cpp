// Keys of the rich editor: the global key handler with the editor's own
// shortcuts, then the ordered chain of keyboard actions (atomic deletion,
// Enter in tasks, headings, quotes and code, block moves, indents), then the
// framework's defaults and its text-input stage.
#include "widgets/rich_doc_editor/rich_doc_editor_typing.h"
#include "widgets/rich_doc_editor/editor_text_helpers.h"
#include "widgets/rich_doc_editor/editor_command_port.h"
#include "widgets/rich_doc_editor/editor_context.h"
#include "widgets/rich_doc_editor/rich_doc_editor_ai.h"
#include "widgets/rich_doc_editor/rich_doc_editor_clipboard.h"
#include "widgets/rich_doc_editor/rich_doc_editor_markdown_reactions.h"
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
#include "widgets/rich_doc_editor/rich_doc_editor_styles.h"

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

}  // namespace detail_rich_doc_editor_keys

int EditorTyping::lineStartOf(const QString& text, int offset) {
    const int from = std::max(offset - 1, 0);
    if (text.isEmpty()) return 0;
    const int at = int(text.lastIndexOf(u'\n', std::min(from, int(text.size()) - 1)));
    return at < 0 ? 0 : at + 1;
}

void EditorTyping::selectWholeBlock(const QString& nodeId, int start, int end) {
    context_.execute(docedit::request<docedit::ChangeSelectionRequest>(
        docedit::DocumentSelection{docedit::DocumentPosition::text(nodeId, start),
                                   docedit::DocumentPosition::text(nodeId, end)},
        docedit::reason::kUserInteraction));
    context_.composer()->clearTypingStyles();
}

void EditorTyping::scheduleTypingSnapshot(const QString& tag) {
    // After the key's own edits, so the snapshot holds them.
    host_.postTask([this, tag] {
        if (context_.mounted() && host_.history().undoPhase() != UndoPhase::Restoring) host_.history().pushHistorySnapshot(tag, true);
    });
}

bool EditorTyping::onKeyEvent(const docedit::KeyEventInfo& e) {
    using namespace detail_rich_doc_editor_keys;
    if (e.type != docedit::KeyEventInfo::Type::Repeat) {
        const bool down = e.type == docedit::KeyEventInfo::Type::Down;
        if (e.key == Qt::Key_Control) ctrlHeld_ = down;
        if (e.key == Qt::Key_Meta) metaHeld_ = down;
        if (e.key == Qt::Key_Control || e.key == Qt::Key_Meta) host_.pointer().commandKeyChanged(e.key, down);
        // Over a link the hand shows while the key that opens it is held.
        if ((e.key == Qt::Key_Control || e.key == Qt::Key_Meta) && host_.links().isPointerOverLink() && !host_.layers().isFormatPainterArmed()) {
            host_.pointer().scheduleCursorUpdate(host_.pointer().commandKeyDown() ? Qt::PointingHandCursor : Qt::IBeamCursor);
        }
    }
    if (e.type == docedit::KeyEventInfo::Type::Down && e.key == Qt::Key_Escape && host_.layers().isLinkPreviewShowing()) {
        host_.layers().dismissLinkPreview();
        return true;
    }
    // An unpinned LaTeX preview closes as its close button does.
    if (e.type == docedit::KeyEventInfo::Type::Down && e.key == Qt::Key_Escape && host_.latexPreview().latexPanel() &&
        !host_.latexPreview().latexPreviewPinned()) {
        host_.latexPreview().closeLatexPanel();
        return true;
    }
    if (!host_.focused() || e.type != docedit::KeyEventInfo::Type::Down || !host_.editor()) return false;
    if (e.key == Qt::Key_Escape) {
        if (host_.selectionReport().lastReportedSelectionRect()) {
            host_.selectionReport().keepReportedSelectionRect(std::nullopt);
            host_.layers().updateSelectionToolbarWys(std::nullopt);
            return true;
        }
        if (host_.layers().isFormatPainterArmed()) {
            host_.layers().disarmFormatPainter();
            return true;
        }
    }
    const bool cmd = commandDown(e.modifiers);
    const bool shift = shiftDown(e);
    const bool alt = altDown(e);
    if (e.key == Qt::Key_I && shift && cmd) {
        if (context_.params().onTogglePenMode) context_.params().onTogglePenMode();
        return true;
    }
    host_.drafts().noteUserInput();
    if (host_.layers().isGhostTextShowing()) {
        // Control, Command (Meta here) and Alt with Tab keep their own meaning.
        if (e.key == Qt::Key_Tab && !cmd && !alt && !(e.modifiers & Qt::MetaModifier)) {
            host_.layers().acceptGhostText();
            tabSwallowPending_ = true;
            return true;
        }
        host_.layers().dismissGhostText();
    }
    host_.ai().resetGhostTextTimer();

    if (cmd && e.key == Qt::Key_Z && !shift) {
        if (host_.suppressEditorCaret()) return false;
        if (context_.params().interceptUndo && context_.params().interceptUndo()) return true;
        host_.ime().breakImeCompositionSoft();
        host_.commands().undoWys();
        return true;
    }
    if (cmd && (e.key == Qt::Key_Y || (e.key == Qt::Key_Z && shift))) {
        if (host_.suppressEditorCaret()) return false;
        if (context_.params().interceptRedo && context_.params().interceptRedo()) return true;
        host_.ime().breakImeCompositionSoft();
        host_.commands().redoWys();
        return true;
    }
    if (e.isEnter() && !cmd && !shift && !alt) {
        if (host_.ime().isMacOSImeComposingActive()) return false;
        // Inside a marked formula the line break belongs to the formula's text.
        if (host_.math().isCaretInsideMathSpan()) return false;
        host_.ime().breakImeCompositionSoft();
        const auto& sel = context_.composer()->selection();
        if (sel && sel->isCollapsed() && sel->extent.position.isText()) {
            const auto paragraph =
                std::dynamic_pointer_cast<const docedit::ParagraphNode>(context_.document()->nodeById(sel->extent.nodeId));
            if (paragraph && isKind(*paragraph, QStringLiteral("code_block"))) {
                // A code block takes the line break itself and is never split.
                const QString plain = paragraph->text().text();
                const int o = std::clamp(sel->extent.position.offset, 0, int(plain.size()));
                SetParagraphTextOptions opts;
                opts.allowBlockAutoConvert = false;
                opts.allowMdPrefixAutoConvert = false;
                setParagraphText(*paragraph, plain.left(o) + u'\n' + plain.mid(o), opts);
                const QString id = paragraph->id();
                context_.addPostFrameCallback([this, id, o] {
                    if (context_.mounted() && context_.document() && context_.document()->contains(id))
                        context_.execute(placeCaret(id, o + 1));
                });
                return true;
            }
            if (paragraph && isKind(*paragraph, QStringLiteral("diagram"))) {
                if (auto next = context_.document()->nodeAfter(paragraph->id())) {
                    context_.execute(docedit::request<docedit::ChangeSelectionRequest>(
                        docedit::DocumentSelection::collapsed({next->id(), next->beginningPosition()}),
                        docedit::reason::kUserInteraction));
                }
                return true;
            }
        }
        context_.addPostFrameCallback([this] {
            if (context_.mounted()) clearInlineFormattingOnEmptyNewParagraph();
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
            {Qt::Key_QuoteLeft, false, [this] { host_.commands().toggleInlineAttribution(QStringLiteral("inline_code")); }},
            {Qt::Key_Q, std::nullopt, [this] { host_.formatting().toggleBlockquoteNode(); }},
            {Qt::Key_8, true, [this] { host_.formatting().toggleUnorderedListNode(); }},
            {Qt::Key_Asterisk, true, [this] { host_.formatting().toggleUnorderedListNode(); }},
            {Qt::Key_7, true, [this] { host_.formatting().toggleOrderedListNode(); }},
            {Qt::Key_Ampersand, true, [this] { host_.formatting().toggleOrderedListNode(); }},
            {Qt::Key_T, std::nullopt, [this] { host_.formatting().toggleTaskNode(); }},
            {Qt::Key_QuoteLeft, true, [this] { host_.commands().toggleCodeBlockNode(); }},
            {Qt::Key_AsciiTilde, true, [this] { host_.commands().toggleCodeBlockNode(); }},
            {Qt::Key_L, true, [this] { host_.formatting().setBlockAlign(QStringLiteral("left")); }},
            {Qt::Key_E, true, [this] { host_.formatting().setBlockAlign(QStringLiteral("center")); }},
            {Qt::Key_R, true, [this] { host_.formatting().setBlockAlign(QStringLiteral("right")); }},
        };
        for (const auto& s : table) {
            if (e.key == s.key && (!s.shift || *s.shift == shift)) {
                s.run();
                return true;
            }
        }
        if (e.key == Qt::Key_A && shift) return false;
        if (alt && e.key >= Qt::Key_0 && e.key <= Qt::Key_6) {
            host_.commands().safeHeading(e.key - Qt::Key_0);
            return true;
        }
        if (e.key == Qt::Key_Equal || (e.key == Qt::Key_Plus && e.keypad)) {
            host_.styles().setRuntimeFontSize(host_.styles().runtimeFontSize() + 1);
            return true;
        }
        if (e.key == Qt::Key_Minus) {
            host_.styles().setRuntimeFontSize(host_.styles().runtimeFontSize() - 1);
            return true;
        }
        if (e.key == Qt::Key_0 && !alt) {
            host_.styles().setRuntimeFontSize(context_.params().fontSize);
            return true;
        }
    }
    if (!cmd && (e.isEnter() || e.key == Qt::Key_Backspace || e.key == Qt::Key_Delete))
        scheduleTypingSnapshot(e.isEnter() ? QStringLiteral("enter") : QStringLiteral("backspace/delete"));
    if (cmd) {
        if (e.key == Qt::Key_C && !shift) {
            if (host_.suppressEditorCaret() || !host_.focused()) return false;
            auto task = host_.clipboard().copySelectionToClipboardFromContextMenu();
            Q_UNUSED(task)
            return true;
        }
        if (e.key == Qt::Key_X) {
            if (host_.suppressEditorCaret()) return false;
            // The next snapshot comes from the live document, not a cached draft.
            host_.drafts().forgetLastDraftJson();
            host_.history().pushHistorySnapshot(QStringLiteral("cut"), true);
            return false;
        }
        if (e.key == Qt::Key_V) {
            if (host_.suppressEditorCaret()) return false;
            if (shift) {
                auto task = host_.clipboard().pasteAsPlainText();
                Q_UNUSED(task)
            } else {
                host_.clipboard().handleCtrlVPaste();
            }
            return true;
        }
        if (e.key == Qt::Key_Home || e.key == Qt::Key_End) {
            // The document's edges are the virtual header and footer: the body's count.
            const auto to = e.key == Qt::Key_Home ? context_.caret().getFirstBodyPosition() : context_.caret().getLastBodyPosition();
            const auto& sel = context_.composer()->selection();
            if (!to) return false;
            context_.execute(docedit::request<docedit::ChangeSelectionRequest>(
                shift && sel ? docedit::DocumentSelection{sel->base, *to} : docedit::DocumentSelection::collapsed(*to),
                docedit::reason::kUserInteraction));
            return true;
        }
        if (e.key == Qt::Key_A) {
            if (host_.suppressEditorCaret()) return false;
            const auto first = context_.caret().getFirstBodyPosition();
            const auto last = context_.caret().getLastBodyPosition();
            if (first && last)
                context_.execute(docedit::request<docedit::ChangeSelectionRequest>(
                    docedit::DocumentSelection{*first, *last}, docedit::reason::kUserInteraction));
            return true;
        }
    }
    return false;
}

bool EditorTyping::smartListEnter() {
    const auto ctx = context_.caret().paragraphCtx();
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
        const QString fresh = host_.newNodeId();
        const QString newText = I + next + R.mid(k) + following;
        const int at = context_.document()->indexOf(id);
        {
            // Put in directly: this change runs no typing reactions of its own.
            const bool was = std::exchange(rewritingParagraph_, true);
            const auto restore = qScopeGuard([this, was] { rewritingParagraph_ = was; });
            context_.document()->insertNodeAt(at + 1,
                                    std::make_shared<docedit::ParagraphNode>(fresh, doc_codec::toDisplayWithStyling(newText)));
            host_.drafts().markMdDirty();
        }
        context_.composer()->setSelection(docedit::DocumentSelection::collapsed(
            docedit::DocumentPosition::text(fresh, int(I.size() + next.size()))));
        context_.requestRebuild();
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
    context_.composer()->setSelection(docedit::DocumentSelection::collapsed(docedit::DocumentPosition::text(id, caretAt)));
    context_.requestRebuild();
    return true;
}

void EditorTyping::clearInlineFormattingOnEmptyNewParagraph() {
    using namespace detail_rich_doc_editor_keys;
    if (!context_.composer() || !context_.document()) return;
    const auto& sel = context_.composer()->selection();
    if (!sel || !sel->isCollapsed() || !sel->extent.position.isText() || sel->extent.position.offset != 0) return;
    const auto node = context_.document()->nodeById(sel->extent.nodeId);
    const auto* t = docedit::asText(node);
    if (!t) return;
    if (const auto* p = docedit::nodeAs<docedit::ParagraphNode>(node)) {
        if (!qvBlockType(*p).isEmpty() || EditorMarkdownReactions::headingLevelOf(*p) ||
            doc_codec::blockTypeIs(*p, doc_codec::ids::kBlockquote))
            return;
    }
    if (isEffectivelyEmptyText(t->text().text())) clearInlineFormattingFromPreferences();
}

const docedit::KeyboardActionChain& EditorTyping::keyboardActions() {
    if (!keyActions_) buildKeyboardActions();
    return *keyActions_;
}

docedit::ExecutionInstruction EditorTyping::runKeyHandlers(docedit::KeyContext& ctx,
                                                                 const docedit::KeyEventInfo& event) {
    const bool used = onKeyEvent(event);
    const auto result = keyboardActions().run(ctx, event);
    if (used || result.instruction == docedit::ExecutionInstruction::Handled)
        return docedit::ExecutionInstruction::Handled;
    return result.instruction;
}

bool EditorTyping::processKey(const docedit::KeyEventInfo& event, const docedit::DocumentLayoutQuery* layout) {
    // Before the key's context holds the editor the whole note replaces.
    if (event.type == docedit::KeyEventInfo::Type::Down) host_.prepareWholeNoteForKey(event.key, event.modifiers);
    docedit::ImeInputClient* ime = host_.ime().imeClient();
    docedit::Editor* editor = host_.editor();
    if (!editor || !ime) return false;
    docedit::KeyContext ctx{*editor, *ime, layout};
    if (runKeyHandlers(ctx, event) == docedit::ExecutionInstruction::Handled) return true;
    return docedit::applyTextInputKey(ctx, event);
}
