#pragma once
// What a tab's pane reports back: the note's title, a flag, its tags or its
// style changed, each written into the vault and shown in the library; and
// tags another writer stored, taken by every open copy of the note. It sees
// the tabs through their context.
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>

class HomePageTabsContext;
class NoteEntry;

class HomePageTabPaneReports {
public:
    explicit HomePageTabPaneReports(HomePageTabsContext& tabs);
    ~HomePageTabPaneReports();

    QCoro::Task<void> onTitleChangedInPane(std::shared_ptr<NoteEntry> note, QString oldTitle, QString newTitle);
    // "pinned" or "hidden" of the current note.
    void onFlagChangedInPane(const char* which);
    void onNoteStyleChangedInPane(const std::shared_ptr<NoteEntry>& note);
    void onTagsChangedInPane();
    // Another writer gave the note's stored document new tags: every open
    // copy of the note takes them, and its header shows them.
    void takeStoredTags(const QString& noteId, const Json& document);

private:
    // The open note's new list into its index record, then its stored
    // document, which the pane rewrites only when the text changes.
    QCoro::Task<void> storePaneTags(QString noteId, QStringList tags);
    void sortLibrary();

    HomePageTabsContext& tabs_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
