// Find and replace over the open note: text nodes, table cells and the
// title and body of collapsible blocks, in document order. Replacing edits
// the attributed text in place, so styles and inline formulas around and
// inside the node survive, and nothing is read as Markdown.
#include "widgets/rich_doc_editor/rich_doc_editor_find.h"

#include "core/blocks/collapsible_block_node.h"
#include "core/doc_codec/codec_chars.h"
#include "core/doc_codec/meta_values.h"
#include "core/doc_editor/edit_requests.h"
#include "core/editor/text_find.h"
#include "core/table/qv_table_node.h"
#include "core/editor/editor_scroll_port.h"
#include "widgets/rich_doc_editor/editor_context.h"
#include "widgets/rich_doc_editor/editor_layout_port.h"
#include "widgets/rich_doc_editor/text_replace.h"

#include <QtCore/QPointer>

#include <map>

namespace detail_rich_doc_editor_find {

QPointer<EditorFind>& activeFindEditor() {
    static QPointer<EditorFind> active;
    return active;
}

// A text node is searched without its inline placeholders; `offsets` gives
// the node offset of each searched unit, and the node length after the last.
struct SearchText {
    QString text;
    QList<int> offsets;  // empty: the node text itself
    int nodeOffset(int i) const { return offsets.isEmpty() ? i : offsets.at(i); }
};

SearchText searchTextOf(const docedit::AttributedText& t) {
    SearchText s;
    if (t.placeholders().isEmpty()) {
        s.text = t.text();
        return s;
    }
    const QString& raw = t.text();
    s.text.reserve(raw.size());
    s.offsets.reserve(raw.size() + 1);
    for (int i = 0; i < raw.size(); ++i) {
        if (t.placeholders().contains(i)) continue;
        s.text += raw.at(i);
        s.offsets.append(i);
    }
    s.offsets.append(raw.size());
    return s;
}

bool isSkippedParagraph(const docedit::DocumentNode& n) {
    return n.metaIsAttribution(QStringLiteral("blockType"), QStringLiteral("ref_block")) ||
           n.metaIsAttribution(QStringLiteral("blockType"), QStringLiteral("asset_block"));
}

bool isSearchedTextNode(const docedit::NodePtr& n) {
    if (docedit::nodeAs<docedit::ListItemNode>(n) || docedit::nodeAs<docedit::TaskNode>(n)) return true;
    return docedit::nodeAs<docedit::ParagraphNode>(n) && !isSkippedParagraph(*n);
}

docedit::DocumentSelection wholeBlock(const QString& id) {
    return {docedit::DocumentPosition{id, docedit::NodePosition::upstream()},
            docedit::DocumentPosition{id, docedit::NodePosition::downstream()}};
}

// The same node with another text: kind, id, list type, done flag, indent
// and metadata kept.
docedit::NodePtr withText(const docedit::NodePtr& node, const docedit::AttributedText& text) {
    if (auto* l = docedit::nodeAs<docedit::ListItemNode>(node)) {
        return std::make_shared<docedit::ListItemNode>(l->id(), l->type(), text, l->indent(), l->metadata());
    }
    if (auto* t = docedit::nodeAs<docedit::TaskNode>(node)) {
        return std::make_shared<docedit::TaskNode>(t->id(), text, t->isComplete(), t->indent(), t->metadata());
    }
    if (docedit::nodeAs<docedit::ParagraphNode>(node)) {
        return std::make_shared<docedit::ParagraphNode>(node->id(), text, node->metadata());
    }
    return nullptr;
}

docedit::NodePtr withCollapsibleText(const blocks::QVCollapsibleBlockNode& c, bool inTitle,
                                     const docedit::AttributedText& text) {
    return std::make_shared<blocks::QVCollapsibleBlockNode>(inTitle ? c.contentText() : text, c.id(), c.isExpanded(),
                                                            inTitle ? text : c.titleText(), c.metadata());
}

docedit::NodePtr withCellText(const table::QVTableNode& t, int row, int col, const docedit::AttributedText& text) {
    QList<table::CellRow> cells = t.cells();
    cells[row][col] = text;
    return t.copyWith(std::move(cells));
}

}  // namespace detail_rich_doc_editor_find

EditorFind::EditorFind(EditorContext& context) : ctx_(context) {}

EditorFind::~EditorFind() = default;

EditorFind* EditorFind::activeFindEditor() {
    return detail_rich_doc_editor_find::activeFindEditor().data();
}

void EditorFind::openFindPanel(bool replaceMode, std::optional<QString> presetQuery) {
    if (!ctx_.mounted()) return;
    // Matches are counted and replaced over the whole note.
    ctx_.ensureWholeNote();
    ctx_.hideSelectionToolbar();
    findPanelVisible_ = true;
    findReplaceMode_ = replaceMode;
    ensureFindOverlay();
    if (!presetQuery) {
        if (!findText_.isEmpty()) findAll(findText_);
    } else {
        findText_ = *presetQuery;
        findAll(*presetQuery);
    }
    Q_EMIT findStateChanged();
    ctx_.addPostFrameCallback([this] {
        if (ctx_.mounted() && findPanelVisible_) Q_EMIT findFieldFocusRequested();
    });
}

void EditorFind::ensureFindOverlay() {
    if (!ctx_.mounted()) return;
    auto& active = detail_rich_doc_editor_find::activeFindEditor();
    if (active && active != this && active->ctx_.mounted()) active->dismissFindPanel(true);
    active = this;
    Q_EMIT findStateChanged();
}

void EditorFind::build() {
    auto& active = detail_rich_doc_editor_find::activeFindEditor();
    if (active && active != this) {
        // One panel in the app: the editor the user works in now takes over.
        QPointer<EditorFind> other = active.data();
        ctx_.addPostFrameCallback([other] {
            if (other && other->ctx_.mounted()) other->dismissFindPanel(true);
        });
    }
    if (findPanelVisible_) {
        ctx_.addPostFrameCallback([this] {
            if (!ctx_.mounted() || !findPanelVisible_) return;
            if (detail_rich_doc_editor_find::activeFindEditor() != this) ensureFindOverlay();
            else Q_EMIT findStateChanged();
        });
    }
}

void EditorFind::dismissFindPanel(bool clearFields) {
    if (!ctx_.mounted()) return;
    findPanelVisible_ = false;
    findReplaceMode_ = false;
    findPanelOffset_ = QPointF();
    removeFindOverlay();
    clearSearchState();
    if (clearFields) {
        findText_.clear();
        replaceText_.clear();
    }
    Q_EMIT findStateChanged();
}

void EditorFind::removeFindOverlay() {
    auto& active = detail_rich_doc_editor_find::activeFindEditor();
    if (active == this) active = nullptr;
}

void EditorFind::clearSearchState() {
    findMatches_.clear();
    tableMatches_.clear();
    collapsibleMatches_.clear();
    findIndex_ = -1;
}

int EditorFind::findAll(const QString& query, bool autoSelect, bool keepIndex) {
    using namespace detail_rich_doc_editor_find;
    findLastQuery_ = query;
    findError_.reset();
    const int previous = findIndex_;
    findMatches_.clear();
    if (!keepIndex) findIndex_ = -1;
    tableMatches_.clear();
    collapsibleMatches_.clear();
    const docedit::Document* document = ctx_.document();
    if (query.isEmpty() || !document) {
        findIndex_ = -1;
        return 0;
    }
    editor_find::FindPattern pattern(query, {findCaseSensitive_, findWholeWord_, findUseRegex_});
    if (!pattern.isValid()) {
        findError_ = pattern.error();
        findIndex_ = -1;
        return 0;
    }
    for (const docedit::NodePtr& n : document->nodes()) {
        if (isSearchedTextNode(n)) {
            const SearchText s = searchTextOf(docedit::asText(n)->text());
            for (const editor_find::TextMatch& m : pattern.matchAll(s.text)) {
                const int start = s.nodeOffset(m.start);
                const int end = m.end == m.start ? start : s.nodeOffset(m.end - 1) + 1;
                findMatches_.append(
                    {docedit::DocumentPosition::text(n->id(), start), docedit::DocumentPosition::text(n->id(), end)});
            }
        } else if (const auto* t = docedit::nodeAs<table::QVTableNode>(n)) {
            const int cols = t->colCount();
            for (int r = 0; r < t->rowCount(); ++r) {
                for (int c = 0; c < cols; ++c) {
                    for (const editor_find::TextMatch& m : pattern.matchAll(t->cellAt(r, c).text())) {
                        tableMatches_.insert(int(findMatches_.size()), {r, c, m.start, m.end});
                        findMatches_.append(wholeBlock(n->id()));
                    }
                }
            }
        } else if (const auto* c = docedit::nodeAs<blocks::QVCollapsibleBlockNode>(n)) {
            for (const bool inTitle : {true, false}) {
                const QString& text = inTitle ? c->titleText().text() : c->contentText().text();
                for (const editor_find::TextMatch& m : pattern.matchAll(text)) {
                    collapsibleMatches_.insert(int(findMatches_.size()), {inTitle, m.start, m.end});
                    findMatches_.append(wholeBlock(n->id()));
                }
            }
        }
        if (!pattern.error().isEmpty()) break;
    }
    if (!pattern.error().isEmpty()) {
        // A runaway pattern: what it found before giving up is not trusted.
        findError_ = pattern.error();
        clearSearchState();
        return 0;
    }
    const int count = int(findMatches_.size());
    if (count == 0) {
        findIndex_ = -1;
        return 0;
    }
    if (!keepIndex || previous < 0) findIndex_ = 0;
    else findIndex_ = std::clamp(previous, 0, count - 1);
    if (autoSelect) selectMatch(findIndex_);
    return count;
}

void EditorFind::selectMatch(int index) {
    if (index < 0 || index >= findMatches_.size()) return;
    const docedit::DocumentSelection selection = findMatches_.at(index);
    ctx_.setSelection(selection);
    ctx_.addPostFrameCallback([this, selection] {
        EditorLayoutPort* layout = ctx_.layoutPort();
        EditorScrollPort* scroll = ctx_.scrollPort();
        if (!ctx_.mounted() || !layout || !scroll || !scroll->hasPosition()) return;
        const auto rect = layout->rectForPosition(selection.base);
        if (!rect) return;
        const double offset = scroll->offset();
        const double viewport = scroll->viewportExtent();
        if (rect->top() < offset || rect->bottom() > offset + viewport) {
            scroll->animateTo(std::clamp(rect->top() - 60.0, 0.0, std::max(0.0, scroll->maxExtent())), 250);
        }
    });
}

int EditorFind::navigateMatch(int step) {
    const int count = int(findMatches_.size());
    if (count == 0) return -1;
    findIndex_ = ((findIndex_ + step) % count + count) % count;
    selectMatch(findIndex_);
    Q_EMIT findStateChanged();
    return findIndex_;
}

void EditorFind::replaceCurrentMatch(const QString& replacement) {
    using namespace detail_rich_doc_editor_find;
    const docedit::Document* document = ctx_.document();
    if (!document || findIndex_ < 0 || findIndex_ >= findMatches_.size()) return;
    const docedit::DocumentSelection match = findMatches_.at(findIndex_);
    const docedit::NodePtr node = document->nodeById(match.base.nodeId);
    if (!node) return;
    docedit::NodePtr replaced;
    QString tag;
    if (const auto* t = docedit::nodeAs<table::QVTableNode>(node)) {
        const auto it = tableMatches_.constFind(findIndex_);
        if (it == tableMatches_.constEnd() || !t->contains(it->row, it->col)) return;
        const docedit::AttributedText& cell = t->cellAt(it->row, it->col);
        if (it->start < 0 || cell.length() < it->end) return;
        replaced = withCellText(*t, it->row, it->col, replaceKeepingAttributions(cell, it->start, it->end, replacement));
        tag = QStringLiteral("_replaceTableMatch");
    } else if (const auto* c = docedit::nodeAs<blocks::QVCollapsibleBlockNode>(node)) {
        const auto it = collapsibleMatches_.constFind(findIndex_);
        if (it == collapsibleMatches_.constEnd()) return;
        const docedit::AttributedText& text = it->inTitle ? c->titleText() : c->contentText();
        if (it->start < 0 || text.length() < it->end) return;
        replaced = withCollapsibleText(*c, it->inTitle, replaceKeepingAttributions(text, it->start, it->end, replacement));
        tag = QStringLiteral("_replaceCollapsibleMatch");
    } else if (const auto* text = docedit::asText(node)) {
        const int a = std::min(match.base.position.offset, match.extent.position.offset);
        const int b = std::max(match.base.position.offset, match.extent.position.offset);
        if (a < 0 || text->text().length() < b) return;
        replaced = withText(node, replaceKeepingAttributions(text->text(), a, b, replacement));
        tag = QStringLiteral("_replaceMatch");
    }
    if (!replaced) return;
    ctx_.pushHistorySnapshot(tag);
    ctx_.execute(docedit::RequestBatch{docedit::request<docedit::ReplaceNodeRequest>(node->id(), replaced)});
    ctx_.markEdited();
    if (!findLastQuery_.isEmpty()) {
        const int count = findAll(findLastQuery_, /*autoSelect=*/false, /*keepIndex=*/true);
        if (count > 0) {
            findIndex_ = std::clamp(findIndex_, 0, count - 1);
            selectMatch(findIndex_);
        } else {
            findIndex_ = -1;
        }
    }
    ctx_.requestRebuild();
    Q_EMIT findStateChanged();
}

void EditorFind::replaceAllMatches(const QString& query, const QString& replacement) {
    using namespace detail_rich_doc_editor_find;
    if (query.isEmpty() || !ctx_.document()) return;
    if (findAll(query) == 0) return;
    ctx_.pushHistorySnapshot(QStringLiteral("replaceAll"), true);
    // Every node's new version, built from its last match to its first so
    // earlier offsets stay valid; all of them go in as one batch.
    std::map<QString, docedit::NodePtr> current;
    QStringList order;
    auto nodeNow = [&](const QString& id) -> docedit::NodePtr {
        const auto it = current.find(id);
        if (it != current.end()) return it->second;
        if (!order.contains(id)) order << id;
        return ctx_.document()->nodeById(id);
    };
    for (int i = int(findMatches_.size()) - 1; i >= 0; --i) {
        const docedit::DocumentSelection& match = findMatches_.at(i);
        const docedit::NodePtr node = nodeNow(match.base.nodeId);
        if (!node) continue;
        docedit::NodePtr next;
        if (const auto t = tableMatches_.constFind(i); t != tableMatches_.constEnd()) {
            const auto* table = docedit::nodeAs<table::QVTableNode>(node);
            if (!table || !table->contains(t->row, t->col)) continue;
            const docedit::AttributedText& cell = table->cellAt(t->row, t->col);
            if (t->start < 0 || cell.length() < t->end) continue;
            next = withCellText(*table, t->row, t->col, replaceKeepingAttributions(cell, t->start, t->end, replacement));
        } else if (const auto c = collapsibleMatches_.constFind(i); c != collapsibleMatches_.constEnd()) {
            const auto* block = docedit::nodeAs<blocks::QVCollapsibleBlockNode>(node);
            if (!block) continue;
            const docedit::AttributedText& text = c->inTitle ? block->titleText() : block->contentText();
            if (c->start < 0 || text.length() < c->end) continue;
            next = withCollapsibleText(*block, c->inTitle, replaceKeepingAttributions(text, c->start, c->end, replacement));
        } else if (const auto* text = docedit::asText(node)) {
            const int a = std::min(match.base.position.offset, match.extent.position.offset);
            const int b = std::max(match.base.position.offset, match.extent.position.offset);
            if (a < 0 || text->text().length() < b) continue;
            next = withText(node, replaceKeepingAttributions(text->text(), a, b, replacement));
        }
        if (next) current[node->id()] = next;
    }
    docedit::RequestBatch batch;
    for (const QString& id : order) {
        const auto it = current.find(id);
        if (it != current.end()) batch << docedit::request<docedit::ReplaceNodeRequest>(id, it->second);
    }
    if (!batch.isEmpty()) ctx_.execute(batch);
    ctx_.markEdited();
    ctx_.requestRebuild();
    clearSearchState();
    Q_EMIT findStateChanged();
}

docedit::ExecutionInstruction EditorFind::findReplaceKeyboardAction(const docedit::KeyEventInfo& e) {
    using EI = docedit::ExecutionInstruction;
    if (!e.isDownOrRepeat()) return EI::NotHandled;
    if (findPanelVisible_ && e.key == Qt::Key_Escape) {
        dismissFindPanel(false);
        return EI::Handled;
    }
    if (!commandDown(e.modifiers) || (e.key != Qt::Key_F && e.key != Qt::Key_H)) return EI::NotHandled;
    // Ctrl+Shift+H is the note's version history, which the page answers.
    if (e.key == Qt::Key_H && e.modifiers.testFlag(Qt::ShiftModifier)) return EI::NotHandled;
    std::optional<QString> preset;
    const QString selected = selectedTextInOneNode();
    if (!selected.isEmpty()) preset = selected;
    openFindPanel(e.key == Qt::Key_H, preset);
    return EI::Handled;
}

docedit::ExecutionInstruction EditorFind::findNavKeyboardAction(const docedit::KeyEventInfo& e) {
    using EI = docedit::ExecutionInstruction;
    if (!e.isDownOrRepeat() || !findPanelVisible_ || e.key != Qt::Key_F3) return EI::NotHandled;
    navigateMatch(e.modifiers.testFlag(Qt::ShiftModifier) ? -1 : 1);
    ctx_.requestRebuild();
    return EI::Handled;
}

QString EditorFind::selectedTextInOneNode() const {
    const docedit::Document* document = ctx_.document();
    const docedit::DocumentComposer* composer = ctx_.composer();
    if (!document || !composer) return {};
    const auto sel = composer->selection();
    if (!sel || sel->isCollapsed() || sel->base.nodeId != sel->extent.nodeId) return {};
    const auto* text = docedit::asText(document->nodeById(sel->base.nodeId));
    if (!text) return {};
    const int a = std::clamp(std::min(sel->base.position.offset, sel->extent.position.offset), 0, text->text().length());
    const int b = std::clamp(std::max(sel->base.position.offset, sel->extent.position.offset), 0, text->text().length());
    QString s = text->text().text().mid(a, b - a);
    s.remove(QChar(doc_codec::kZeroWidthSpace));
    s.remove(QChar(doc_codec::kObjectReplacement));
    return s;
}

// ---- What the panel calls ----------------------------------------------------

void EditorFind::setFindQuery(const QString& query) {
    findText_ = query;
    findAll(query);
    Q_EMIT findStateChanged();
}

void EditorFind::setReplaceText(const QString& text) {
    replaceText_ = text;
    Q_EMIT findStateChanged();
}

void EditorFind::toggleFindReplaceMode() {
    findReplaceMode_ = !findReplaceMode_;
    Q_EMIT findStateChanged();
}

bool& EditorFind::optionFlag(FindOption option) {
    return option == FindOption::caseSensitive ? findCaseSensitive_
           : option == FindOption::wholeWord   ? findWholeWord_
                                               : findUseRegex_;
}

bool EditorFind::option(FindOption option) const {
    return option == FindOption::caseSensitive ? findCaseSensitive_
           : option == FindOption::wholeWord   ? findWholeWord_
                                               : findUseRegex_;
}

void EditorFind::setOption(FindOption option, bool on) { optionFlag(option) = on; }

void EditorFind::toggleFindOption(FindOption option) {
    bool& flag = optionFlag(option);
    flag = !flag;
    findAll(findText_);
    Q_EMIT findStateChanged();
}

void EditorFind::replaceFromPanel() {
    if (findText_.isEmpty()) return;
    replaceCurrentMatch(replaceText_);
}

void EditorFind::replaceAllFromPanel() {
    if (findText_.isEmpty()) return;
    replaceAllMatches(findText_, replaceText_);
    findAll(findText_);
    Q_EMIT findStateChanged();
}

void EditorFind::dragFindPanel(const QPointF& delta) {
    findPanelOffset_ += delta;
    Q_EMIT findStateChanged();
}
