#include "models/note_kind.h"

const QList<NoteKind>& allNoteKinds() {
    static const QList<NoteKind> kinds = {NoteKind::note,    NoteKind::task,      NoteKind::project,
                                          NoteKind::meeting, NoteKind::reference, NoteKind::journal};
    return kinds;
}

QString noteKindName(NoteKind kind) {
    switch (kind) {
        case NoteKind::note: return QStringLiteral("note");
        case NoteKind::task: return QStringLiteral("task");
        case NoteKind::project: return QStringLiteral("project");
        case NoteKind::meeting: return QStringLiteral("meeting");
        case NoteKind::reference: return QStringLiteral("reference");
        case NoteKind::journal: return QStringLiteral("journal");
    }
    return QStringLiteral("note");
}

std::optional<NoteKind> noteKindFromName(const QString& name) {
    for (NoteKind kind : allNoteKinds()) {
        if (noteKindName(kind) == name) return kind;
    }
    return std::nullopt;
}

NoteKind migrateKind(const std::optional<QString>& stored) { return stored ? migrateKind(*stored) : NoteKind::note; }

NoteKind migrateKind(const QString& stored) {
    // Nearly every stored kind is this one, read for each listed note (with
    // no copy of the text on the way).
    if (stored == QLatin1String("note")) return NoteKind::note;
    if (stored == QLatin1String("diary")) return NoteKind::journal;
    return noteKindFromName(stored).value_or(NoteKind::note);
}
