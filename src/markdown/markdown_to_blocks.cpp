#include "markdown/markdown_to_blocks.h"

#include "core/blocks/block_side_data.h"
#include "core/doc_codec/markdown_reader.h"
#include "core/doc_codec/node_serializer.h"

#include <QtCore/QDateTime>
#include <QtCore/QSet>

#include <atomic>

namespace detail_markdown_to_blocks {

MarkdownToBlocks::Converter& registered() {
    static MarkdownToBlocks::Converter converter;
    return converter;
}

// Ids in the editor's form, unique across calls of this process.
QString nextId() {
    static std::atomic<quint64> seq{0};
    return QStringLiteral("n_%1_%2").arg(QDateTime::currentMSecsSinceEpoch() * 1000).arg(seq++);
}

}  // namespace detail_markdown_to_blocks

MarkdownBlocksResult MarkdownToBlocks::convert(const QString& markdown, const WikiLinkResolver& resolver) {
    if (const Converter& c = detail_markdown_to_blocks::registered()) return c(markdown, resolver);
    return editorBlocks(markdown);
}

void MarkdownToBlocks::setConverter(Converter converter) { detail_markdown_to_blocks::registered() = std::move(converter); }

MarkdownBlocksResult MarkdownToBlocks::editorBlocks(const QString& markdown) {
    QHash<QString, blocks::TaskReminderData> reminders;
    doc_codec::MarkdownReadContext ctx;
    ctx.nid = detail_markdown_to_blocks::nextId;
    ctx.setTaskReminder = [&reminders](const QString& id, const blocks::TaskReminderData& d) { reminders.insert(id, d); };
    MarkdownBlocksResult out;
    // Text without content adds no block (the reader would give one empty
    // paragraph, for an editor that needs a line to type in).
    if (markdown.trimmed().isEmpty()) return out;
    const QList<docedit::NodePtr> nodes = doc_codec::markdownToParagraphNodes(markdown, ctx);
    // Appended into room made first: the object's own insert looks through
    // every member before it, and each growth copies every block. A repeated
    // id still replaces its block in place.
    Json::object_t& members = out.blocks.get_ref<Json::object_t&>();
    members.reserve(size_t(nodes.size()));
    QSet<QString> seen;
    seen.reserve(nodes.size());
    for (const docedit::NodePtr& node : nodes) {
        std::optional<Json> block = doc_codec::serializeNodeToBlock(node);
        if (!block) continue;
        // The serialiser reads reminders from the editor's map; these belong
        // to no open editor, so they go into the block here instead.
        if (auto r = reminders.constFind(node->id()); r != reminders.cend() && (*block)["attrs"].is_object()) {
            if (r->dueDateMs) (*block)["attrs"]["dueDateMs"] = *r->dueDateMs;
            if (r->reminderMinutesBefore) (*block)["attrs"]["reminderMinutesBefore"] = *r->reminderMinutesBefore;
        }
        const std::string id = json::toStd(node->id());
        out.root.push_back(id);
        if (seen.contains(node->id())) {
            out.blocks[id] = std::move(*block);
        } else {
            seen.insert(node->id());
            members.emplace_back(id, std::move(*block));
        }
    }
    return out;
}
