#pragma once
// What the tag tree asks of the other parts of the page: the library that
// lists and rescans the notes and keeps their tag lists, the layout's lists
// and its tag hierarchy, the vault's dialog host and the page's undo snack.
// The page answers (home_page_parts.cpp); each call on a missing part is a
// no-op.
#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>

class KnowledgeApplyTransaction;
class NoteEntry;
class QQuickItem;
namespace library {
class LibraryTagHooks;
}

class HomePageTagTreePeers {
public:
    virtual ~HomePageTagTreePeers() = default;

    // Where the tag dialogs open; null before the view gave one (or without
    // the vault part).
    virtual bool hasVault() const = 0;
    virtual QQuickItem* dialogHost() const = 0;

    // ---- Library ----------------------------------------------------------------
    virtual bool hasLibrary() const = 0;
    virtual QCoro::Task<void> scanLibrary() = 0;
    // Null without a library.
    virtual library::LibraryTagHooks* libraryTagHooks() const = 0;
    virtual void newNoteWithTags(QStringList tags) = 0;
    // "Import File to This Tag": outside files as notes of that one tag.
    virtual void importToTag(const QString& tag) = 0;
    virtual void selectNotesWithTag(const QString& tag) = 0;
    // As the library's batch menu deletes them, when it has that action.
    virtual void batchDeleteNotes(QList<std::shared_ptr<NoteEntry>> notes) = 0;

    // ---- Layout -----------------------------------------------------------------
    virtual void refreshLayoutLists() = 0;
    virtual void showCustomTagOrder() = 0;
    virtual void navigateToTagInHierarchy(const QString& tagId) = 0;

    // The page's snack that takes back the tag center's batch.
    virtual void showUndoSnack(std::shared_ptr<KnowledgeApplyTransaction> transaction) = 0;
};
