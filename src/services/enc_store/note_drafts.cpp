#include "services/enc_store/note_drafts.h"

#include "platform/app_paths.h"
#include "foundation/crypto/crypto_core.h"

#include <QtCore/QDir>

namespace note_drafts {

QString rootDir() { return QDir(AppPaths::supportDir()).filePath(QStringLiteral("drafts")); }

QString keyForNoteFile(const QString& notePath) { return crypto_core::sha256Hex(notePath.toUtf8()); }

QString fileForNoteFile(const QString& notePath) {
    return QDir(rootDir()).filePath(keyForNoteFile(notePath) + QStringLiteral(".draft.json.enc"));
}

QStringList candidateFilesForNote(const QString& notesDir, const QString& noteId) {
    QStringList out;
    const QDir dir(notesDir);
    for (const char* suffix : {".md.enc", ".enc", ".md"}) {
        out << fileForNoteFile(dir.filePath(noteId + QLatin1String(suffix)));
    }
    return out;
}

}  // namespace note_drafts
