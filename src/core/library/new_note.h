#pragma once
// The least the first usable app needs of the library's new notes: the
// title a new note gets and the note made in the open vault. The library's
// own flow (titles from content, inherited tags, the menu) grows here.
#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>
#include <QtCore/QLocale>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>

class EncryptedRepo;
class NoteEntry;

namespace library {

// Local date and time, "Dec 15, 2026 17:27" in English and
// "2026年12月15日 17:27" in Chinese (other languages take the English form).
QString defaultNewNoteTitle(const QDateTime& now, const QLocale& locale);

// A new journal note in `repo`: its first document sealed and written and
// its record in the index before it is returned, so the editor's first save
// finds it. Failures reach the caller (and the status line).
QCoro::Task<std::shared_ptr<NoteEntry>> createNote(std::shared_ptr<EncryptedRepo> repo, QString title,
                                                   QStringList tags = {});

}  // namespace library
