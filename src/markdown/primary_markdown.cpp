#include "markdown/primary_markdown.h"

#include "core/doc_codec/block_reader.h"
#include "core/doc_codec/draft_envelope.h"
#include "core/doc_codec/markdown_reader.h"
#include "core/doc_codec/markdown_writer.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDateTime>

#include <atomic>

namespace detail_primary_markdown {

QString nextId() {
    static std::atomic<quint64> seq{0};
    return QStringLiteral("x_%1_%2").arg(QDateTime::currentMSecsSinceEpoch() * 1000).arg(seq++);
}

constexpr const char* kSourceKey = "markdown_source";
constexpr const char* kDigestKey = "markdown_source_blocks";

// Root order and blocks as written; a writer that changes either changes it.
QByteArray blocksDigest(const Json& doc) {
    const auto root = doc.find("root");
    const auto blocks = doc.find("blocks");
    if (root == doc.end() || blocks == doc.end()) return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(json::dump(*root));
    hash.addData(QByteArrayView("\n", 1));
    hash.addData(json::dump(*blocks));
    return hash.result().toHex();
}

}  // namespace detail_primary_markdown

std::optional<QString> renderPrimaryJsonToMarkdown(const Json& primary) {
    doc_codec::BlockReadContext ctx;
    ctx.nid = detail_primary_markdown::nextId;
    ctx.markdownToNodes = [](const QString& md) {
        doc_codec::MarkdownReadContext read;
        read.nid = detail_primary_markdown::nextId;
        // Due dates of the stored text are not the open editor's.
        read.setTaskReminder = [](const QString&, const blocks::TaskReminderData&) {};
        return doc_codec::markdownToParagraphNodes(md, read);
    };
    // The task reminder map belongs to the open editor: left as it is.
    auto doc = primary.find("doc");
    if (doc == primary.end() || !doc->is_object()) return std::nullopt;
    // The stored document's blocks are the editor's own, in a draft's envelope
    // of the current format.
    Json draft = Json::object();
    draft["schema_version"] = doc_codec::kDraftSchemaVersion;
    draft["payload_kind"] = "blocks_v1_sub";
    draft["doc"] = *doc;
    const std::optional<QList<docedit::NodePtr>> nodes =
        doc_codec::tryBuildParagraphNodesFromBlocksV1SubFromMap(draft, ctx, false);
    if (!nodes) return std::nullopt;
    return doc_codec::exportMarkdown(*nodes);
}

void keepMarkdownSource(Json& doc, const QString& source) {
    using namespace detail_primary_markdown;
    const QByteArray digest = blocksDigest(doc);
    if (digest.isEmpty()) return;
    doc[kSourceKey] = source.toStdString();
    doc[kDigestKey] = digest.toStdString();
}

std::optional<QString> keptMarkdownSource(const Json& primary) {
    using namespace detail_primary_markdown;
    const auto inner = primary.find("doc");
    const Json& doc = inner != primary.end() && inner->is_object() ? *inner : primary;
    if (!doc.is_object()) return std::nullopt;
    const auto source = doc.find(kSourceKey);
    const auto digest = doc.find(kDigestKey);
    if (source == doc.end() || !source->is_string() || digest == doc.end() || !digest->is_string()) return std::nullopt;
    if (digest->get<std::string>() != blocksDigest(doc).toStdString()) return std::nullopt;
    return QString::fromStdString(source->get<std::string>());
}
