#pragma once
// The least the first usable app needs of the library's new notes: the
// note made in the open vault (its title comes from note_titles.h). The library's
// own flow (titles from content, inherited tags, the menu) grows here.
#include <QCoro/QCoroTask>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>

class EncryptedRepo;
class NoteEntry;

namespace library {

// A new journal note in `repo`: its first document sealed and written and
// its record in the index before it is returned, so the editor's first save
// finds it. Failures reach the caller (and the status line).
QCoro::Task<std::shared_ptr<NoteEntry>> createNote(std::shared_ptr<EncryptedRepo> repo, QString title,
                                                   QStringList tags = {});

}  // namespace library
