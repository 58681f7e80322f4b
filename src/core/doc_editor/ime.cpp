#include "core/doc_editor/ime.h"

#include <QtCore/QtGlobal>

#include "core/doc_editor/edit_requests.h"

#include <algorithm>

namespace docedit {

TextEditingDelta TextEditingDelta::insertion(QString oldText, int offset, QString text, TextSelectionValue sel,
                                             TextRange composing) {
    TextEditingDelta d;
    d.kind = Kind::Insertion;
    d.oldText = std::move(oldText);
    d.offset = offset;
    d.text = std::move(text);
    d.selection = sel;
    d.composing = composing;
    return d;
}

TextEditingDelta TextEditingDelta::deletion(QString oldText, TextRange range, TextSelectionValue sel,
                                            TextRange composing) {
    TextEditingDelta d;
    d.kind = Kind::Deletion;
    d.oldText = std::move(oldText);
    d.range = range;
    d.selection = sel;
    d.composing = composing;
    return d;
}

TextEditingDelta TextEditingDelta::replacement(QString oldText, TextRange range, QString text,
                                               TextSelectionValue sel, TextRange composing) {
    TextEditingDelta d;
    d.kind = Kind::Replacement;
    d.oldText = std::move(oldText);
    d.range = range;
    d.text = std::move(text);
    d.selection = sel;
    d.composing = composing;
    return d;
}

TextEditingDelta TextEditingDelta::nonText(QString oldText, TextSelectionValue sel, TextRange composing) {
    TextEditingDelta d;
    d.kind = Kind::NonText;
    d.oldText = std::move(oldText);
    d.selection = sel;
    d.composing = composing;
    return d;
}

std::optional<QString> TextEditingDelta::preview() const {
    const int n = int(oldText.size());
    switch (kind) {
    case Kind::Insertion:
        if (offset < 0 || offset > n) return std::nullopt;
        return oldText.left(offset) + text + oldText.mid(offset);
    case Kind::Deletion:
        if (range.start < 0 || range.start > range.end || range.end > n) return std::nullopt;
        return oldText.left(range.start) + oldText.mid(range.end);
    case Kind::Replacement:
        if (range.start < 0 || range.start > range.end || range.end > n) return std::nullopt;
        return oldText.left(range.start) + text + oldText.mid(range.end);
    case Kind::NonText:
        return oldText;
    }
    return std::nullopt;
}

ImeInputClient::ImeInputClient(Editor* editor, QObject* parent) : QObject(parent), editor_(editor) {
    connect(&editor->composer(), &DocumentComposer::selectionChanged, this, &ImeInputClient::editingValueChanged);
    connect(&editor->composer(), &DocumentComposer::composingRegionChanged, this,
            &ImeInputClient::editingValueChanged);
}

QString ImeInputClient::caretNodeId() const {
    const auto& sel = editor_->composer().selection();
    if (!sel || sel->base.nodeId != sel->extent.nodeId) return {};
    if (!sel->base.position.isText() || !sel->extent.position.isText()) return {};
    return asText(editor_->document().nodeById(sel->extent.nodeId)) ? sel->extent.nodeId : QString();
}

std::optional<EditingValue> ImeInputClient::currentEditingValue() const {
    const QString id = caretNodeId();
    if (id.isEmpty()) return std::nullopt;
    auto t = asText(editor_->document().nodeById(id));
    const auto& sel = *editor_->composer().selection();
    EditingValue v;
    v.text = t->text().text();
    v.selection = {sel.base.position.offset, sel.extent.position.offset, sel.extent.position.affinity, false};
    if (const auto& reg = editor_->composer().composingRegion()) {
        if (reg->start.nodeId == id && reg->end.nodeId == id && reg->start.position.isText() &&
            reg->end.position.isText()) {
            v.composing = {reg->start.position.offset, reg->end.position.offset};
        }
    }
    return v;
}

bool ImeInputClient::isComposing() const {
    auto v = currentEditingValue();
    return v && v->composing.isValid() && !v->composing.isCollapsed();
}

void ImeInputClient::updateEditingValueWithDeltas(const QList<TextEditingDelta>& deltas) {
    const QString id = caretNodeId();
    if (id.isEmpty()) return;
    const QList<TextEditingDelta> batch = interceptor_ ? interceptor_(deltas) : deltas;
    for (const auto& d : batch) applyDelta(d, id);
}

void ImeInputClient::applyDelta(const TextEditingDelta& delta, const QString& nodeId) {
    auto t = asText(editor_->document().nodeById(nodeId));
    if (!t) return;
    const auto after = delta.preview();
    if (!after) {
        // Offsets that do not fit the text are dropped, not guessed at; the
        // warning lets the shell have the open editors save at once.
        qWarning("Couldn't map an IME position to a document position");
        return;
    }
    const AttributionList styles = editor_->composer().typingStyles();
    RequestBatch batch;
    auto pos = [&](int o) { return DocumentPosition::text(nodeId, o); };
    switch (delta.kind) {
    case TextEditingDelta::Kind::Insertion:
        batch << request<InsertTextRequest>(pos(delta.offset), delta.text, styles);
        break;
    case TextEditingDelta::Kind::Deletion:
        batch << request<DeleteContentRequest>(DocumentRange{pos(delta.range.start), pos(delta.range.end)});
        break;
    case TextEditingDelta::Kind::Replacement:
        if (!delta.range.isCollapsed())
            batch << request<DeleteContentRequest>(DocumentRange{pos(delta.range.start), pos(delta.range.end)});
        batch << request<InsertTextRequest>(pos(delta.range.start), delta.text, styles);
        break;
    case TextEditingDelta::Kind::NonText:
        break;
    }
    const int n = int(after->size());
    if (delta.selection.isValid()) {
        const int b = std::clamp(delta.selection.base, 0, n);
        const int e = std::clamp(delta.selection.extent, 0, n);
        batch << request<ChangeSelectionRequest>(
            DocumentSelection{pos(b), DocumentPosition::text(nodeId, e, delta.selection.affinity)},
            reason::kUserInteraction);
    }
    std::optional<DocumentRange> region;
    if (delta.composing.isValid() && !delta.composing.isCollapsed()) {
        region = DocumentRange{pos(std::clamp(delta.composing.start, 0, n)), pos(std::clamp(delta.composing.end, 0, n))};
    }
    batch << request<ChangeComposingRegionRequest>(region);
    editor_->execute(batch);
}

void ImeInputClient::insertText(const QString& text) {
    applyInputMethodUpdate(text, 0, 0, QString(), 0);
}

void ImeInputClient::applyInputMethodUpdate(const QString& commit, int replaceStart, int replaceLength,
                                            const QString& preedit, int preeditCursor) {
    auto& composer = editor_->composer();
    // A selection across nodes is cleared first so the rest works in one node.
    if (const auto& sel = composer.selection(); sel && !sel->isCollapsed() && caretNodeId().isEmpty()) {
        const DocumentRange r = normalize(editor_->document(), *sel);
        editor_->execute(RequestBatch{request<DeleteContentRequest>(r)});
    }
    auto value = currentEditingValue();
    if (!value) return;
    const int n = int(value->text.size());
    int from = value->selection.start();
    int to = value->selection.end();
    if (value->composing.isValid()) {
        from = std::min(value->composing.start, value->composing.end);
        to = std::max(value->composing.start, value->composing.end);
    } else if (replaceLength > 0 || replaceStart != 0) {
        const int caret = value->selection.extent;
        from = std::clamp(caret + replaceStart, 0, n);
        to = std::clamp(from + replaceLength, from, n);
    }
    from = std::clamp(from, 0, n);
    to = std::clamp(to, from, n);
    const QString inserted = commit + preedit;
    const int caretAfter = from + int(commit.size()) + std::clamp(preeditCursor, 0, int(preedit.size()));
    TextRange composing;
    if (!preedit.isEmpty()) composing = {from + int(commit.size()), from + int(inserted.size())};
    const auto sel = TextSelectionValue::collapsed(preedit.isEmpty() ? from + int(commit.size()) : caretAfter);
    TextEditingDelta delta;
    if (from == to && inserted.isEmpty()) {
        delta = TextEditingDelta::nonText(value->text, sel, composing);
    } else if (from == to) {
        delta = TextEditingDelta::insertion(value->text, from, inserted, sel, composing);
    } else if (inserted.isEmpty()) {
        delta = TextEditingDelta::deletion(value->text, {from, to}, sel, composing);
    } else {
        delta = TextEditingDelta::replacement(value->text, {from, to}, inserted, sel, composing);
    }
    updateEditingValueWithDeltas({delta});
}

void ImeInputClient::finishComposing() {
    if (editor_->composer().composingRegion())
        editor_->execute(RequestBatch{request<ChangeComposingRegionRequest>(std::nullopt)});
}

}  // namespace docedit
