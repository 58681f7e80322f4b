#pragma once
// Where the editor keeps a note's draft: outside the vault, in the folder
// "drafts" of the application support folder, one file per note named by
// the SHA-256 of the note's file path. The repository needs the names to
// delete a note's drafts with the note; the draft store writes them.
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace note_drafts {

// <support folder>/drafts (not created here).
QString rootDir();
// Lowercase hex SHA-256 of the UTF-8 path.
QString keyForNoteFile(const QString& notePath);
// <root>/<key>.draft.json.enc
QString fileForNoteFile(const QString& notePath);
// The draft files a note may have: one per name its entry can carry in
// `notesDir` (<id>.md.enc, <id>.enc, <id>.md).
QStringList candidateFilesForNote(const QString& notesDir, const QString& noteId);

}  // namespace note_drafts
