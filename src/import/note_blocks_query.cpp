#include "import/note_blocks_query.h"

#include "core/doc_codec/markdown_reader.h"
#include "core/doc_codec/node_serializer.h"
#include "import/embed_content_query.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

namespace note_blocks_query {

namespace detail_note_blocks_query {

QString stringAt(const Json& object, const char* key) {
    if (!object.is_object() || !object.contains(key) || !object[key].is_string()) return {};
    return QString::fromStdString(object[key].get<std::string>());
}

// Stored block types by the kind a link offers.
const QHash<QString, QString>& kinds() {
    static const QHash<QString, QString> table = {
        {"paragraph", "paragraph"}, {"code_block", "code"},  {"list_item", "list"},     {"todo_item", "task"},
        {"table", "table"},         {"math_block", "math"},  {"blockquote", "blockquote"}, {"image", "image"},
        {"asset", "attachment"},    {"hr", "hr"},            {"collapsible", "collapsible"}, {"embed", "embed"},
        {"ref_block", "ref_block"}};
    return table;
}

const QSet<QString>& textKinds() {
    static const QSet<QString> set = {"paragraph", "heading", "code", "list", "task", "blockquote"};
    return set;
}

// "md" and five base-36 digits of a hash of the block's trimmed text: links
// to a block of a note kept as Markdown keep its id from run to run.
QString markdownBlockId(const QString& text) {
    quint32 hash = 2166136261u;  // FNV-1a
    for (const char byte : text.trimmed().toUtf8()) {
        hash ^= quint8(byte);
        hash *= 16777619u;
    }
    return QStringLiteral("md") + QString::number(hash, 36).left(5);
}

}  // namespace detail_note_blocks_query

QString blockPreviewText(const QString& text) {
    QString flat = text;
    flat.replace(QLatin1String("\r\n"), QLatin1String(" "));
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    flat.replace(QLatin1Char('\r'), QLatin1Char(' '));
    if (flat.size() <= 80) return flat;
    qsizetype cut = flat.lastIndexOf(QLatin1Char(' '), 80);
    if (cut < 60) cut = 80;
    return flat.left(cut).trimmed() + QStringLiteral("...");
}

QList<links::NoteBlockInfo> noteBlocksFromPrimaryJson(const Json& primary) {
    using namespace detail_note_blocks_query;
    QList<links::NoteBlockInfo> out;
    if (!primary.is_object() || !primary.contains("doc") || !primary["doc"].is_object()) return out;
    const Json& doc = primary["doc"];
    if (!doc.contains("blocks") || !(doc["blocks"].is_object() || doc["blocks"].is_array())) return out;
    // Blocks stored by id follow the root's order; a list is in order already.
    const Json& stored = doc["blocks"];
    QList<const Json*> ordered;
    if (stored.is_object() && doc.contains("root") && doc["root"].is_array()) {
        for (const auto& id : doc["root"]) {
            if (!id.is_string()) continue;
            const auto it = stored.find(id.get<std::string>());
            if (it != stored.end()) ordered << &*it;
        }
    } else {
        for (const auto& block : stored) ordered << &block;
    }
    for (const Json* each : ordered) {
        const Json& block = *each;
        const QString id = stringAt(block, "id");
        const QString type = stringAt(block, "type");
        if (id.isEmpty()) continue;
        const Json content = block.contains("content") ? block["content"] : Json();
        QString text = stringAt(content, "text");
        if (text.isEmpty()) text = stringAt(content, "code");
        links::NoteBlockInfo info;
        info.blockId = id;
        info.preview = blockPreviewText(text);
        if (type == u"heading") {
            const Json attrs = block.contains("attrs") ? block["attrs"] : Json();
            const bool leveled = attrs.is_object() && attrs.contains("level") && attrs["level"].is_number_integer();
            info.kind = QStringLiteral("heading") + (leveled ? QString::number(attrs["level"].get<int>()) : QString());
            info.headingText = text;
        } else if (kinds().contains(type)) {
            info.kind = kinds().value(type);
        } else {
            continue;
        }
        // An empty line of text is nothing to link to.
        if (textKinds().contains(info.kind.startsWith(QLatin1String("heading")) ? QStringLiteral("heading") : info.kind) &&
            text.trimmed().isEmpty())
            continue;
        out << info;
    }
    return out;
}

QList<links::NoteBlockInfo> noteBlocksFromMarkdown(const QString& markdown) {
    doc_codec::MarkdownReadContext context;
    int next = 0;
    context.nid = [&next] { return QStringLiteral("md_") + QString::number(++next); };  // replaced below
    // Due dates of another note's tasks stay out of the open note's reminders.
    context.setTaskReminder = [](const QString&, const blocks::TaskReminderData&) {};
    Json list = Json::array();
    for (const docedit::NodePtr& node :
         doc_codec::markdownToParagraphNodes(embed_query::stripFrontMatter(markdown), context)) {
        std::optional<Json> block = doc_codec::serializeNodeToBlock(node);
        if (!block) continue;
        const Json content = block->contains("content") ? (*block)["content"] : Json();
        QString text = detail_note_blocks_query::stringAt(content, "text");
        if (text.isEmpty()) text = detail_note_blocks_query::stringAt(content, "code");
        (*block)["id"] = detail_note_blocks_query::markdownBlockId(text).toStdString();
        list.push_back(std::move(*block));
    }
    Json primary = Json::object();
    primary["doc"] = Json::object();
    primary["doc"]["blocks"] = std::move(list);
    QList<links::NoteBlockInfo> out = noteBlocksFromPrimaryJson(primary);
    for (links::NoteBlockInfo& info : out)
        if (info.kind.startsWith(QLatin1String("heading"))) info.kind = QStringLiteral("heading");
    return out;
}

}  // namespace note_blocks_query
