#pragma once
// Editing the sidebar's tag tree by drag and drop: tags reordered among their
// siblings or moved under another tag, made top-level, notes given a tag or
// moved to a path, paths moved, and the auto-scroll while dragging. Every
// change is written to the tag store or the vault index and ends with a
// rescan of the library.
#include "app/home_page/home_page_part.h"
#include "app/home_page/library/home_page_tag_tree_peers.h"
#include "utils/timer_source.h"

#include "core/tags/tagged_note.h"

#include <QCoro/QCoroTask>
#include <QtCore/QStringList>
#include <QtCore/QPointF>
#include <QtCore/QVariant>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>

class NoteEntry;
class QQuickItem;

class HomePageTagTree : public HomePagePart {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A part of the home page")
    Q_PROPERTY(bool renaming READ renaming NOTIFY renamingChanged)

public:
    HomePageTagTree(HomePageContext& context, std::unique_ptr<HomePageTagTreePeers> peers);
    ~HomePageTagTree() override;

    static constexpr std::chrono::milliseconds kAutoScrollTick{16};
    static constexpr std::chrono::milliseconds kHintDuration{2000};

    // What a row accepts while something is dragged over it.
    Q_INVOKABLE bool acceptsTag(const QString& draggedId, const QString& rowTagId) const;
    Q_INVOKABLE bool acceptsNoteOnTag(const QString& file, const QString& tagName) const;
    Q_INVOKABLE bool acceptsPath(const QString& draggedPath, const QString& rowPath) const;
    Q_INVOKABLE bool acceptsNoteOnPath(const QString& file, const QString& rowPath) const;

    // The drops (not awaited by the views).
    Q_INVOKABLE void dropTag(const QString& draggedId, const QString& rowTagId, bool above, bool nest);
    Q_INVOKABLE void dropTagOnRoot(const QString& draggedId);
    Q_INVOKABLE void dropNoteOnTag(const QString& file, const QString& tagName);
    Q_INVOKABLE void dropPath(const QString& dragged, const QString& target);
    Q_INVOKABLE void dropNoteOnPath(const QString& file, const QString& rowPath);

    // Without Control: a reorder among siblings; with it: under the row's tag.
    QCoro::Task<void> reorderTag(QString draggedId, QString rowTagId, bool above);
    QCoro::Task<void> nestTag(QString draggedId, QString targetId);
    QCoro::Task<void> makeRootTag(QString tagId);
    QCoro::Task<void> addTagToNote(std::shared_ptr<NoteEntry> note, QString tag);
    QCoro::Task<void> moveNoteToPath(std::shared_ptr<NoteEntry> note, QString rowPath);
    // Adds the tag to the first listed note of each id that lacks it (exact
    // text), in the index, the listed entries and the stored documents, then
    // saves and rescans. How many notes changed; with none nothing is written.
    QCoro::Task<int> addTagToNotes(QString tag, QStringList noteIds);
    QCoro::Task<void> handleTagDrag(QString dragged, QString target);
    // Every note of the library below `oldPath` moves to `newPath`.
    QCoro::Task<void> batchRenameTag(QString oldPath, QString newPath);
    bool renaming() const { return renaming_; }

    // The right click of a row: the tag's menu (graph) or the path's. `view`
    // hosts the menu and its dialogs and must outlive them: the tree, not the
    // row, which a refresh may build again while the menu is open.
    Q_INVOKABLE void showTagMenu(const QString& idOrPath, bool graphForm, QQuickItem* view, QPointF globalPosition,
                                 const QColor& onSurface, const QColor& surface);

    // The tag center over every listed note; a tag it hands back is shown
    // in the sidebar's tag hierarchy.
    Q_INVOKABLE void openTagCenter();
    // The menu of the tree's empty area: a new top-level tag.
    Q_INVOKABLE void showEmptyAreaMenu(QQuickItem* view, QPointF globalPosition, const QColor& onSurface,
                                       const QColor& surface);
    // The quick tag palette (Ctrl+Shift+T); its tag center is this page's.
    void openTagPalette();
    // The tag's style editor over the library; a tag id or a path's full text.
    void openStyleEditor(const QString& tagId);
    QCoro::Task<void> runTagCenter();
    // The listed notes as the tag center reads them: tags, title, and the
    // text the AI may be sent.
    QList<TaggedNote> taggedNotes() const;
    // Tags, hierarchy, with the tag's ancestors opened.
    void revealTag(const QString& tagId);

    // A pointer moved with a button held over the tree (window coordinates).
    Q_INVOKABLE void pointerMoved(double y, double windowHeight);
    Q_INVOKABLE void stopAutoScroll();
    bool autoScrolling() const { return bool(autoScroll_); }
    // Where one tick moves the list, or undefined when it would leave the extent.
    Q_INVOKABLE QVariant autoScrollTarget(double offset, double step, double minExtent, double maxExtent) const;

    void disposeStep(HomeDisposeStep step) override;

    // Index, stored document, open note and list, in that order; false when
    // refused or the page went away. `keepUpdatedTime`: a change of tags alone.
    QCoro::Task<bool> storeNoteTags(std::shared_ptr<NoteEntry> note, QStringList tags, bool keepUpdatedTime = false);

Q_SIGNALS:
    void renamingChanged();
    // One auto-scroll tick of `step` pixels.
    void autoScrollTick(double step);

private:
    std::shared_ptr<NoteEntry> listed(const QString& file) const;
    void setTagsOf(const std::shared_ptr<NoteEntry>& note, const QStringList& tags);
    QCoro::Task<void> rescan();
    void setRenaming(bool on);
    void armAutoScroll();
    bool chinese() const;

    bool renaming_ = false;
    bool tagCenterOpen_ = false;
    double autoScrollStep_ = 0;
    std::unique_ptr<TimerSource::Handle> autoScroll_;
    std::unique_ptr<HomePageTagTreePeers> peers_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
