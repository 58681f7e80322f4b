// Formulas in the rich editor: inserting them at the caret, the math editor
// on a click, writing edited LaTeX back and switching a formula between
// inline and block. The document and its editor come and go together, so a
// document present means the edits run.
#include "widgets/rich_doc_editor/rich_doc_editor_math.h"

#include "core/blocks/virtual_nodes.h"
#include "core/doc_codec/codec_chars.h"
#include "core/doc_editor/composer.h"
#include "core/doc_editor/document.h"
#include "core/doc_editor/edit_requests.h"
#include "widgets/rich_doc_editor/editor_context.h"
#include "widgets/rich_doc_editor/rich_doc_editor_caret.h"

#include <QtCore/QPointer>

#include <algorithm>

namespace detail_rich_doc_editor_math {

using docedit::AttributedText;
using docedit::DocumentPosition;
using docedit::DocumentSelection;
using docedit::NodePtr;

constexpr char16_t kMarker = doc_codec::kSentinelMath;
constexpr qint64 kSecondClickMs = 400;
constexpr qint64 kAfterDialogMs = 600;
constexpr qint64 kAfterKeyMs = 200;
constexpr std::chrono::milliseconds kOpenDelay{100};

const QString kMathBlock = QStringLiteral("math_block");

// Inline formulas live on one line.
QString oneLine(QString latex) {
    latex.remove(QLatin1Char('\r'));
    latex.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return latex;
}

// Trimmed, without one pair of "$$", "$" or "\(" "\)"; blank becomes one space.
QString inlineLatexOf(const QString& latex) {
    QString l = latex.trimmed();
    if (l.isEmpty()) return QStringLiteral(" ");
    if (l.size() >= 4 && l.startsWith(QLatin1String("$$")) && l.endsWith(QLatin1String("$$"))) {
        l = l.mid(2, l.size() - 4);
    } else if (l.size() >= 2 && l.startsWith(QLatin1Char('$')) && l.endsWith(QLatin1Char('$'))) {
        l = l.mid(1, l.size() - 2);
    } else if (l.size() >= 4 && l.startsWith(QLatin1String("\\(")) && l.endsWith(QLatin1String("\\)"))) {
        l = l.mid(2, l.size() - 4);
    }
    return oneLine(l);
}

NodePtr mathBlock(const QString& id, const QString& latex) {
    docedit::Metadata meta{{QStringLiteral("blockType"), QVariant::fromValue(docedit::named(kMathBlock))},
                           {QStringLiteral("qvBlockType"), kMathBlock}};
    return std::make_shared<docedit::ParagraphNode>(id, AttributedText(latex.isEmpty() ? doc_codec::kZwsp : latex),
                                                    std::move(meta));
}

NodePtr emptyParagraph(const QString& id) {
    return std::make_shared<docedit::ParagraphNode>(id, AttributedText(doc_codec::kZwsp));
}

bool isMathBlock(const NodePtr& node) {
    const auto* p = docedit::nodeAs<docedit::ParagraphNode>(node);
    return p && (p->metaIsAttribution(QStringLiteral("blockType"), kMathBlock) ||
                 p->meta(QStringLiteral("qvBlockType")) == kMathBlock);
}

bool isFlowTextNode(const NodePtr& node) {
    return docedit::nodeAs<docedit::ParagraphNode>(node) || docedit::nodeAs<docedit::ListItemNode>(node) ||
           docedit::nodeAs<docedit::TaskNode>(node);
}

// The node again with another text: a paragraph keeps its metadata, a task
// or list item only its own fields; other kinds cannot be rebuilt.
NodePtr withNewText(const NodePtr& node, const AttributedText& text) {
    if (const auto* p = docedit::nodeAs<docedit::ParagraphNode>(node))
        return std::make_shared<docedit::ParagraphNode>(p->id(), text, p->metadata());
    if (const auto* t = docedit::nodeAs<docedit::TaskNode>(node))
        return std::make_shared<docedit::TaskNode>(t->id(), text, t->isComplete(), t->indent());
    if (const auto* l = docedit::nodeAs<docedit::ListItemNode>(node))
        return std::make_shared<docedit::ListItemNode>(l->id(), l->type(), text, l->indent());
    return nullptr;
}

std::shared_ptr<const docedit::InlineMathPlaceholder> mathPlaceholderAt(const AttributedText& text, int offset) {
    return std::dynamic_pointer_cast<const docedit::InlineMathPlaceholder>(text.placeholderAt(offset));
}

const docedit::QvMathInlineAttribution* mathAttributionAt(const AttributedText& text, int offset) {
    for (const auto& s : text.spans()) {
        if (s.start <= offset && offset <= s.end) {
            if (const auto* m = dynamic_cast<const docedit::QvMathInlineAttribution*>(s.attribution.get())) return m;
        }
    }
    return nullptr;
}

// The text with the one character at `offset` swapped for `middle`; every
// other character keeps its spans and placeholders where they stand.
AttributedText spliced(const AttributedText& text, int start, int endExclusive, const AttributedText& middle) {
    AttributedText out = text.copy(0, start);
    out.append(middle);
    out.append(text.copy(endExclusive, text.length()));
    return out;
}

// The marked formula around an offset: its opening and closing U+2066,
// paired in order so text between two formulas never counts as one.
std::optional<std::pair<int, int>> markedRunAt(const QString& plain, int offset) {
    int open = -1;
    for (int i = 0; i < plain.size(); ++i) {
        if (plain.at(i) != QChar(kMarker)) continue;
        if (open < 0) {
            open = i;
            continue;
        }
        if (offset >= open && offset <= i) return std::pair{open, i};
        open = -1;
    }
    return std::nullopt;
}

DocumentSelection caretAt(const QString& id, int offset) {
    return DocumentSelection::collapsed(DocumentPosition::text(id, offset));
}

}  // namespace detail_rich_doc_editor_math


using namespace std::chrono_literals;

const QRegularExpression& EditorMath::latexFenceRe() {
    static const QRegularExpression fence(QStringLiteral(R"(^\s*\$\$\s*$)"));
    return fence;
}

EditorMath::EditorMath(EditorContext& context, EditorMathHost& host) : context_(context), host_(host) {}

EditorMath::~EditorMath() = default;

const RichDocEditorParams& EditorMath::params() const { return context_.params(); }

std::optional<docedit::DocumentSelection> EditorMath::currentSelection() const {
    const docedit::DocumentComposer* composer = context_.composer();
    return composer ? composer->selection() : std::nullopt;
}

void EditorMath::finishFormulaEdit(const QString& tag) {
    if (!host_.historyRestoring()) context_.pushHistorySnapshot(tag);
    context_.requestRebuild();
    context_.emitDraft(tag);
}

void EditorMath::placeCaretAfterFrame(const QString& nodeId, int offset) {
    context_.addPostFrameCallback([this, nodeId, offset] {
        const docedit::Document* document = context_.document();
        if (context_.mounted() && document && document->nodeById(nodeId)) {
            context_.setSelection(detail_rich_doc_editor_math::caretAt(nodeId, offset));
        }
    });
}

QCoro::Task<std::optional<EditorMath::MathEditResult>> EditorMath::showMathEditDialog(QString latex, bool isBlock) {
    if (!mathEditDialogPresenter) co_return std::nullopt;
    auto presenter = mathEditDialogPresenter;
    auto shown = presenter(std::move(latex), isBlock);
    std::optional<MathEditResult> result = co_await std::move(shown);
    co_return result;
}

// ---- Inserting -----------------------------------------------------------------

void EditorMath::insertLatexFromToolbar(const QString& latex, bool isBlock) {
    using namespace detail_rich_doc_editor_math;
    if (host_.selectionReported()) context_.hideSelectionToolbar();
    if (isBlock) {
        insertMathBlockNodeAtCaret(latex);
        host_.post(
            [this] {
                const auto sel = currentSelection();
                if (!context_.mounted() || !sel || !context_.document()) return;
                const int index = context_.document()->indexOf(sel->extent.nodeId);
                if (index < 1) return;
                const NodePtr before = context_.document()->nodeAt(index - 1);
                if (!isMathBlock(before)) return;
                QString source = docedit::asText(before)->text().text();
                source.remove(doc_codec::kZwsp);
                auto running = onBlockMathTap(source.trimmed(), before->id());
            },
            kOpenDelay);
        return;
    }
    insertMathInlineAtCaret(latex);
    host_.post(
        [this] {
            const auto sel = currentSelection();
            if (!context_.mounted() || !sel || !context_.document() || !sel->extent.position.isText()) return;
            const NodePtr node = context_.document()->nodeById(sel->extent.nodeId);
            const auto* tn = docedit::asText(node);
            if (!tn) return;
            const AttributedText& text = tn->text();
            const int o = sel->extent.position.offset;
            for (int at = o - 1; at >= o - 3 && at >= 0; --at) {
                if (at >= text.length() || text.text().at(at) != QChar(AttributedText::kPlaceholderChar)) continue;
                if (const auto ph = mathPlaceholderAt(text, at)) {
                    auto running = onInlineMathPlaceholderTap(ph);
                } else if (const auto* attr = mathAttributionAt(text, at)) {
                    auto running = onInlineMathTap(at, attr->value(), node->id());
                }
                return;
            }
        },
        kOpenDelay);
}

void EditorMath::insertMathInlineAtCaret(const QString& latex) {
    using namespace detail_rich_doc_editor_math;
    const auto sel = currentSelection();
    if (!sel || !context_.document() || sel->base.nodeId != sel->extent.nodeId) return;
    if (!sel->base.position.isText() || !sel->extent.position.isText()) return;
    const QString id = sel->extent.nodeId;
    if (!docedit::asText(context_.document()->nodeById(id))) return;
    const int lo = std::min(sel->base.position.offset, sel->extent.position.offset);
    const int hi = std::max(sel->base.position.offset, sel->extent.position.offset);
    docedit::RequestBatch batch;
    if (lo != hi) {
        batch << docedit::request<docedit::DeleteContentRequest>(
            docedit::DocumentRange{DocumentPosition::text(id, lo), DocumentPosition::text(id, hi)});
    }
    batch << docedit::request<docedit::ChangeSelectionRequest>(caretAt(id, lo));
    AttributedText formula;
    formula.insertPlaceholder(0, std::make_shared<docedit::InlineMathPlaceholder>(inlineLatexOf(latex)));
    batch << docedit::request<docedit::InsertAttributedTextRequest>(DocumentPosition::text(id, lo), formula);
    context_.execute(batch);
    finishFormulaEdit(QStringLiteral("insertMathInline"));
    host_.notifySelectionRect();
}

void EditorMath::insertMathBlockNodeAtCaret(const QString& latex) {
    const auto sel = currentSelection();
    if (!sel || !context_.document()) return;
    const int index = context_.document()->indexOf(sel->extent.nodeId);
    if (index < 0) return;
    insertBlockWithCaretParagraph(index + 1, latex, QStringLiteral("insertMathBlock"));
}

void EditorMath::insertBlockMathAtIndex(int index, const QString& latex) {
    if (!context_.document()) return;
    insertBlockWithCaretParagraph(index, latex, QStringLiteral("convertToMathBlock"));
}

void EditorMath::insertBlockWithCaretParagraph(int index, const QString& latex, const QString& tag) {
    using namespace detail_rich_doc_editor_math;
    const QString paragraphId = host_.uniqueNodeId();
    const QString blockId = host_.uniqueNodeId();
    context_.execute(docedit::RequestBatch{
        docedit::request<docedit::InsertNodeAtIndexRequest>(index, mathBlock(blockId, latex)),
        docedit::request<docedit::InsertNodeAtIndexRequest>(index + 1, emptyParagraph(paragraphId))});
    if (!host_.historyRestoring()) context_.pushHistorySnapshot(tag);
    context_.requestRebuild();
    context_.addPostFrameCallback([this, paragraphId, tag] {
        if (!context_.mounted()) return;
        docedit::Document* document = context_.document();
        if (document && document->nodeById(paragraphId)) context_.setSelection(caretAt(paragraphId, 0));
        host_.ensureFocus();
        context_.emitDraft(tag);
    });
}

// ---- Clicking a formula ------------------------------------------------------------

void EditorMath::checkInlineMathPlaceholderClick() {
    using namespace detail_rich_doc_editor_math;
    if (mathDialogOpen_ || host_.loading() || !context_.document()) return;
    const qint64 now = context_.nowMs();
    const std::optional<qint64> input = pointerTimeInHand ? pointerTimeInHand() : std::nullopt;
    const TapTime clickAt = TapTime::of(input.value_or(0), now);
    // As with the key below: a busy editor hears the dialog's closing and a
    // double click made a second later together.
    const std::optional<qint64> sinceDialog = mathDialogClosedAt_ ? clickAt.since(*mathDialogClosedAt_) : std::nullopt;
    if (sinceDialog ? *sinceDialog < kAfterDialogMs
                    : mathDialogClosedAtMs_ > 0 && now - mathDialogClosedAtMs_ < kAfterDialogMs)
        return;
    // A busy editor hears a key and a click made a second apart together.
    const std::optional<qint64> sinceKey = lastKeyAt_ ? clickAt.since(*lastKeyAt_) : std::nullopt;
    if (sinceKey ? *sinceKey < kAfterKeyMs : host_.lastUserInputAt() && now - *host_.lastUserInputAt() < kAfterKeyMs) return;
    const auto sel = currentSelection();
    if (!sel) return;
    const std::optional<qint64> sinceFirst = mathClickAt_ ? clickAt.since(*mathClickAt_) : std::nullopt;
    if (mathClickNodeId_ && mathClickOffset_ && sinceFirst && *sinceFirst < kSecondClickMs &&
        (sel->base.nodeId == *mathClickNodeId_ || sel->extent.nodeId == *mathClickNodeId_)) {
        const auto* tn = docedit::asText(context_.document()->nodeById(*mathClickNodeId_));
        if (const auto ph = tn ? mathPlaceholderAt(tn->text(), *mathClickOffset_) : nullptr) {
            mathClickAt_.reset();
            mathClickNodeId_.reset();
            mathClickOffset_.reset();
            auto running = onInlineMathPlaceholderTap(ph);
            return;
        }
    }
    const auto* tn = docedit::asText(context_.document()->nodeById(sel->extent.nodeId));
    if (sel->isCollapsed() && sel->extent.position.isText() && tn) {
        const int o = sel->extent.position.offset;
        for (int at : {o, o - 1}) {
            if (at >= 0 && mathPlaceholderAt(tn->text(), at)) {
                mathClickNodeId_ = sel->extent.nodeId;
                mathClickOffset_ = at;
                mathClickAt_ = clickAt;
                return;
            }
        }
    }
    mathClickAt_.reset();
    mathClickNodeId_.reset();
    mathClickOffset_.reset();
}

void EditorMath::dialogClosed() {
    mathDialogClosedAtMs_ = context_.nowMs();
    // Kept only by input time: a close without one goes by the clock alone.
    const qint64 inputMs = std::exchange(closingInputMs_, 0);
    mathDialogClosedAt_ = inputMs > 0 ? std::optional(TapTime{inputMs, true}) : std::nullopt;
}

void EditorMath::keyPressed(qint64 inputMs) { lastKeyAt_ = TapTime::of(inputMs, context_.nowMs()); }

QCoro::Task<> EditorMath::onInlineMathPlaceholderTap(
    std::shared_ptr<const docedit::InlineMathPlaceholder> placeholder) {
    using namespace detail_rich_doc_editor_math;
    if (mathDialogOpen_ || !placeholder) co_return;
    mathDialogOpen_ = true;
    std::optional<std::pair<QString, int>> found;
    // The very placeholder first; a copy of the text may hold an equal one instead.
    for (int pass = 0; pass < 2 && !found && context_.document(); ++pass) {
        for (const NodePtr& node : context_.document()->nodes()) {
            const auto* tn = docedit::asText(node);
            if (!tn) continue;
            const auto& map = tn->text().placeholders();
            for (auto it = map.cbegin(); it != map.cend() && !found; ++it) {
                const auto math = std::dynamic_pointer_cast<const docedit::InlineMathPlaceholder>(it.value());
                if (!math) continue;
                if (pass == 0 ? math.get() == placeholder.get() : math->latex == placeholder->latex)
                    found = std::pair{node->id(), it.key()};
            }
            if (found) break;
        }
    }
    if (!found) {
        mathDialogOpen_ = false;
        dialogClosed();
        co_return;
    }
    QPointer<EditorMath> self(this);
    auto shown = showMathEditDialog(placeholder->latex, false);
    const std::optional<MathEditResult> result = co_await std::move(shown);
    if (!self) co_return;
    mathDialogOpen_ = false;
    dialogClosed();
    if (!result || !context_.mounted()) co_return;
    if (result->isBlock) {
        convertInlinePlaceholderToBlock(found->second, result->latex, found->first);
    } else {
        replaceInlineMathPlaceholderContent(found->second, oneLine(result->latex), found->first);
    }
}

QCoro::Task<> EditorMath::onInlineMathTap(int offset, QString latex, QString nodeId) {
    using namespace detail_rich_doc_editor_math;
    QPointer<EditorMath> self(this);
    auto shown = showMathEditDialog(latex, false);
    const std::optional<MathEditResult> result = co_await std::move(shown);
    if (!self || !result || !context_.mounted()) co_return;
    if (result->isBlock) {
        convertInlineMathToBlock(offset, result->latex, nodeId);
    } else {
        replaceInlineMathContent(offset, oneLine(result->latex), nodeId);
    }
}

QCoro::Task<> EditorMath::onBlockMathTap(QString latex, QString nodeId) {
    using namespace detail_rich_doc_editor_math;
    QPointer<EditorMath> self(this);
    auto shown = showMathEditDialog(latex, true);
    const std::optional<MathEditResult> result = co_await std::move(shown);
    if (!self || !result || !context_.mounted()) co_return;
    if (result->isBlock) {
        replaceBlockMathContent(result->latex, nodeId);
    } else {
        convertBlockMathToInline(oneLine(result->latex), nodeId);
    }
}

QCoro::Task<> EditorMath::openFormulaEditorFromMenu() {
    using namespace detail_rich_doc_editor_math;
    QPointer<EditorMath> self(this);
    const std::optional<docedit::DocumentSelection> remembered = currentSelection();
    auto shown = showMathEditDialog(QString(), false);
    const std::optional<MathEditResult> result = co_await std::move(shown);
    if (!self || !context_.mounted() || !result || result->latex.isEmpty()) co_return;
    const MathEditResult chosen = *result;
    auto insert = [this, chosen] {
        if (!context_.mounted()) return;
        if (chosen.isBlock) insertMathBlockNodeAtCaret(chosen.latex);
        else insertMathInlineAtCaret(oneLine(chosen.latex));
    };
    // The dialog may have taken the selection with the focus: put it back
    // and let it settle before inserting there.
    if (!currentSelection() && remembered) {
        context_.setSelection(context_.caret().clampSelectionToDoc(remembered));
        host_.post(insert, std::chrono::milliseconds(50));
        co_return;
    }
    insert();
}

// ---- Writing back ----------------------------------------------------------------

void EditorMath::replaceInlineMathPlaceholderContent(int offset, const QString& latex, const QString& nodeId) {
    using namespace detail_rich_doc_editor_math;
    if (!context_.document()) return;
    const NodePtr node = context_.document()->nodeById(nodeId);
    const auto* tn = docedit::asText(node);
    if (!tn || !mathPlaceholderAt(tn->text(), offset)) return;
    const AttributedText& old = tn->text();
    AttributedText text;
    if (latex.isEmpty()) {
        // Removing shifts the later spans and formulas with their characters.
        text = old;
        text.remove(offset, offset + 1);
    } else {
        AttributedText formula;
        formula.insertPlaceholder(0, std::make_shared<docedit::InlineMathPlaceholder>(latex));
        for (const auto& s : old.spans()) {
            if (s.start <= offset && offset <= s.end) formula.tryAddAttribution(s.attribution, 0, 0);
        }
        text = spliced(old, offset, offset + 1, formula);
    }
    const NodePtr rebuilt = withNewText(node, text);
    if (!rebuilt) return;
    context_.execute(docedit::RequestBatch{docedit::request<docedit::ReplaceNodeRequest>(nodeId, rebuilt)});
    finishFormulaEdit(QStringLiteral("editMathInlinePH"));
    const int caret = std::clamp(offset + 1, 0, text.length());
    placeCaretAfterFrame(nodeId, caret);
}

void EditorMath::convertInlinePlaceholderToBlock(int offset, const QString& latex, const QString& nodeId) {
    using namespace detail_rich_doc_editor_math;
    if (!context_.document()) return;
    const NodePtr node = context_.document()->nodeById(nodeId);
    if (!isFlowTextNode(node)) return;
    const int index = context_.document()->indexOf(nodeId);
    const int lengthBefore = docedit::asText(node)->text().length();
    replaceInlineMathPlaceholderContent(offset, QString(), nodeId);
    const auto* now = docedit::asText(context_.document()->nodeById(nodeId));
    // Only when the rewrite left the character: after a removal the next
    // character (perhaps another formula) stands at the offset.
    if (now && now->text().length() == lengthBefore && offset < now->text().length() &&
        now->text().text().at(offset) == QChar(AttributedText::kPlaceholderChar)) {
        context_.execute(docedit::RequestBatch{docedit::request<docedit::DeleteContentRequest>(docedit::DocumentRange{
            DocumentPosition::text(nodeId, offset), DocumentPosition::text(nodeId, offset + 1)})});
    }
    insertBlockMathAtIndex(index + 1, latex);
}

void EditorMath::replaceInlineMathContent(int offset, const QString& latex, const QString& nodeId) {
    using namespace detail_rich_doc_editor_math;
    if (!context_.document()) return;
    const NodePtr node = context_.document()->nodeById(nodeId);
    const auto* tn = docedit::asText(node);
    if (!tn) return;
    const AttributedText& old = tn->text();
    const QString& plain = old.text();
    if (offset >= 0 && offset < plain.size() && plain.at(offset) == QChar(AttributedText::kPlaceholderChar) &&
        mathAttributionAt(old, offset)) {
        AttributedText text = old;
        text.removeAttributionsWhere(
            [](const docedit::Attribution& a) { return dynamic_cast<const docedit::QvMathInlineAttribution*>(&a); },
            offset, offset);
        if (!latex.isEmpty()) {
            text.tryAddAttribution(std::make_shared<docedit::QvMathInlineAttribution>(latex), offset, offset);
        }
        const NodePtr rebuilt = withNewText(node, text);
        if (!rebuilt) return;
        context_.execute(docedit::RequestBatch{docedit::request<docedit::ReplaceNodeRequest>(nodeId, rebuilt)});
        finishFormulaEdit(QStringLiteral("editMathInline"));
        const int caret = std::clamp(offset + 1, 0, text.length());
        placeCaretAfterFrame(nodeId, caret);
        return;
    }
    const auto run = markedRunAt(plain, offset);
    if (!run) return;
    const auto [open, close] = *run;
    // Only the formula between the markers changes; the rest of the node
    // keeps its spans and formulas.
    AttributedText text = spliced(old, open + 1, close, AttributedText(latex));
    const int newClose = open + 1 + int(latex.size());
    text.tryAddAttribution(docedit::named(doc_codec::ids::kMathInline), open, newClose);
    text.tryAddAttribution(docedit::named(doc_codec::ids::kInlineCodeMarker), open, open);
    text.tryAddAttribution(docedit::named(doc_codec::ids::kInlineCodeMarker), newClose, newClose);
    const NodePtr rebuilt = withNewText(node, text);
    if (!rebuilt) return;
    context_.execute(docedit::RequestBatch{docedit::request<docedit::ReplaceNodeRequest>(nodeId, rebuilt)});
    finishFormulaEdit(QStringLiteral("editMathInline"));
}

void EditorMath::convertInlineMathToBlock(int offset, const QString& latex, const QString& nodeId) {
    using namespace detail_rich_doc_editor_math;
    if (!context_.document()) return;
    const NodePtr node = context_.document()->nodeById(nodeId);
    if (!isFlowTextNode(node)) return;
    const AttributedText& text = docedit::asText(node)->text();
    // Exactly the formula: its one character, or the whole marked run.
    std::optional<std::pair<int, int>> range;
    if (offset >= 0 && offset < text.length() && text.text().at(offset) == QChar(AttributedText::kPlaceholderChar) &&
        (mathAttributionAt(text, offset) || mathPlaceholderAt(text, offset))) {
        range = std::pair{offset, offset + 1};
    } else if (const auto run = markedRunAt(text.text(), offset)) {
        range = std::pair{run->first, run->second + 1};
    }
    if (!range) return;
    const int index = context_.document()->indexOf(nodeId);
    context_.execute(docedit::RequestBatch{docedit::request<docedit::DeleteContentRequest>(docedit::DocumentRange{
        DocumentPosition::text(nodeId, range->first), DocumentPosition::text(nodeId, range->second)})});
    insertBlockMathAtIndex(index + 1, latex);
}

void EditorMath::replaceBlockMathContent(const QString& latex, const QString& nodeId) {
    using namespace detail_rich_doc_editor_math;
    if (!context_.document() || !docedit::nodeAs<docedit::ParagraphNode>(context_.document()->nodeById(nodeId))) return;
    context_.execute(
        docedit::RequestBatch{docedit::request<docedit::ReplaceNodeRequest>(nodeId, mathBlock(nodeId, latex))});
    finishFormulaEdit(QStringLiteral("editMathBlock"));
    context_.addPostFrameCallback([this, nodeId] {
        if (!context_.mounted() || !context_.document()) return;
        const NodePtr next = context_.document()->nodeAfter(nodeId);
        if (next && next->isTextNode()) context_.setSelection(caretAt(next->id(), 0));
    });
}

void EditorMath::convertBlockMathToInline(const QString& latex, const QString& nodeId) {
    using namespace detail_rich_doc_editor_math;
    if (!context_.document()) return;
    const int index = context_.document()->indexOf(nodeId);
    if (index < 0) return;
    const NodePtr before = context_.document()->nodeAt(index - 1);
    const NodePtr after = context_.document()->nodeAt(index + 1);
    std::optional<DocumentSelection> target;
    if (before && docedit::asText(before) && !blocks::isVirtualNodeId(before->id())) {
        target = caretAt(before->id(), docedit::asText(before)->text().length());
    } else if (after && docedit::asText(after) && !blocks::isVirtualNodeId(after->id())) {
        target = caretAt(after->id(), 0);
    }
    if (target) {
        context_.execute(docedit::RequestBatch{docedit::request<docedit::DeleteNodeRequest>(nodeId)});
    } else {
        // No text beside the block: the formula gets a paragraph of its own
        // in the block's place rather than being lost.
        const QString id = host_.uniqueNodeId();
        context_.execute(
            docedit::RequestBatch{docedit::request<docedit::DeleteNodeRequest>(nodeId),
                                  docedit::request<docedit::InsertNodeAtIndexRequest>(index, emptyParagraph(id))});
        target = caretAt(id, 0);
    }
    context_.setSelection(target);
    insertMathInlineAtCaret(latex);
}

bool EditorMath::isCaretInsideMathSpan() const {
    using namespace detail_rich_doc_editor_math;
    const auto sel = currentSelection();
    if (!sel || !sel->isCollapsed() || !sel->extent.position.isText() || !context_.document()) return false;
    const auto* tn = docedit::asText(context_.document()->nodeById(sel->extent.nodeId));
    if (!tn) return false;
    const QString& plain = tn->text().text();
    QList<int> markers;
    for (int i = 0; i < plain.size(); ++i) {
        if (plain.at(i) == QChar(kMarker)) markers << i;
    }
    const int o = sel->extent.position.offset;
    for (int i = 0; i + 1 < markers.size(); i += 2) {
        if (o >= markers.at(i) && o <= markers.at(i + 1) + 1) return true;
    }
    return false;
}
