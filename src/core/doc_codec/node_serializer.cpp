#include "core/doc_codec/node_serializer.h"

#include "core/blocks/block_side_data.h"
#include "core/blocks/collapsible_block_node.h"
#include "core/blocks/virtual_nodes.h"
#include "core/doc_codec/codec_chars.h"
#include "core/doc_codec/draft_text.h"
#include "core/doc_codec/ecma_regex.h"
#include "core/doc_codec/meta_values.h"
#include "core/table/qv_table_node.h"
#include "models/ink/ink_canvas_attrs.h"
#include "models/resource_urls.h"
#include "utils/json_fast_write.h"

namespace doc_codec {

namespace detail_node_serializer {

using docedit::AttributedText;
using docedit::DocumentNode;
using docedit::NodePtr;

inline void addMembers(BlockRecord&) {}

template <class Value, class... Rest>
void addMembers(BlockRecord& r, const char* key, Value&& value, Rest&&... rest) {
    r.add(key, std::forward<Value>(value));
    addMembers(r, std::forward<Rest>(rest)...);
}

// Members (key, value, …) in the order given; absent ones (null) are left out.
template <class... Members>
BlockRecord record(const QString& id, const char* type, Members&&... members) {
    BlockRecord r(id, type);
    addMembers(r, std::forward<Members>(members)...);
    return r;
}

Json emptyObject() { return Json::object(); }

void addReminderMembers(const QString& id, Json& attrs) {
    if (auto r = blocks::qvGetTaskReminder(id)) {
        if (r->dueDateMs) attrs["dueDateMs"] = *r->dueDateMs;
        if (r->reminderMinutesBefore) attrs["reminderMinutesBefore"] = *r->reminderMinutesBefore;
    }
}

Json alignAttrs(const DocumentNode& node) {
    auto align = metaString(node, QStringLiteral("textAlign"));
    if (!align || *align == u"left") return nullptr;
    Json a = Json::object();
    a["align"] = json::toStd(*align);
    return a;
}

bool lineAttrWithin(const AttributedText& text, const QString& id, int length) {
    if (length <= 0) return false;
    for (const auto& s : text.spans()) {
        if (s.attribution->id() == id && s.end >= 0 && s.start <= length - 1) return true;
    }
    return false;
}

BlockRecord serializeTask(const docedit::TaskNode& n) {
    Json attrs = Json::object();
    attrs["checked"] = n.isComplete();
    attrs["indent"] = n.indent();
    addReminderMembers(n.id(), attrs);
    return record(n.id(), "todo_item", "attrs", std::move(attrs), "content", rawTextContent(n.text()));
}

BlockRecord serializeListItem(const docedit::ListItemNode& n) {
    Json attrs = Json::object();
    attrs["list_type"] = n.type() == docedit::ListItemType::Ordered ? "ordered" : "unordered";
    attrs["number"] = 1;
    attrs["indent"] = n.indent();
    if (auto start = blocks::qvGetListStartNumber(n.id())) attrs["start_number"] = *start;
    return record(n.id(), "list_item", "attrs", std::move(attrs), "content", rawTextContent(n.text()));
}

BlockRecord serializeImage(const docedit::ImageNode& n) {
    std::optional<QString> resourceId = links::resourceIdFromAttachmentUrl(n.imageUrl());
    if (!resourceId) resourceId = metaString(n, QStringLiteral("resource_id"));
    Json content = Json::object();
    if (resourceId && !resourceId->isEmpty()) content["resource_id"] = json::toStd(*resourceId);
    content["url"] = json::toStd(n.imageUrl());
    content["alt"] = json::toStd(n.altText());
    Json attrs = Json::object();
    for (const char* key : {"width", "align"}) {
        const QVariant v = n.meta(QString::fromLatin1(key));
        if (v.isValid() && !v.isNull()) attrs[key] = jsonFromMetaValue(v);
    }
    return record(n.id(), "image", "content", std::move(content), "attrs", std::move(attrs));
}

BlockRecord serializeTable(const table::QVTableNode& n) {
    DraftTableContent content;
    content.rows = n.rowCount();
    content.cols = n.columnCount();
    content.cells.reserve(qsizetype(content.rows) * content.cols);
    for (int r = 0; r < content.rows; ++r) {
        for (int c = 0; c < content.cols; ++c) content.cells.append({rawTextContent(n.cellAt(r, c)), n.cellImageAt(r, c)});
    }

    const Json& meta = n.tableMetadata();
    Json attrs = Json::object();
    for (const char* key : {"columnWidths", "rowHeights", "mergedCells"}) {
        auto it = meta.find(key);
        if (it != meta.end() && !it->is_null()) attrs[key] = *it;
    }
    for (auto it = meta.begin(); it != meta.end(); ++it) {
        // The three leading keys were copied above, or left out when null.
        if (it.key() == "blockType" || it.key() == "columnWidths" || it.key() == "rowHeights" ||
            it.key() == "mergedCells") {
            continue;
        }
        attrs[it.key()] = it.value();
    }
    return record(n.id(), "table", "content", std::move(content), "attrs", attrs.empty() ? Json() : std::move(attrs));
}

BlockRecord serializeCollapsible(const blocks::QVCollapsibleBlockNode& n) {
    Json content = Json::object();
    content["title"] = draftAttributedTextToTextAndSpans(n.titleText());
    content["body"] = draftAttributedTextToTextAndSpans(n.contentText());
    Json attrs = Json::object();
    attrs["expanded"] = n.isExpanded();
    return record(n.id(), "collapsible", "content", std::move(content), "attrs", std::move(attrs));
}

bool qvBlockTypeIs(const DocumentNode& node, const char* type) {
    auto v = metaString(node, QStringLiteral("qvBlockType"));
    return v && *v == QLatin1String(type);
}

// Whether the metadata names a block kind that the later checks write; such
// a paragraph is never taken for a typed list line.
bool metadataNamesBlockKind(const DocumentNode& node) {
    if (hasBlockType(node) && !blockTypeIs(node, ids::kParagraph)) return true;
    if (metaString(node, QStringLiteral("qvBlockType"))) return true;
    auto embed = metaString(node, QStringLiteral("embedTarget"));
    return embed && !embed->isEmpty();
}

// Whether the text can open with a typed mark ("☐ ", "• ", "1) "): the
// first character past leading white space is one of them. Most lines are
// not, and the three patterns cost more than the rest of a paragraph.
bool mayOpenWithTypedMark(const QString& plain) {
    for (QChar c : plain) {
        // White space as the patterns read it, and a little more.
        if (c.isSpace() || c.unicode() == 0xFEFF) continue;
        const char16_t u = c.unicode();
        return u == 0x2610 || u == 0x2611 || u == 0x2022 || (u >= u'0' && u <= u'9');
    }
    return false;
}

std::optional<BlockRecord> typedPrefixBlock(const docedit::ParagraphNode& n, const QString& plain,
                                           const DraftTextContent& visible) {
    if (!mayOpenWithTypedMark(plain)) return std::nullopt;
    if (auto m = codecPattern(QStringLiteral("typed_todo")).match(plain); m.hasMatch()) {
        const QString ws = m.captured(1);
        Json attrs = Json::object();
        attrs["indent"] = json::toStd(ws);
        attrs["checked"] = m.captured(2) == QString(QChar(0x2611));
        return record(n.id(), "todo_item", "attrs", std::move(attrs), "content",
                      stripPrefixAndShiftSpans(int(ws.size()) + 2, visible));
    }
    if (auto m = codecPattern(QStringLiteral("typed_bullet")).match(plain); m.hasMatch()) {
        const QString ws = m.captured(1);
        Json attrs = Json::object();
        attrs["list_type"] = "unordered";
        attrs["indent"] = json::toStd(ws);
        return record(n.id(), "list_item", "attrs", std::move(attrs), "content",
                      stripPrefixAndShiftSpans(int(ws.size()) + 2, visible));
    }
    if (auto m = codecPattern(QStringLiteral("typed_ordered")).match(plain); m.hasMatch()) {
        const QString ws = m.captured(1);
        const QString digits = m.captured(2);
        bool ok = false;
        qint64 number = digits.toLongLong(&ok);
        if (!ok) number = 1;
        Json attrs = Json::object();
        attrs["list_type"] = "ordered";
        attrs["number"] = number;
        attrs["indent"] = json::toStd(ws);
        // The digits as typed: "001) x" loses all three, not one.
        const int prefix = int(ws.size() + digits.size()) + 2;
        return record(n.id(), "list_item", "attrs", std::move(attrs), "content",
                      stripPrefixAndShiftSpans(prefix, visible));
    }
    return std::nullopt;
}

DraftTextContent rawContent(const docedit::ParagraphNode& n) { return rawTextContent(n.text()); }

BlockRecord serializeParagraph(const docedit::ParagraphNode& n) {
    const AttributedText& text = n.text();
    const QString plain = plainTextWithoutPlaceholders(text);
    DraftTextContent visible = visibleTextContent(text);
    const QString& vText = visible.text;

    std::optional<int> level = detectHeadingLevelFromAttr(text);
    if (!level) {
        if (auto l = metaNumber(n, QStringLiteral("qvHeadingLevel"))) level = int(*l);
    }
    if (level) {
        Json attrs = Json::object();
        attrs["level"] = *level;
        if (auto align = metaString(n, QStringLiteral("textAlign")); align && *align != u"left") {
            attrs["align"] = json::toStd(*align);
        }
        return record(n.id(), "heading", "attrs", std::move(attrs), "content", std::move(visible));
    }

    if (!plain.isEmpty()) {
        const int len = int(plain.size());
        const bool checked = lineAttrWithin(text, QStringLiteral("todo_checked"), len);
        if (checked || lineAttrWithin(text, QStringLiteral("todo_unchecked"), len)) {
            Json attrs = Json::object();
            attrs["indent"] = "";
            attrs["checked"] = checked;
            addReminderMembers(n.id(), attrs);
            return record(n.id(), "todo_item", "attrs", std::move(attrs), "content", std::move(visible));
        }
        if (lineAttrWithin(text, QStringLiteral("list_ul"), len)) {
            Json attrs = Json::object();
            attrs["list_type"] = "unordered";
            attrs["indent"] = "";
            return record(n.id(), "list_item", "attrs", std::move(attrs), "content", std::move(visible));
        }
        if (lineAttrWithin(text, QStringLiteral("list_ol"), len)) {
            Json attrs = Json::object();
            attrs["list_type"] = "ordered";
            attrs["number"] = 1;
            attrs["indent"] = "";
            return record(n.id(), "list_item", "attrs", std::move(attrs), "content", std::move(visible));
        }
    }

    // A code block stays a code block whatever its first characters look like.
    if (blockTypeIs(n, ids::kCodeBlock) || qvBlockTypeIs(n, "code_block") ||
        (!vText.isEmpty() && lineAttrWithin(text, ids::kCodeBlock, int(vText.size())))) {
        Json content = Json::object();
        content["text"] = vText == kZwsp ? std::string() : json::toStd(vText);
        content["spans"] = Json::array();
        Json attrs = Json::object();
        if (auto lang = metaString(n, QStringLiteral("language")); lang && !codecTrimmed(*lang).isEmpty()) {
            attrs["language"] = json::toStd(codecTrimmed(*lang));
        }
        return record(n.id(), "code_block", "content", std::move(content), "attrs", std::move(attrs));
    }

    if (!metadataNamesBlockKind(n)) {
        if (auto typed = typedPrefixBlock(n, plain, visible)) return std::move(*typed);
    }

    if (blockTypeIs(n, QStringLiteral("asset_block")) || qvBlockTypeIs(n, "asset")) {
        Json attrs = Json::object();
        attrs["resource_id"] = json::toStd(metaString(n, QStringLiteral("resource_id")).value_or(QString()));
        attrs["mime"] = json::toStd(metaString(n, QStringLiteral("mime")).value_or(QString()));
        if (auto size = metaNumber(n, QStringLiteral("size_bytes"))) attrs["size_bytes"] = qint64(*size);
        return record(n.id(), "asset", "content", rawContent(n), "attrs", std::move(attrs));
    }
    if (blockTypeIs(n, QStringLiteral("math_block")) || qvBlockTypeIs(n, "math_block")) {
        return record(n.id(), "math_block", "content", rawContent(n), "attrs", emptyObject());
    }
    if (blockTypeIs(n, QStringLiteral("diagram")) || qvBlockTypeIs(n, "diagram")) {
        Json attrs = Json::object();
        attrs["language"] =
            json::toStd(metaString(n, QStringLiteral("diagramLanguage")).value_or(QStringLiteral("mermaid")));
        if (auto options = metaObject(n.meta(QStringLiteral("diagramOptions")))) attrs["options"] = *options;
        if (metaIsNumber(n.meta(QStringLiteral("diagramWidth")))) {
            attrs["displayWidth"] = jsonFromMetaValue(n.meta(QStringLiteral("diagramWidth")));
        }
        if (metaIsNumber(n.meta(QStringLiteral("diagramRenderWidth")))) {
            attrs["renderWidth"] = jsonFromMetaValue(n.meta(QStringLiteral("diagramRenderWidth")));
        }
        if (auto align = metaString(n, QStringLiteral("diagramAlign")); align && *align != u"center") {
            attrs["align"] = json::toStd(*align);
        }
        return record(n.id(), "diagram", "content", rawContent(n), "attrs", std::move(attrs));
    }
    if (blockTypeIs(n, QStringLiteral("ref_block")) || qvBlockTypeIs(n, "ref_block")) {
        Json attrs = Json::object();
        for (const char* key :
             {"ref_id", "ref_mode", "target_note_id", "target_block_id", "ref_preview", "target_title"}) {
            if (auto v = metaString(n, QString::fromLatin1(key))) attrs[key] = json::toStd(*v);
        }
        return record(n.id(), "ref_block", "content", rawContent(n), "attrs", std::move(attrs));
    }
    if (qvBlockTypeIs(n, "canvas")) {
        Json content = Json::object();
        if (auto data = metaObject(n.meta(QStringLiteral("canvasData")))) content["canvas_data"] = *data;
        return record(n.id(), "canvas", "content", std::move(content));
    }
    if (qvBlockTypeIs(n, "deck")) {
        Json content = Json::object();
        if (auto data = metaObject(n.meta(QStringLiteral("deckData")))) content["deck_data"] = *data;
        return record(n.id(), "deck", "content", std::move(content));
    }
    if (qvBlockTypeIs(n, "ink_canvas")) {
        const QVariant v = n.meta(QStringLiteral("qvInkCanvasAttrs"));
        Json attrs = Json::object();
        if (v.metaType() == QMetaType::fromType<InkCanvasAttrs>()) {
            attrs = v.value<InkCanvasAttrs>().toJson();
        } else if (auto map = metaObject(v)) {
            attrs = *map;
        }
        return record(n.id(), "ink_canvas", "content", emptyObject(), "attrs", std::move(attrs));
    }
    if (qvBlockTypeIs(n, "image_caption")) {
        Json attrs = Json::object();
        attrs["for_node_id"] = json::toStd(metaString(n, QStringLiteral("_captionFor")).value_or(QString()));
        return record(n.id(), "image_caption", "content", rawContent(n), "attrs", std::move(attrs));
    }
    const bool plainIsEmpty = plain.isEmpty() || plain == kZwsp;
    if (qvBlockTypeIs(n, "hr") || (!plainIsEmpty && text.hasAttributionIdAt(0, ids::kHrLine))) {
        return record(n.id(), "hr", "content", emptyObject(), "attrs", emptyObject());
    }
    if (blockTypeIs(n, ids::kBlockquote)) {
        return record(n.id(), "blockquote", "content", std::move(visible), "attrs", alignAttrs(n));
    }
    if (auto target = metaString(n, QStringLiteral("embedTarget")); target && !target->isEmpty()) {
        Json attrs = Json::object();
        attrs["target"] = json::toStd(*target);
        return record(n.id(), "embed", "attrs", std::move(attrs), "content", emptyObject());
    }
    return record(n.id(), "paragraph", "content", std::move(visible), "attrs", alignAttrs(n));
}

}  // namespace detail_node_serializer

void BlockRecord::add(const char* key, Json value) {
    if (!value.is_null()) members_.push_back({key, std::move(value)});
}

void BlockRecord::add(const char* key, DraftTextContent content) { members_.push_back({key, std::move(content)}); }

void BlockRecord::add(const char* key, DraftTableContent content) { members_.push_back({key, std::move(content)}); }

Json DraftTableContent::toJson() const {
    Json list = Json::array();
    for (int r = 0; r < rows; ++r) {
        Json row = Json::array();
        for (int c = 0; c < cols; ++c) {
            const Cell& cell = cells.at(qsizetype(r) * cols + c);
            Json one = cell.text.toJson();
            if (cell.imageResource) {
                one["type"] = "asset";
                one["resource_id"] = json::toStd(*cell.imageResource);
            }
            row.push_back(std::move(one));
        }
        list.push_back(std::move(row));
    }
    Json content = Json::object();
    content["rows"] = rows;
    content["cols"] = cols;
    content["cells"] = std::move(list);
    return content;
}

void DraftTableContent::appendJson(QByteArray& out) const {
    json_fast::Writer w(out);
    write(w);
}

void DraftTableContent::write(json_fast::Writer& w) const {
    w.literal("{\"rows\":");
    w.integer(rows);
    w.literal(",\"cols\":");
    w.integer(cols);
    w.literal(",\"cells\":[");
    for (int r = 0; r < rows; ++r) {
        if (r) w.put(',');
        w.put('[');
        for (int c = 0; c < cols; ++c) {
            if (c) w.put(',');
            const Cell& cell = cells.at(qsizetype(r) * cols + c);
            cell.text.write(w);
            if (cell.imageResource) {
                w.chop(1);  // the cell's closing brace
                w.literal(",\"type\":\"asset\",\"resource_id\":");
                w.text(*cell.imageResource);
                w.put('}');
            }
        }
        w.put(']');
    }
    w.literal("]}");
}

Json BlockRecord::toJson() const {
    Json r = Json::object();
    r["id"] = json::toStd(id_);
    r["type"] = type_;
    for (const Member& m : members_) {
        if (const auto* content = std::get_if<DraftTextContent>(&m.value)) {
            r[m.key] = content->toJson();
        } else if (const auto* table = std::get_if<DraftTableContent>(&m.value)) {
            r[m.key] = table->toJson();
        } else {
            r[m.key] = std::get<Json>(m.value);
        }
    }
    return r;
}

void BlockRecord::appendJson(QByteArray& out, QByteArrayView idJson) const {
    json_fast::Writer w(out);
    write(w, idJson);
}

void BlockRecord::write(json_fast::Writer& w, QByteArrayView idJson) const {
    w.literal("{\"id\":");
    if (idJson.isEmpty()) {
        w.text(id_);
    } else {
        w.bytes(idJson);
    }
    w.literal(",\"type\":\"");
    w.cstr(type_);
    w.put('"');
    for (const Member& m : members_) {
        w.literal(",\"");
        w.cstr(m.key);
        w.literal("\":");
        if (const auto* content = std::get_if<DraftTextContent>(&m.value)) {
            content->write(w);
        } else if (const auto* table = std::get_if<DraftTableContent>(&m.value)) {
            table->write(w);
        } else {
            w.json(std::get<Json>(m.value));
        }
    }
    w.put('}');
}

QByteArray BlockRecord::json(QByteArrayView idJson) const {
    // Written into a buffer the thread keeps, then copied once at its size:
    // growing a fresh buffer block by block cost more than the writing.
    thread_local QByteArray scratch;
    scratch.resize(0);
    appendJson(scratch, idJson);
    QByteArray out(scratch.constData(), scratch.size());
    if (scratch.capacity() > 1024 * 1024) scratch = QByteArray();
    return out;
}

std::optional<BlockRecord> serializeNodeToRecord(const docedit::NodePtr& node) {
    using namespace detail_node_serializer;
    if (!node || blocks::isVirtualNodeId(node->id())) return std::nullopt;
    if (auto* task = docedit::nodeAs<docedit::TaskNode>(node)) return serializeTask(*task);
    if (auto* item = docedit::nodeAs<docedit::ListItemNode>(node)) return serializeListItem(*item);
    if (auto* image = docedit::nodeAs<docedit::ImageNode>(node)) return serializeImage(*image);
    if (auto* t = docedit::nodeAs<table::QVTableNode>(node)) return serializeTable(*t);
    if (auto* c = docedit::nodeAs<blocks::QVCollapsibleBlockNode>(node)) return serializeCollapsible(*c);
    if (auto* p = docedit::nodeAs<docedit::ParagraphNode>(node)) return serializeParagraph(*p);
    return std::nullopt;
}

std::optional<Json> serializeNodeToBlock(const docedit::NodePtr& node) {
    std::optional<BlockRecord> r = serializeNodeToRecord(node);
    if (!r) return std::nullopt;
    return r->toJson();
}

}  // namespace doc_codec
