#include "widgets/editor_pane/editor_pane_outline.h"

#include "core/doc_codec/block_index.h"
#include "widgets/editor_pane/editor_pane_context.h"
#include "widgets/rich_doc_editor/rich_doc_editor_params.h"
#include "widgets/rich_doc_editor/wys_controller.h"

#include <QtCore/QVariantMap>

#include <algorithm>

EditorPaneOutline::EditorPaneOutline(EditorPaneContext& pane) : EditorPanePart(pane, QStringLiteral("outline")) {
    connect(pane.controller(), &WysController::caretBlockChanged, this, &EditorPaneOutline::onCaretMoved);
}

DerivedOutline EditorPaneOutline::deriveOutlineFromDraftMap(const Json& draftMap) {
    DerivedOutline out;
    try {
        if (!draftMap.is_object() || draftMap.value("payload_kind", std::string()) != "blocks_v1_sub") return out;
        const auto doc = draftMap.find("doc");
        if (doc == draftMap.end() || !doc->is_object()) return out;
        const auto root = doc->find("root");
        const auto blocks = doc->find("blocks");
        if (root == doc->end() || !root->is_array() || blocks == doc->end() || !blocks->is_object()) return out;
        const doc_codec::BlockIndex byId(*blocks);
        int position = 0;
        for (const Json& id : *root) {
            if (!id.is_string()) continue;
            if (!out.headings.isEmpty()) out.headingAtBlock.insert(json::toQ(id.get<std::string>()), out.headings.last().offset);
            const Json* b = byId.ofEntry(id);
            if (!b || !b->is_object()) continue;
            const auto type = b->find("type");
            const auto content = b->find("content");
            if (type == b->end() || !type->is_string() || content == b->end() || !content->is_object()) continue;
            // Only headings and tasks are read further: most blocks are neither.
            if (*type != "heading" && *type != "todo_item") continue;
            const auto textIt = content->find("text");
            const QString text =
                textIt != content->end() && textIt->is_string() ? json::toQ(textIt->get<std::string>()).trimmed() : QString();
            static const Json kNoAttrs = Json::object();
            const auto attrsIt = b->find("attrs");
            const Json& attrs = attrsIt != b->end() && attrsIt->is_object() ? *attrsIt : kNoAttrs;
            if (*type == "heading" && !text.isEmpty()) {
                const auto lv = attrs.find("level");
                const int level = lv != attrs.end() && lv->is_number_integer() ? std::clamp(lv->get<int>(), 1, 6) : 1;
                out.headings.append(OutlineItem{level, text, position});
                out.headingAtBlock.insert(json::toQ(id.get<std::string>()), position);
                position += level + 1 + int(text.size()) + 1;
            } else if (*type == "todo_item" && !text.isEmpty()) {
                const auto checked = attrs.find("checked");
                const auto indent = attrs.find("indent");
                out.tasks.append(OutlineTaskItem{text, checked != attrs.end() && checked->is_boolean() && checked->get<bool>(),
                                                 indent != attrs.end() && indent->is_number_integer() ? indent->get<int>() : 0});
            }
        }
    } catch (...) {
        return DerivedOutline{};
    }
    return out;
}

void EditorPaneOutline::jumpToOutlineItem(int index) {
    if (index < 0) return;
    if (!pane().isWysiwyg()) {
        if (index < outlineItems_.size()) pane().placeSourceCaret(outlineItems_[index].offset);
        return;
    }
    const std::optional<Json> draft = pane().controller()->getCurrentDraftJson();
    if (!draft || !draft->contains("doc") || !(*draft)["doc"].is_object()) return;
    const Json& doc = (*draft)["doc"];
    if (!doc.contains("root") || !doc["root"].is_array() || !doc.contains("blocks") || !doc["blocks"].is_object()) return;
    const doc_codec::BlockIndex byId(doc["blocks"]);
    int seen = 0;
    for (const Json& id : doc["root"]) {
        if (!id.is_string()) continue;
        const Json* b = byId.ofEntry(id);
        if (!b || !b->is_object() || b->value("type", std::string()) != "heading") continue;
        const auto content = b->find("content");
        if (content == b->end() || !content->is_object()) continue;
        const auto text = content->find("text");
        if (text == content->end() || !text->is_string() || json::toQ(text->get<std::string>()).trimmed().isEmpty()) continue;
        if (seen++ == index) {
            pane().scrollToBlockById(json::toQ(id.get<std::string>()));
            return;
        }
    }
}

void EditorPaneOutline::applyOutline(const Json& draftMap) {
    DerivedOutline derived = deriveOutlineFromDraftMap(draftMap);
    if (!pane().isMounted()) return;
    headingAtBlock_ = std::move(derived.headingAtBlock);
    if (derived.headings == outlineItems_ && derived.tasks == outlineTasks_) return;
    outlineItems_ = std::move(derived.headings);
    outlineTasks_ = std::move(derived.tasks);
    Q_EMIT outlineChanged();
}


void EditorPaneOutline::showOutline(const DerivedOutline& outline) {
    outlineItems_ = outline.headings;
    outlineTasks_ = outline.tasks;
    headingAtBlock_ = outline.headingAtBlock;
    Q_EMIT outlineChanged();
}

void EditorPaneOutline::showOutline(QList<OutlineItem> headings, QList<OutlineTaskItem> tasks) {
    if (headings == outlineItems_ && tasks == outlineTasks_) return;
    outlineItems_ = std::move(headings);
    outlineTasks_ = std::move(tasks);
    Q_EMIT outlineChanged();
}

void EditorPaneOutline::jumpToHeadingAt(int offset) {
    for (int i = 0; i < outlineItems_.size(); ++i) {
        if (outlineItems_.at(i).offset != offset) continue;
        jumpToOutlineItem(i);
        return;
    }
}

void EditorPaneOutline::jumpToTask(const QString& text) {
    if (text.isEmpty() || !pane().isWysiwyg() || !pane().controller()) return;
    pane().controller()->scrollToTaskByText(text);
}

QVariantList EditorPaneOutline::outlineForView() const {
    QVariantList out;
    for (int i = 0; i < outlineItems_.size(); ++i) {
        const OutlineItem& h = outlineItems_[i];
        out << QVariantMap{{QStringLiteral("level"), h.level},
                           {QStringLiteral("text"), h.text},
                           {QStringLiteral("position"), h.offset},
                           {QStringLiteral("index"), i}};
    }
    return out;
}

QVariantList EditorPaneOutline::outlineTasksForView() const {
    QVariantList out;
    for (const OutlineTaskItem& t : outlineTasks_) {
        out << QVariantMap{{QStringLiteral("text"), t.text},
                           {QStringLiteral("checked"), t.checked},
                           {QStringLiteral("indent"), t.indent}};
    }
    return out;
}

void EditorPaneOutline::onCaretMoved() {
    int offset = -1;
    if (const auto sel = pane().controller()->lastKnownSelection()) offset = headingAtBlock_.value(sel->extent.nodeId, -1);
    if (offset == caretOutlineOffset_) return;
    caretOutlineOffset_ = offset;
    Q_EMIT caretOffsetChanged();
}

void EditorPaneOutline::setWordCount(int words) {
    if (words == wordCount_) return;
    wordCount_ = words;
    Q_EMIT wordCountChanged();
}

void EditorPaneOutline::forgetNote() {
    outlineItems_.clear();
    outlineTasks_.clear();
    headingAtBlock_.clear();
    caretOutlineOffset_ = -1;
}

void EditorPaneOutline::buildingEditor(RichDocEditorParams& p) {
    // A note switch gives the editor a new controller: follow its caret too.
    connect(pane().controller(), &WysController::caretBlockChanged, this, &EditorPaneOutline::onCaretMoved,
            Qt::UniqueConnection);
    std::weak_ptr<bool> alive = pane().aliveToken();
    p.onFooterWordCountChanged = [this, alive](int words) {
        if (!alive.expired() && pane().isMounted()) setWordCount(words);
    };
}
