#include "export/export_context.h"

ExportContext ExportContext::forSingleNote(const QString& noteId) const {
    ExportContext one = *this;
    one.noteIds = QStringList{noteId};
    return one;
}

ExportContext ExportContextBuilder::build() const {
    auto missing = [](const char* message) { return ArgumentError(QString::fromLatin1(message), {}, QStringLiteral("export_context_incomplete")); };
    if (!noteIds || noteIds->isEmpty()) throw missing("noteIds is required and must not be empty");
    if (!format) throw missing("format is required");
    if (!vaultPath) throw missing("vaultPath is required");
    if (!vaultName) throw missing("vaultName is required");
    if (!loadDraftJson) throw missing("loadDraftJson callback is required");
    if (!loadMarkdown) throw missing("loadMarkdown callback is required");
    if (!resolveResource) throw missing("resolveResource callback is required");
    if (!getMetadata) throw missing("getMetadata callback is required");
    if (!listAttachments) throw missing("listAttachments callback is required");
    ExportContext c;
    c.noteIds = *noteIds;
    c.format = *format;
    c.options = options;
    c.vaultPath = *vaultPath;
    c.vaultName = *vaultName;
    c.loadDraftJson = loadDraftJson;
    c.loadMarkdown = loadMarkdown;
    c.resolveResource = resolveResource;
    c.getMetadata = getMetadata;
    c.listAttachments = listAttachments;
    return c;
}
