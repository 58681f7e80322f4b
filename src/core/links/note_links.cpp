#include "core/links/note_links.h"

#include "core/derived/derived_service.h"
#include "models/note_model.h"
#include "services/knowledge_service/knowledge_service.h"

#include <QtCore/QSet>

namespace links {

namespace {

LinkedNote rowFor(const QString& id, const NoteFinder& find) {
    LinkedNote r;
    r.noteId = id;
    r.note = find ? find(id) : nullptr;
    r.exists = r.note != nullptr;
    r.title = r.note ? r.note->title() : id;
    return r;
}

}  // namespace

NoteFinder findInList(QList<std::shared_ptr<NoteEntry>> notes) {
    return [notes = std::move(notes)](const QString& id) -> std::shared_ptr<NoteEntry> {
        for (const auto& n : notes) {
            if (n && n->id() == id) return n;
        }
        return nullptr;
    };
}

QList<LinkedNote> incomingLinks(const QString& noteId, const QString& noteTitle, const NoteFinder& find) {
    QList<LinkedNote> out;
    QSet<QString> seen;
    const DerivedService& derived = DerivedService::instance();
    if (!derived.isInitialized()) {
        for (const QString& id : KnowledgeService::instance().getBacklinksFor(noteTitle)) {
            if (seen.contains(id)) continue;
            seen.insert(id);
            out << rowFor(id, find);
        }
        return out;
    }
    for (const BacklinkIndexEntry& e : derived.getBacklinksTo(noteId)) {
        if (seen.contains(e.noteId)) continue;
        seen.insert(e.noteId);
        LinkedNote r = rowFor(e.noteId, find);
        r.blockId = e.targetBlockId;
        r.context = e.context;
        out << r;
    }
    return out;
}

QList<LinkedNote> outgoingLinks(const QString& noteId, const NoteFinder& find) {
    QList<LinkedNote> out;
    const DerivedService& derived = DerivedService::instance();
    if (!derived.isInitialized()) return out;
    QSet<QString> seen;
    for (const BacklinkIndexEntry& e : derived.getOutgoingLinksFrom(noteId)) {
        const QString key = e.targetNoteId + QLatin1Char(':') + e.targetBlockId.value_or(QString());
        if (seen.contains(key)) continue;
        seen.insert(key);
        LinkedNote r = rowFor(e.targetNoteId, find);
        r.blockId = e.targetBlockId;
        out << r;
    }
    return out;
}

}  // namespace links
