#pragma once
// What the tabs' panes ask of the vault's other notes (link targets, embeds,
// previews, linkable blocks, an append) and what follows a rename: the old
// title kept as an alias and every link to it rewritten. It sees the tabs
// through their context.
#include "core/blocks/embed_content.h"
#include "core/links/note_title_set.h"
#include "core/links/wiki_completion.h"
#include "models/decoration.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>
#include <optional>

class HomePageTabsContext;
class NoteEntry;

class HomePageTabLinks {
public:
    explicit HomePageTabLinks(HomePageTabsContext& tabs);
    ~HomePageTabLinks();

    // Wiki-link completion candidates: the set the panes share while the
    // titles stay the same.
    links::NoteTitleSet linkTargets() const;
    // The vault's notes went (locked, closed) or no pane needs the titles.
    void dropLinkTargets() { linkTargets_ = {}; }
    // What an embed or reference card shows of the note a target names:
    // nothing when no note has that title, alias or id.
    QCoro::Task<std::optional<blocks::EmbedContent>> getEmbedContent(QString target);
    // The linkable blocks of the note of that title from its stored document
    // (with its held password for a note that has one); empty when none.
    QCoro::Task<QList<links::NoteBlockInfo>> fetchNoteBlocks(QString title);
    // A hovered link's preview: the note rendered as Markdown from the
    // target's heading, at most 500 characters; the locked text for a note
    // whose password is not held; none when no note has that title.
    QCoro::Task<std::optional<QString>> queryNoteContentForPreview(QString target);
    // The names of the note's first 8 public static tags.
    QStringList queryNoteTagsForPreview(const QString& target) const;
    // Decorations stored for a note by someone else (the assistant): the
    // note list's entry and the pane showing the note take them; nothing is
    // written.
    void applyDecorationsExternally(const QString& noteId, const QList<Decoration>& decorations);
    // The user picks a note and the Markdown goes to its end; the current
    // note's pane reloads. "Appended to note", or "Append failed: " and why.
    QCoro::Task<void> appendContentToNote(QString markdown);

    // ---- Renames -----------------------------------------------------------
    // After a rename: the open editors' links to the old title follow it.
    void repairAllEditorWikiLinks(const QString& oldTitle, const QString& newTitle);
    // A note took a new title: the resolver keeps the old one as an alias,
    // then every link to the old title follows, in stored notes and open editors.
    QCoro::Task<void> checkAndTriggerRefactor(std::shared_ptr<NoteEntry> note, QString oldTitle, QString newTitle);
    // The notes linking to the renamed note (the derived index's backlinks,
    // else the title index's) get their links to the old title rewritten,
    // one after another: the stored block document through the note store's
    // outside edit (an open editor hands over its typing first and reloads
    // after), the Markdown body held in memory, then the open editors. Ends
    // with "Updated N links", N counting each rewritten note once.
    QCoro::Task<void> batchUpdateWikiLinks(QString oldTitle, QString newTitle, std::shared_ptr<NoteEntry> renamed);

private:
    HomePageTabsContext& tabs_;
    mutable links::NoteTitleSet linkTargets_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
