#include "core/doc_editor/keyboard.h"

#include "core/doc_editor/edit_requests.h"
#include "core/doc_editor/text_boundaries.h"

namespace docedit {

void KeyboardActionChain::insertBefore(const QString& existing, QString name, KeyboardAction a) {
    for (int i = 0; i < entries_.size(); ++i) {
        if (entries_[i].name == existing) {
            entries_.insert(i, {std::move(name), std::move(a)});
            return;
        }
    }
    append(std::move(name), std::move(a));
}

KeyboardActionChain::Result KeyboardActionChain::run(KeyContext& ctx, const KeyEventInfo& event) const {
    for (const auto& e : entries_) {
        const auto r = e.action(ctx, event);
        if (r != ExecutionInstruction::NotHandled) return {r, e.name};
    }
    return {};
}

KeyboardAction blockKeyCombinations(QList<KeyCombination> combinations) {
    return [combinations = std::move(combinations)](KeyContext&, const KeyEventInfo& ev) {
        if (!ev.isDownOrRepeat()) return ExecutionInstruction::NotHandled;
        for (const auto& c : combinations) {
            if (c.key == ev.key && ev.onlyModifiers(c.modifiers) && (!c.keypad || ev.keypad))
                return ExecutionInstruction::Blocked;
        }
        return ExecutionInstruction::NotHandled;
    };
}

namespace {

constexpr Qt::KeyboardModifiers kWordModifier = Qt::ControlModifier;

std::optional<DocumentRange> selectedRange(const KeyContext& ctx) {
    const auto& sel = ctx.composer().selection();
    if (!sel) return std::nullopt;
    return normalize(ctx.document(), *sel);
}

void setCaret(KeyContext& ctx, const DocumentPosition& p, bool extend) {
    const auto& sel = ctx.composer().selection();
    DocumentSelection next = extend && sel ? DocumentSelection{sel->base, p} : DocumentSelection::collapsed(p);
    ctx.editor.execute(RequestBatch{request<ChangeSelectionRequest>(next, reason::kUserInteraction)});
}

KeyboardAction toggleStyle(int key, QString attributionId) {
    return [key, attributionId](KeyContext& ctx, const KeyEventInfo& ev) {
        if (!ev.isDownOrRepeat() || ev.key != key || !ev.onlyModifiers(Qt::ControlModifier))
            return ExecutionInstruction::NotHandled;
        const auto& sel = ctx.composer().selection();
        if (!sel) return ExecutionInstruction::NotHandled;
        const auto a = named(attributionId);
        if (sel->isCollapsed()) {
            if (containsAttribution(ctx.composer().typingStyles(), a)) {
                ctx.composer().removeTypingStyle(a);
            } else {
                ctx.composer().addTypingStyle(a);
            }
        } else {
            ctx.editor.execute(RequestBatch{request<ChangeTextAttributionsRequest>(
                normalize(ctx.document(), *sel), AttributionList{a}, ChangeTextAttributionsRequest::Mode::Toggle)});
        }
        return ExecutionInstruction::Handled;
    };
}

}  // namespace

void appendDefaultKeyboardActions(KeyboardActionChain& chain) {
    chain.append(QStringLiteral("selectAll"), [](KeyContext& ctx, const KeyEventInfo& ev) {
        if (!ev.isDownOrRepeat() || ev.key != Qt::Key_A || !ev.onlyModifiers(Qt::ControlModifier))
            return ExecutionInstruction::NotHandled;
        edit::selectAll(ctx);
        return ExecutionInstruction::Handled;
    });
    chain.append(QStringLiteral("toggleBold"), toggleStyle(Qt::Key_B, attr::kBold));
    chain.append(QStringLiteral("toggleItalics"), toggleStyle(Qt::Key_I, attr::kItalics));
    chain.append(QStringLiteral("toggleUnderline"), toggleStyle(Qt::Key_U, attr::kUnderline));
}

namespace edit {

void selectAll(KeyContext& ctx) {
    auto first = ctx.document().firstNode();
    auto last = ctx.document().lastNode();
    if (!first) return;
    ctx.editor.execute(RequestBatch{request<ChangeSelectionRequest>(
        DocumentSelection{{first->id(), first->beginningPosition()}, {last->id(), last->endPosition()}},
        reason::kUserInteraction)});
}

void deleteSelection(KeyContext& ctx) {
    auto r = selectedRange(ctx);
    if (!r || r->isCollapsed()) return;
    ctx.editor.execute(RequestBatch{request<DeleteContentRequest>(*r)});
}

void moveCaretHorizontally(KeyContext& ctx, bool forward, bool extend, bool byWord) {
    const auto& sel = ctx.composer().selection();
    if (!sel) return;
    auto& doc = ctx.document();
    if (!extend && !sel->isCollapsed()) {
        const auto r = normalize(doc, *sel);
        setCaret(ctx, forward ? r.end : r.start, false);
        return;
    }
    const DocumentPosition p = sel->extent;
    auto node = doc.nodeById(p.nodeId);
    if (!node) return;
    if (auto t = asText(node); t && p.position.isText()) {
        const QString& s = t->text().text();
        const int o = p.position.offset;
        if (forward && o < s.size()) {
            setCaret(ctx, DocumentPosition::text(p.nodeId, byWord ? nextWordBoundary(s, o) : nextGraphemeBoundary(s, o)),
                     extend);
            return;
        }
        if (!forward && o > 0) {
            setCaret(ctx,
                     DocumentPosition::text(p.nodeId, byWord ? previousWordBoundary(s, o) : previousGraphemeBoundary(s, o)),
                     extend);
            return;
        }
    } else if (!p.position.isText()) {
        // On a block: step across it first.
        if (forward && p.position.edge == BlockEdge::Upstream) {
            setCaret(ctx, {p.nodeId, NodePosition::downstream()}, extend);
            return;
        }
        if (!forward && p.position.edge == BlockEdge::Downstream) {
            setCaret(ctx, {p.nodeId, NodePosition::upstream()}, extend);
            return;
        }
    }
    auto next = forward ? doc.nodeAfter(p.nodeId) : doc.nodeBefore(p.nodeId);
    if (!next) return;
    if (next->isTextNode()) {
        setCaret(ctx, {next->id(), forward ? next->beginningPosition() : next->endPosition()}, extend);
    } else {
        // Arriving at a block lands on its near edge, so one more step crosses it.
        setCaret(ctx, {next->id(), forward ? NodePosition::upstream() : NodePosition::downstream()}, extend);
    }
}

void moveCaretVertically(KeyContext& ctx, bool up, bool extend) {
    const auto& sel = ctx.composer().selection();
    if (!sel) return;
    std::optional<DocumentPosition> target;
    if (ctx.layout) target = up ? ctx.layout->positionAbove(sel->extent) : ctx.layout->positionBelow(sel->extent);
    if (!target) {
        auto& doc = ctx.document();
        auto next = up ? doc.nodeBefore(sel->extent.nodeId) : doc.nodeAfter(sel->extent.nodeId);
        if (!next) {
            auto self = doc.nodeById(sel->extent.nodeId);
            if (!self) return;
            target = DocumentPosition{self->id(), up ? self->beginningPosition() : self->endPosition()};
        } else if (auto t = asText(next); t && sel->extent.position.isText()) {
            target = DocumentPosition::text(t->id(), std::min(sel->extent.position.offset, t->text().length()));
        } else {
            target = DocumentPosition{next->id(), up ? next->endPosition() : next->beginningPosition()};
        }
    }
    setCaret(ctx, *target, extend);
}

void moveCaretToLineEdge(KeyContext& ctx, bool toEnd, bool extend) {
    const auto& sel = ctx.composer().selection();
    if (!sel) return;
    std::optional<DocumentPosition> target;
    if (ctx.layout) target = toEnd ? ctx.layout->lineEnd(sel->extent) : ctx.layout->lineStart(sel->extent);
    if (!target) {
        auto node = ctx.document().nodeById(sel->extent.nodeId);
        if (!node) return;
        target = DocumentPosition{node->id(), toEnd ? node->endPosition() : node->beginningPosition()};
    }
    setCaret(ctx, *target, extend);
}

void moveCaretToDocumentEdge(KeyContext& ctx, bool toEnd, bool extend) {
    auto node = toEnd ? ctx.document().lastNode() : ctx.document().firstNode();
    if (!node) return;
    setCaret(ctx, DocumentPosition{node->id(), toEnd ? node->endPosition() : node->beginningPosition()}, extend);
}

void deleteBackward(KeyContext& ctx, bool byWord) {
    const auto& sel = ctx.composer().selection();
    if (!sel) return;
    if (!sel->isCollapsed()) {
        deleteSelection(ctx);
        return;
    }
    auto& doc = ctx.document();
    const DocumentPosition p = sel->extent;
    auto node = doc.nodeById(p.nodeId);
    if (!node) return;
    if (!p.position.isText()) {
        if (p.position.edge == BlockEdge::Downstream) {
            ctx.editor.execute(RequestBatch{request<DeleteNodeRequest>(node->id())});
        } else {
            moveCaretHorizontally(ctx, false, false, false);
        }
        return;
    }
    auto t = asText(node);
    const int o = p.position.offset;
    if (t && o > 0) {
        const QString& s = t->text().text();
        const int from = byWord ? previousWordBoundary(s, o) : previousGraphemeBoundary(s, o);
        ctx.editor.execute(RequestBatch{request<DeleteContentRequest>(
            DocumentRange{DocumentPosition::text(p.nodeId, from), DocumentPosition::text(p.nodeId, o)})});
        return;
    }
    auto prev = doc.nodeBefore(p.nodeId);
    if (!prev) return;
    if (prev->isTextNode()) {
        ctx.editor.execute(RequestBatch{request<MergeWithPreviousRequest>(p.nodeId)});
    } else {
        // A block before the caret is selected first; the next Backspace deletes it.
        ctx.editor.execute(RequestBatch{request<ChangeSelectionRequest>(
            DocumentSelection{{prev->id(), NodePosition::upstream()}, {prev->id(), NodePosition::downstream()}},
            reason::kUserInteraction)});
    }
}

void deleteForward(KeyContext& ctx, bool byWord) {
    const auto& sel = ctx.composer().selection();
    if (!sel) return;
    if (!sel->isCollapsed()) {
        deleteSelection(ctx);
        return;
    }
    auto& doc = ctx.document();
    const DocumentPosition p = sel->extent;
    auto node = doc.nodeById(p.nodeId);
    if (!node) return;
    if (!p.position.isText()) {
        if (p.position.edge == BlockEdge::Upstream) {
            ctx.editor.execute(RequestBatch{request<DeleteNodeRequest>(node->id())});
        } else {
            moveCaretHorizontally(ctx, true, false, false);
        }
        return;
    }
    auto t = asText(node);
    const int o = p.position.offset;
    if (t && o < t->text().length()) {
        const QString& s = t->text().text();
        const int to = byWord ? nextWordBoundary(s, o) : nextGraphemeBoundary(s, o);
        ctx.editor.execute(RequestBatch{request<DeleteContentRequest>(
            DocumentRange{DocumentPosition::text(p.nodeId, o), DocumentPosition::text(p.nodeId, to)})});
        return;
    }
    auto next = doc.nodeAfter(p.nodeId);
    if (!next) return;
    if (next->isTextNode()) {
        ctx.editor.execute(RequestBatch{request<MergeWithPreviousRequest>(next->id()),
                                        request<ChangeSelectionRequest>(DocumentSelection::collapsed(p),
                                                                        reason::kUserInteraction)});
    } else {
        ctx.editor.execute(RequestBatch{request<ChangeSelectionRequest>(
            DocumentSelection{{next->id(), NodePosition::upstream()}, {next->id(), NodePosition::downstream()}},
            reason::kUserInteraction)});
    }
}

// An empty list item or task one level out: a paragraph from the top level.
static NodePtr leftListItem(const DocumentNode& node) {
    const auto* text = dynamic_cast<const TextNode*>(&node);
    if (!text || !QString(text->text().text()).remove(QChar(0x200B)).isEmpty()) return nullptr;
    if (const auto* t = dynamic_cast<const TaskNode*>(&node)) {
        if (t->indent() == 0) return std::make_shared<ParagraphNode>(t->id(), AttributedText());
        return std::make_shared<TaskNode>(t->id(), AttributedText(), false, t->indent() - 1, t->metadata());
    }
    if (const auto* l = dynamic_cast<const ListItemNode*>(&node)) {
        if (l->indent() == 0) return std::make_shared<ParagraphNode>(l->id(), AttributedText());
        return std::make_shared<ListItemNode>(l->id(), l->type(), AttributedText(), l->indent() - 1, l->metadata());
    }
    return nullptr;
}

void insertNewline(KeyContext& ctx) {
    const auto& sel = ctx.composer().selection();
    if (!sel) return;
    if (!sel->isCollapsed()) deleteSelection(ctx);
    const auto caret = ctx.composer().selection();
    if (!caret) return;
    const DocumentPosition p = caret->extent;
    auto node = ctx.document().nodeById(p.nodeId);
    if (!node) return;
    ctx.ime.finishComposing();
    // Enter on an empty list item or task leaves the list, one level at a
    // time, as Backspace at its start does; splitting it would only add
    // another empty item.
    if (NodePtr left = leftListItem(*node)) {
        ctx.editor.execute(RequestBatch{request<ReplaceNodeRequest>(node->id(), left),
                                        request<ChangeSelectionRequest>(DocumentSelection::collapsed(
                                                                            DocumentPosition::text(node->id(), 0)),
                                                                        reason::kUserInteraction)});
        return;
    }
    if (node->isTextNode() && p.position.isText()) {
        ctx.editor.execute(RequestBatch{request<SplitTextNodeRequest>(p.nodeId, p.position.offset)});
        return;
    }
    auto para = std::make_shared<ParagraphNode>(newNodeId(), AttributedText());
    const bool after = p.position.edge == BlockEdge::Downstream;
    RequestBatch batch;
    if (after) {
        batch << request<InsertNodeAfterRequest>(node->id(), para);
    } else {
        batch << request<InsertNodeBeforeRequest>(node->id(), para);
    }
    batch << request<ChangeSelectionRequest>(
        DocumentSelection::collapsed(after ? DocumentPosition::text(para->id(), 0) : p), reason::kUserInteraction);
    ctx.editor.execute(batch);
}

}  // namespace edit

bool applyTextInputKey(KeyContext& ctx, const KeyEventInfo& ev) {
    if (!ev.isDownOrRepeat()) return false;
    const auto mods = ev.modifiers & ~Qt::KeypadModifier;
    const bool shift = mods & Qt::ShiftModifier;
    const bool word = mods & kWordModifier;
    switch (ev.key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
        edit::moveCaretHorizontally(ctx, ev.key == Qt::Key_Right, shift, word);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        edit::moveCaretVertically(ctx, ev.key == Qt::Key_Up, shift);
        return true;
    case Qt::Key_Home:
    case Qt::Key_End:
        // Control with Home or End goes to the start or end of the document.
        if (word) {
            edit::moveCaretToDocumentEdge(ctx, ev.key == Qt::Key_End, shift);
        } else {
            edit::moveCaretToLineEdge(ctx, ev.key == Qt::Key_End, shift);
        }
        return true;
    case Qt::Key_Backspace:
        if (ctx.ime.isComposing()) return false;
        edit::deleteBackward(ctx, word);
        return true;
    case Qt::Key_Delete:
        if (ctx.ime.isComposing()) return false;
        edit::deleteForward(ctx, word);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (mods & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier)) return false;
        if (shift) {
            ctx.ime.insertText(QStringLiteral("\n"));
        } else {
            edit::insertNewline(ctx);
        }
        return true;
    default:
        break;
    }
    if (mods & (Qt::ControlModifier | Qt::MetaModifier)) return false;
    if (ev.text.isEmpty()) return false;
    for (const QChar c : ev.text) {
        if (c.category() == QChar::Other_Control) return false;
    }
    ctx.ime.insertText(ev.text);
    return true;
}

QMetaObject::Connection installTypingStylesFollowCaret(Editor& editor, std::function<bool(const Attribution&)> keep) {
    if (!keep) {
        keep = [](const Attribution& a) {
            const QString id = a.id();
            return id != QLatin1String("link") && id != QLatin1String("wiki_link") &&
                   id != QLatin1String("wiki_syntax");
        };
    }
    auto* composer = &editor.composer();
    auto* doc = &editor.document();
    return QObject::connect(composer, &DocumentComposer::selectionChanged, composer,
                            [composer, doc, keep](const QString& why) {
                                if (why != reason::kUserInteraction) return;
                                const auto& sel = composer->selection();
                                if (!sel || !sel->isCollapsed() || !sel->extent.position.isText()) return;
                                auto t = asText(doc->nodeById(sel->extent.nodeId));
                                if (!t) return;
                                const int o = sel->extent.position.offset;
                                AttributionList styles;
                                if (o > 0) {
                                    for (const auto& a : t->text().attributionsAt(o - 1)) {
                                        if (keep(*a)) styles.append(a);
                                    }
                                }
                                composer->setTypingStyles(styles);
                            });
}

}  // namespace docedit
