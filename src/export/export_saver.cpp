#include "export/export_saver.h"

#include "core/backup/zip_archive.h"
#include "export/renderers/html_header_builder.h"
#include "utils/errors.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QSaveFile>
#include <QtCore/QSet>

namespace tessik::detail_export_saver {

// A name relative to the target with every "", "." and ".." segment and
// any leading slash dropped: names come from note data, and the files must
// stay inside the folder (or the ZIP) the user chose.
QString containedName(const QString& raw) {
    QStringList kept;
    for (const QString& part : raw.split(QRegularExpression(QStringLiteral("[/\\\\]")))) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")) continue;
        kept << part;
    }
    return kept.isEmpty() ? QStringLiteral("asset") : kept.join(u'/');
}

QString pathInside(const QString& folder, const QString& name) {
    const QString root = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QString path = QDir::cleanPath(root + u'/' + containedName(name));
    if (!path.startsWith(root + u'/')) {
        throw IoError(QStringLiteral("Refused to write outside ") + root, QStringLiteral("拒绝写入目标文件夹之外：") + root);
    }
    return path;
}

}  // namespace tessik::detail_export_saver

namespace export_saver {

namespace dsaver = tessik::detail_export_saver;


QList<ResolvedResource> assetsToSave(const ExportResult& result, const ExportContext& context) {
    const ExportOptions& o = context.options;
    const bool markdown = context.format == ExportFormat::markdownFolder || context.format == ExportFormat::markdownZip;
    const bool all = context.format == ExportFormat::latex || (markdown && o.markdown.imageStrategy == ImageStrategy::copy);
    const bool htmlFolder = context.format == ExportFormat::html && o.html.mode == HtmlOutputMode::folder;
    QList<ResolvedResource> out;
    QSet<QString> names;
    for (const auto& [noteId, resources] : result.resources) {
        for (const auto& [id, r] : resources) {
            if (!r.isImage()) continue;
            // A page embeds what is small enough and refers to the rest.
            const bool wanted = all || (htmlFolder && !html_header_builder::shouldInline(r));
            if (!wanted || names.contains(r.suggestedFileName())) continue;
            names.insert(r.suggestedFileName());
            out << r;
        }
    }
    return out;
}

QByteArray bytesOf(const ExportArtifact& a) { return a.bytes ? *a.bytes : a.text.value_or(QString()).toUtf8(); }

void writeFile(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit()) {
        throw IoError(QStringLiteral("Could not write ") + path, QStringLiteral("无法写入 ") + path);
    }
}

QStringList save(const ExportResult& result, const ExportContext& context, const QString& target) {
    const QList<ResolvedResource> assets = assetsToSave(result, context);
    QStringList written;
    if (context.options.compressAsZip || context.format == ExportFormat::markdownZip) {
        QList<zip_archive::MemoryEntry> entries;
        for (const ExportArtifact& a : result.artifacts) {
            entries.append(zip_archive::MemoryEntry{dsaver::containedName(a.fileName), bytesOf(a)});
        }
        for (const ResolvedResource& r : assets) {
            entries.append(zip_archive::MemoryEntry{QStringLiteral("assets/") + dsaver::containedName(r.suggestedFileName()),
                                                    r.data()});
        }
        writeFile(target, zip_archive::writeToMemory(entries));
        return {target};
    }
    // One artifact to the chosen file; several, or a Markdown folder, into the folder.
    const bool intoFolder = result.artifacts.size() != 1 || context.format == ExportFormat::markdownFolder;
    const QString folder = intoFolder ? target : QFileInfo(target).absolutePath();
    if (intoFolder) QDir().mkpath(folder);
    for (const ExportArtifact& a : result.artifacts) {
        const QString path = intoFolder ? dsaver::pathInside(folder, a.fileName) : target;
        writeFile(path, bytesOf(a));
        written << path;
    }
    for (const ResolvedResource& r : assets) {
        const QString path = dsaver::pathInside(QDir(folder).filePath(QStringLiteral("assets")), r.suggestedFileName());
        writeFile(path, r.data());
        written << path;
    }
    return written;
}

}  // namespace export_saver
