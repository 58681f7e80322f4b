// The editor's keyboard actions in the order they run, and the block moves
// the Alt arrows and the pane's commands share.
#include "widgets/rich_doc_editor/rich_doc_editor_clipboard.h"
#include "widgets/rich_doc_editor/rich_doc_editor_block_kinds.h"
#include "widgets/rich_doc_editor/rich_doc_editor_history.h"
#include "widgets/rich_doc_editor/rich_doc_editor_ime.h"
#include "widgets/rich_doc_editor/rich_doc_editor_link_typing.h"
#include "widgets/rich_doc_editor/rich_doc_editor_typing.h"
#include "widgets/rich_doc_editor/editor_text_helpers.h"
#include "widgets/rich_doc_editor/editor_command_port.h"
#include "widgets/rich_doc_editor/editor_context.h"
#include "widgets/rich_doc_editor/rich_doc_editor_markdown_reactions.h"

#include "core/blocks/virtual_nodes.h"
#include "core/doc_codec/codec_chars.h"
#include "core/doc_codec/ecma_regex.h"
#include "core/doc_codec/meta_values.h"
#include "core/doc_editor/edit_requests.h"
#include "widgets/rich_doc_editor/rich_doc_editor_find.h"
#include "widgets/rich_doc_editor/rich_doc_editor_formatting.h"
#include "widgets/rich_doc_editor/rich_doc_editor_links.h"
#include "widgets/rich_doc_editor/rich_doc_editor_slash_menu.h"
#include "widgets/rich_doc_editor/rich_doc_editor_menus.h"

namespace detail_rich_doc_editor_key_actions {

using namespace docedit;
using EI = ExecutionInstruction;

const QString kBlockType = QStringLiteral("blockType");
const QString kHeadingLevel = QStringLiteral("qvHeadingLevel");

QString qvBlockType(const DocumentNode& n) {
    return doc_codec::metaString(n, QStringLiteral("qvBlockType")).value_or(QString());
}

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

Qt::KeyboardModifiers mods(const KeyEventInfo& e) { return e.modifiers & ~Qt::KeypadModifier; }
// Tab or Shift+Tab; with Ctrl, Alt or Meta it is a window's key (next tab).
bool isPlainTab(const KeyEventInfo& e) {
    return (e.key == Qt::Key_Tab || e.key == Qt::Key_Backtab) &&
           !(mods(e) & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}
bool plainEnter(const KeyEventInfo& e) {
    return e.isEnter() && !(mods(e) & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier | Qt::ShiftModifier));
}

void removeHeadingBodies(AttributedText& text) {
    if (text.isEmpty()) return;
    for (int level = 1; level <= 6; ++level)
        text.removeAttribution(named(doc_codec::headingBodyAttr(level)), 0, text.length() - 1);
}

}  // namespace detail_rich_doc_editor_key_actions

void EditorTyping::buildKeyboardActions() {
    using namespace detail_rich_doc_editor_key_actions;
    keyActions_.emplace();
    auto& chain = *keyActions_;

    // The wiki link list takes its keys while it is up.
    chain.append(QStringLiteral("wikiLinkCompletion"),
                 [this](KeyContext& ctx, const KeyEventInfo& e) { return host_.links().wikiLinkKeyboardAction(ctx, e); });
    // Link syntax moves and goes as one unit, before any other action sees the key.
    chain.append(QStringLiteral("linkDeletionProtection"),
                 [this](KeyContext& ctx, const KeyEventInfo& e) { return host_.linkTyping().fixLinkDeletionProtection(ctx, e); });
    chain.append(QStringLiteral("linkNavigation"),
                 [this](KeyContext& ctx, const KeyEventInfo& e) { return host_.linkTyping().fixLinkNavigationAtomically(ctx, e); });

    chain.append(QStringLiteral("atomicDeletion"), [this](KeyContext& ctx, const KeyEventInfo& e) {
        if (!e.isDownOrRepeat() || (e.key != Qt::Key_Backspace && e.key != Qt::Key_Delete)) return EI::NotHandled;
        const auto c = caretOf(ctx);
        const auto* p = c ? nodeAs<ParagraphNode>(c->node) : nullptr;
        if (!p) return EI::NotHandled;
        auto deleteNode = [&ctx](const QString& id) { ctx.editor.execute(request<DeleteNodeRequest>(id)); };
        if (isHrNode(*p)) {
            deleteNode(p->id());
            return EI::Handled;
        }
        const bool back = e.key == Qt::Key_Backspace;
        const QString T = p->text().text();
        const int o = c->offset;
        std::optional<int> i;
        if (back && o > 0) i = o - 1;
        if (!back && o < T.size()) i = o;
        if (i) {
            // A link still written out goes as a whole: selected first.
            for (const QString& name : {QStringLiteral("literal_wiki_link"), QStringLiteral("web_link")}) {
                auto it = doc_codec::codecPattern(name).globalMatch(T);
                while (it.hasNext()) {
                    const auto m = it.next();
                    if (m.capturedStart() <= *i && m.capturedEnd() > *i) {
                        selectWholeBlock(p->id(), int(m.capturedStart()), int(m.capturedEnd()));
                        return EI::Handled;
                    }
                }
            }
            return EI::NotHandled;
        }
        if (back && o == 0) {
            if (isAtomicParagraphNode(*p)) {
                deleteNode(p->id());
                return EI::Handled;
            }
            const auto before = ctx.document().nodeBefore(p->id());
            if (!before) return EI::NotHandled;
            if (before->id() == blocks::kVirtualHeaderId) {
                if (context_.params().onFocusTitleAtEnd) context_.params().onFocusTitleAtEnd();
                return EI::Handled;
            }
            if (const auto* bp = nodeAs<ParagraphNode>(before); bp && isAtomicParagraphNode(*bp)) {
                deleteNode(bp->id());
                return EI::Handled;
            }
            return EI::NotHandled;
        }
        if (!back && o >= T.size()) {
            if (isAtomicParagraphNode(*p)) {
                deleteNode(p->id());
                return EI::Handled;
            }
            const auto after = ctx.document().nodeAfter(p->id());
            if (const auto* ap = nodeAs<ParagraphNode>(after); ap && isAtomicParagraphNode(*ap)) {
                deleteNode(ap->id());
                return EI::Handled;
            }
        }
        return EI::NotHandled;
    });

    chain.append(QStringLiteral("snapshotOnEnter"), [this](KeyContext& ctx, const KeyEventInfo& e) {
        if (!e.isDownOrRepeat() || !e.isEnter() || commandDown(e.modifiers) || (mods(e) & Qt::MetaModifier))
            return EI::NotHandled;
        const auto c = caretOf(ctx);
        const auto* task = c ? nodeAs<TaskNode>(c->node) : nullptr;
        host_.history().pushHistorySnapshot(QStringLiteral("enter"), true);
        if (task && !task->text().isEmpty() && c->offset == task->text().length()) {
            const QString id = newNodeId();
            ctx.editor.execute(RequestBatch{
                request<InsertNodeAfterRequest>(task->id(),
                                                std::make_shared<TaskNode>(id, AttributedText(), false, task->indent())),
                placeCaret(id, 0)});
            return EI::Handled;
        }
        return EI::NotHandled;
    });

    chain.append(QStringLiteral("smartHeadingQuoteEnter"), [this](KeyContext& ctx, const KeyEventInfo& e) {
        if (!e.isDownOrRepeat() || !plainEnter(e)) return EI::NotHandled;
        const auto c = caretOf(ctx);
        auto p = c ? std::dynamic_pointer_cast<const ParagraphNode>(c->node) : nullptr;
        if (!p) return EI::NotHandled;
        const bool quote = doc_codec::blockTypeIs(*p, doc_codec::ids::kBlockquote);
        const auto level = EditorMarkdownReactions::headingLevelOf(*p);
        if (!quote && !level) return EI::NotHandled;
        host_.ime().breakImeCompositionSoft();
        const QString id = p->id();
        const int k = std::clamp(c->offset, 0, p->text().length());
        const bool empty = isEffectivelyEmptyText(p->text().text());
        if (empty) {
            Metadata meta = p->metadata();
            meta.remove(kBlockType);
            meta.remove(kHeadingLevel);
            AttributedText text;
            if (!quote) {
                text = p->text();
                removeHeadingBodies(text);
            }
            ctx.editor.execute(RequestBatch{request<ReplaceNodeRequest>(id, std::make_shared<ParagraphNode>(id, text, meta)),
                                            placeCaret(id, 0)});
            dropHeadingBodyStylesFromComposerPreferences();
            return EI::Handled;
        }
        auto [first, second] = splitAttributedTextKeepingSpans(p->text(), k);
        Metadata m1 = p->metadata();
        Metadata m2 = p->metadata();
        if (level) {
            m1.insert(kHeadingLevel, *level);
            m1.remove(kBlockType);
            m2.remove(kHeadingLevel);
            m2.remove(kBlockType);
            removeHeadingBodies(second);
        } else {
            const QVariant bq = QVariant::fromValue(named(doc_codec::ids::kBlockquote));
            m1.insert(kBlockType, bq);
            m2.insert(kBlockType, bq);
            m1.remove(kHeadingLevel);
            m2.remove(kHeadingLevel);
        }
        const QString fresh = host_.newNodeId();
        ctx.editor.execute(RequestBatch{
            request<ReplaceNodeRequest>(id, std::make_shared<ParagraphNode>(id, first, m1)),
            request<InsertNodeAfterRequest>(id, std::make_shared<ParagraphNode>(fresh, second, m2)),
            placeCaret(fresh, 0)});
        if (level) dropHeadingBodyStylesFromComposerPreferences();
        return EI::Handled;
    });

    chain.append(QStringLiteral("codeBlockEnterHalt"), [](KeyContext& ctx, const KeyEventInfo& e) {
        if (!e.isDownOrRepeat() || !plainEnter(e)) return EI::NotHandled;
        const auto c = caretOf(ctx);
        const auto* p = c ? nodeAs<ParagraphNode>(c->node) : nullptr;
        if (!p) return EI::NotHandled;
        const QString kind = qvBlockType(*p);
        if (kind == QStringLiteral("code_block") || kind == QStringLiteral("diagram") ||
            doc_codec::blockTypeIs(*p, QStringLiteral("code_block")) || doc_codec::blockTypeIs(*p, QStringLiteral("diagram")))
            return EI::Handled;
        return EI::NotHandled;
    });

    // Enter stays inside a code block, so Down on its last line is the way
    // out; at the end of the note it makes the line to go to.
    chain.append(QStringLiteral("codeBlockExitDown"), [this](KeyContext& ctx, const KeyEventInfo& e) {
        if (!e.isDownOrRepeat() || e.key != Qt::Key_Down || mods(e) != Qt::NoModifier) return EI::NotHandled;
        const auto c = caretOf(ctx);
        const auto* p = c ? nodeAs<ParagraphNode>(c->node) : nullptr;
        if (!p || (qvBlockType(*p) != QStringLiteral("code_block") && !doc_codec::blockTypeIs(*p, QStringLiteral("code_block"))))
            return EI::NotHandled;
        if (p->text().text().indexOf(u'\n', c->offset) >= 0) return EI::NotHandled;
        const NodePtr after = ctx.document().nodeAfter(p->id());
        if (after && after->id() != blocks::kVirtualFooterId) return EI::NotHandled;
        const NodePtr line = host_.caretParagraph();
        ctx.editor.execute({request<InsertNodeAfterRequest>(p->id(), line), placeCaret(line->id(), 0)});
        return EI::Handled;
    });

    chain.append(QStringLiteral("findReplace"),
                 [this](KeyContext&, const KeyEventInfo& e) { return host_.find().findReplaceKeyboardAction(e); });
    chain.append(QStringLiteral("findNav"), [this](KeyContext&, const KeyEventInfo& e) { return host_.find().findNavKeyboardAction(e); });
    // Escape closes an open context menu before the editor sees the key.
    chain.append(QStringLiteral("contextMenus"), [this](KeyContext&, const KeyEventInfo& e) {
        if (!e.isDownOrRepeat() || e.key != Qt::Key_Escape || (!host_.menus().contextMenu() && !host_.menus().headerFieldMenu()))
            return EI::NotHandled;
        host_.menus().closeAllContextMenus();
        host_.menus().hideHeaderFieldMenu();
        return EI::Handled;
    });
    chain.append(QStringLiteral("slashMenu"), [this](KeyContext&, const KeyEventInfo& e) {
        if (!e.isDownOrRepeat() || !host_.slashMenu().slashMenu_.showing) return EI::NotHandled;
        const QStringList items = host_.layers().filterInsertMenuItems(host_.slashMenu().slashMenu_.query);
        const int n = int(items.size());
        if (e.key == Qt::Key_Down || e.key == Qt::Key_Up) {
            if (n > 0) {
                host_.slashMenu().slashMenu_.highlighted = (host_.slashMenu().slashMenu_.highlighted + (e.key == Qt::Key_Down ? 1 : n - 1)) % n;
                context_.requestRebuild();
            }
            return EI::Handled;
        }
        if (e.isEnter() || e.key == Qt::Key_Tab) {
            if (n > 0) {
                host_.layers().applySlashSelection(items.at(std::clamp(host_.slashMenu().slashMenu_.highlighted, 0, n - 1)));
            } else {
                host_.slashMenu().hideWysInsertMenu();
            }
            return EI::Handled;
        }
        if (e.key == Qt::Key_Escape) {
            host_.slashMenu().hideWysInsertMenu();
            return EI::Handled;
        }
        // A space ends the command and is typed.
        if (e.key == Qt::Key_Space) host_.slashMenu().hideWysInsertMenu();
        return EI::NotHandled;
    });

    chain.append(QStringLiteral("moveBlock"), [this](KeyContext&, const KeyEventInfo& e) {
        if (!e.isDownOrRepeat() || (e.key != Qt::Key_Up && e.key != Qt::Key_Down) ||
            mods(e) != Qt::AltModifier)
            return EI::NotHandled;
        if (e.key == Qt::Key_Up) {
            host_.formatting().handleMoveBlockUp();
        } else {
            host_.formatting().handleMoveBlockDown();
        }
        return EI::Handled;
    });

    chain.append(QStringLiteral("imageCaptionTabBlock"), [](KeyContext& ctx, const KeyEventInfo& e) {
        if (!e.isDownOrRepeat() || !isPlainTab(e)) return EI::NotHandled;
        const auto& sel = ctx.composer().selection();
        const auto* p = sel ? nodeAs<ParagraphNode>(ctx.document().nodeById(sel->extent.nodeId)) : nullptr;
        return p && qvBlockType(*p) == QStringLiteral("image_caption") ? EI::Handled : EI::NotHandled;
    });

    chain.append(QStringLiteral("taskTabIndent"), [this](KeyContext& ctx, const KeyEventInfo& e) {
        if (!e.isDownOrRepeat() || !isPlainTab(e)) return EI::NotHandled;
        if (std::exchange(tabSwallowPending_, false)) return EI::Handled;
        const auto c = caretOf(ctx);
        if (!c) return EI::NotHandled;
        const bool outdent = (mods(e) & Qt::ShiftModifier) || e.key == Qt::Key_Backtab;
        const int step = outdent ? -1 : 1;
        if (const auto* t = nodeAs<TaskNode>(c->node)) {
            const int indent = std::clamp(t->indent() + step, 0, 99);
            if (indent != t->indent())
                ctx.editor.execute(request<ReplaceNodeRequest>(
                    t->id(), std::make_shared<TaskNode>(t->id(), t->text(), t->isComplete(), indent, t->metadata())));
            return EI::Handled;
        }
        if (const auto* l = nodeAs<ListItemNode>(c->node)) {
            const int indent = std::clamp(l->indent() + step, 0, 99);
            if (indent != l->indent())
                ctx.editor.execute(request<ReplaceNodeRequest>(
                    l->id(), std::make_shared<ListItemNode>(l->id(), l->type(), l->text(), indent, l->metadata())));
            return EI::Handled;
        }
        if (nodeAs<ParagraphNode>(c->node)) {
            if (outdent) return EI::NotHandled;
            ctx.editor.execute(request<InsertTextRequest>(DocumentPosition::text(c->node->id(), c->offset),
                                                          QStringLiteral("    ")));
            return EI::Handled;
        }
        return EI::NotHandled;
    });

    chain.append(QStringLiteral("listTaskBackspace"), [](KeyContext& ctx, const KeyEventInfo& e) {
        if (!e.isDownOrRepeat() || e.key != Qt::Key_Backspace) return EI::NotHandled;
        const auto c = caretOf(ctx);
        if (!c || c->offset != 0) return EI::NotHandled;
        NodePtr replacement;
        if (const auto* t = nodeAs<TaskNode>(c->node)) {
            replacement = t->indent() == 0
                              ? NodePtr(std::make_shared<ParagraphNode>(t->id(), t->text()))
                              : NodePtr(std::make_shared<TaskNode>(t->id(), t->text(), t->isComplete(), t->indent() - 1));
        } else if (const auto* l = nodeAs<ListItemNode>(c->node)) {
            replacement = l->indent() == 0
                              ? NodePtr(std::make_shared<ParagraphNode>(l->id(), l->text()))
                              : NodePtr(std::make_shared<ListItemNode>(l->id(), l->type(), l->text(), l->indent() - 1));
        }
        if (!replacement) return EI::NotHandled;
        ctx.editor.execute(request<ReplaceNodeRequest>(c->node->id(), replacement));
        return EI::Handled;
    });

    chain.append(QStringLiteral("imageCaptionBackspace"), [](KeyContext& ctx, const KeyEventInfo& e) {
        if (!e.isDownOrRepeat() || e.key != Qt::Key_Backspace) return EI::NotHandled;
        const auto c = caretOf(ctx);
        const auto* p = c ? nodeAs<ParagraphNode>(c->node) : nullptr;
        if (!p || c->offset != 0 || qvBlockType(*p) != QStringLiteral("image_caption")) return EI::NotHandled;
        const QString t = p->text().text();
        if (!t.isEmpty() && t != doc_codec::kZwsp) return EI::Handled;
        RequestBatch batch{request<DeleteNodeRequest>(p->id())};
        if (const auto before = ctx.document().nodeBefore(p->id()); nodeAs<ImageNode>(before)) {
            batch << request<ChangeSelectionRequest>(
                DocumentSelection::collapsed({before->id(), NodePosition::upstream()}), reason::kUserInteraction);
        }
        ctx.editor.execute(batch);
        return EI::Handled;
    });

    chain.append(QStringLiteral("toggleTaskCompletion"), [this](KeyContext& ctx, const KeyEventInfo& e) {
        if (!e.isDownOrRepeat() || !e.isEnter()) return EI::NotHandled;
        if (!commandDown(e.modifiers) && !ctrlHeld_ && !metaHeld_) return EI::NotHandled;
        const auto c = caretOf(ctx);
        const auto* t = c ? nodeAs<TaskNode>(c->node) : nullptr;
        if (!t) return EI::NotHandled;
        ctx.editor.execute(request<ReplaceNodeRequest>(
            t->id(), std::make_shared<TaskNode>(t->id(), t->text(), !t->isComplete(), t->indent(), t->metadata())));
        return EI::Handled;
    });

    // Combinations the key handler carries out itself: the framework's
    // defaults must not act on them a second time. Control stands for
    // Command here, so the two families are one.
    const auto ctrl = Qt::ControlModifier;
    const auto ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    chain.append(QStringLiteral("blockedCombinations"),
                 blockKeyCombinations({{Qt::Key_Return, ctrl},
                                       {Qt::Key_Enter, ctrl, true},
                                       {Qt::Key_Z, ctrl},
                                       {Qt::Key_Z, ctrlShift},
                                       {Qt::Key_C, ctrl},
                                       {Qt::Key_V, ctrl},
                                       {Qt::Key_V, ctrlShift},
                                       {Qt::Key_Y, ctrl},
                                       {Qt::Key_A, ctrl},
                                       {Qt::Key_Equal, ctrl},
                                       {Qt::Key_Minus, ctrl},
                                       {Qt::Key_0, ctrl}}));
    // The framework's cut: the clipboard layer performs it.
    chain.append(QStringLiteral("cut"), [this](KeyContext&, const KeyEventInfo& e) {
        if (!e.isDownOrRepeat() || e.key != Qt::Key_X || !commandDown(e.modifiers)) return EI::NotHandled;
        if (host_.suppressEditorCaret()) return EI::NotHandled;
        auto task = host_.clipboard().cutSelectionToClipboardFromContextMenu();
        Q_UNUSED(task)
        return EI::Handled;
    });
    appendDefaultKeyboardActions(chain);
}
