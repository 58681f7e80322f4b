#pragma once
// Versions of a note kept by the note history. Only the entry that the
// editor pane hands its versions to is declared here; until a store is
// installed, no version is kept.
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

class NoteHistoryService {
public:
    // The installed store, or nullptr.
    static NoteHistoryService* current();
    // Borrowed; the store clears itself when destroyed.
    static void install(NoteHistoryService* service);

    virtual ~NoteHistoryService();

    // Saves `doc` as a version of the note under the vault root; true only
    // when a version was written (an unchanged document writes none).
    virtual QCoro::Task<bool> saveHistorySnapshot(Json doc, QString noteId, QString trigger, QString vaultRoot,
                                                  bool isManualSave) = 0;
};
