#pragma once
// The library's flows on the home page: the scan that lists the open
// vault's notes, new notes, pins and their order, duplicates and the trash.
// The list's search, filters and order live in ExplorerState and
// core/library; this part changes the vault and the list and hands the
// rest to the tabs.
#include "app/home_page/home_page_part.h"
#include "core/library/library_entries.h"
#include "core/library/pin_order.h"
#include "core/library/tag_lists.h"

#include <QCoro/QCoroTask>
#include <QtCore/QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class NoteEntry;

class HomePageLibrary : public HomePagePart {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A part of the home page")
    Q_PROPERTY(QStringList allTags READ allTags NOTIFY tagListsChanged)

public:
    // What the flows ask of the user; tests answer for them.
    struct Hooks {
        // True for OK; false for Cancel or a dismissed dialog.
        std::function<QCoro::Task<bool>(QString title, QString text)> confirm;
    };

    explicit HomePageLibrary(HomePageState& page);
    ~HomePageLibrary() override;
    void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }

    const PinOrder& pinOrder() const { return pinOrder_; }
    const library::TagLists& tagLists() const { return tagLists_; }
    QStringList allTags() const { return tagLists_.allTags; }

    // Lists every live record of the open vault's index (no note is
    // decrypted), keeps new notes whose first write failed, orders the list,
    // rebuilds the tag lists and the title resolver, then has the tabs show
    // what was open. A later scan's list wins over an earlier one's.
    QCoro::Task<void> scan();

    // A note built in memory, listed first and opened, then written. Its
    // title comes from the content's first lines, else the date and time.
    QCoro::Task<void> newNoteFlow(QStringList inheritTags = {}, std::optional<QString> initialContent = std::nullopt);

    // The current note's pin flag flips; a new pin takes the next position.
    QCoro::Task<void> togglePin();
    // A pin flag already changed on `note` (the editor's header): the
    // order follows and the list is sorted again.
    void pinFlagChanged(const std::shared_ptr<NoteEntry>& note);
    // Pinned by position, then newest first.
    void sortListedNotes();

    // A copy of the note (document, attachments) opened as a new note.
    QCoro::Task<void> duplicateNote(std::shared_ptr<NoteEntry> source);
    // The current note goes to the vault's trash and its tab closes.
    QCoro::Task<void> deleteCurrentToTrash();
    // The menu's "delete": the note becomes current, then after a
    // confirmation it goes to the trash (an index record without a file is
    // trashed without opening it).
    QCoro::Task<void> deleteNote(std::shared_ptr<NoteEntry> note);
    // The selection's "delete": one confirmation, one batch move.
    QCoro::Task<void> batchDelete(QList<std::shared_ptr<NoteEntry>> notes);

    // The views' entry points (not awaited).
    Q_INVOKABLE void newNote() { newNoteFlow(); }
    Q_INVOKABLE void togglePinOf(const QString& file);
    Q_INVOKABLE void trashNote(const QString& file);
    Q_INVOKABLE void duplicate(const QString& file);

    // Binds the derived index (body search, backlinks) to the open vault,
    // once per vault; not awaited by the scan.
    QCoro::Task<void> initDerivedServices();

    void disposeStep(HomeDisposeStep step) override;

Q_SIGNALS:
    void tagListsChanged();

private:
    std::shared_ptr<NoteEntry> listed(const QString& file) const;
    void rebuildTagLists();
    void showSnack(const QString& text);
    QCoro::Task<bool> confirm(QString title, QString text);
    QCoro::Task<bool> makeCurrent(std::shared_ptr<NoteEntry> note);
    bool chinese() const;

    Hooks hooks_;
    PinOrder pinOrder_;
    library::TagLists tagLists_;
    quint64 scanSerial_ = 0;
    QString derivedRoot_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
