#include "export/renderers/package_renderer.h"

#include "core/backup/zip_archive.h"
#include "utils/errors.h"

#include <QtCore/QStringList>

bool PackageRenderer::isSafeEntryName(const QString& name) {
    if (name.isEmpty() || name.startsWith(u'/') || name.contains(u'\\')) return false;
    const QStringList segments = name.split(u'/');
    for (const QString& s : segments) {
        if (s == u".." || s.isEmpty()) return false;
    }
    return true;
}

Json PackageRenderer::generateIndex(const QList<ExportDocument>& documents) {
    Json items = Json::array();
    for (const ExportDocument& d : documents) {
        const ExportMetadata& m = d.metadata;
        Json item = Json::object();
        item["id"] = json::toStd(d.noteId);
        item["kind"] = json::toStd(m.kind && !m.kind->isEmpty() ? *m.kind : QStringLiteral("note"));
        item["title"] = json::toStd(m.title);
        if (!m.aliases.isEmpty()) item["aliases"] = json::fromStringList(m.aliases);
        item["tags"] = json::fromStringList(m.tags);
        item["pinned"] = m.pinned;
        item["hidden"] = false;
        item["created"] = m.created.toMSecsSinceEpoch();
        item["updated"] = m.updated.toMSecsSinceEpoch();
        items.push_back(std::move(item));
    }
    Json index = Json::object();
    index["items"] = std::move(items);
    return index;
}

QCoro::Task<QByteArray> PackageRenderer::renderPackage(QList<ExportDocument> documents, const ExportContext& context) {
    QList<zip_archive::MemoryEntry> entries;
    auto add = [&entries](const QString& name, QByteArray data) {
        // The package is unpacked by other programs too: a name that climbs
        // out of its folder would write wherever it points.
        if (!isSafeEntryName(name)) {
            throw AppError(QStringLiteral("Unsafe entry name in note package: ") + name,
                           QStringLiteral("笔记包中的条目名称不安全：") + name);
        }
        entries.append(zip_archive::MemoryEntry{name, std::move(data)});
    };
    Json index = generateIndex(documents);
    index["format_version"] = 2;
    add(QStringLiteral("index.partial.json"), json::dump(index));
    for (const ExportDocument& d : documents) {
        context.cancelToken->throwIfCancelled();
        std::optional<Json> draft;
        if (context.loadDraftJson) draft = co_await context.loadDraftJson(d.noteId);
        if (draft) {
            add(QStringLiteral("notes/") + d.noteId + QStringLiteral(".json"), json::dump(*draft));
        } else {
            add(QStringLiteral("notes/") + d.noteId + QStringLiteral(".md"), markdown_.render(d, context).toUtf8());
        }
        for (const auto& [id, resource] : d.resources) {
            add(QStringLiteral("notes/attachments/") + d.noteId + u'/' + resource.suggestedFileName(), resource.data());
        }
    }
    co_return zip_archive::writeToMemory(entries);
}

QCoro::Task<QByteArray> PackageRenderer::renderToBytes(const ExportDocument& document, const ExportContext& context) {
    QList<ExportDocument> one;
    one.append(document);
    co_return co_await renderPackage(std::move(one), context);
}

QCoro::Task<std::optional<ExportArtifact>> PackageRenderer::renderBatch(const QList<ExportDocument>& documents,
                                                                        const ExportContext& context) {
    ExportArtifact artifact;
    artifact.bytes = co_await renderPackage(documents, context);
    artifact.title = QStringLiteral("%1 Notes").arg(documents.size());
    artifact.fileName = suggestBatchFileName(documents, context);
    co_return artifact;
}

QString PackageRenderer::suggestBatchFileName(const QList<ExportDocument>& documents, const ExportContext& context) const {
    return sanitizeFileName(context.vaultName) + QStringLiteral("_%1_").arg(documents.size()) + timestamp(clock()) +
           QStringLiteral(".qvn");
}
