#pragma once
// What the host hands an editor pane: the note, its settings and the
// callbacks through which the pane reaches the rest of the application, and
// the key through which the host finds the pane while it is mounted.
#include "core/app_settings/app_settings.h"
#include "core/blocks/embed_content.h"
#include "core/links/note_title_set.h"
#include "core/links/wiki_completion.h"
#include "models/decoration.h"
#include "models/editor_style_pick.h"
#include "models/note_kind.h"
#include "models/note_style_override.h"
#include "widgets/canvas/canvas_mode_handle.h"
#include "widgets/dialogs/master_password_dialog.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QDate>
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class BacklinksPanelController;
class EditorPaneState;
class NoteEntry;
class SnackBarHost;
struct PageLayoutUpdate;

// What reaches a mounted pane: the page keeps one per tab (and one for the
// single pane); the pane registers itself while it is mounted.
class EditorPaneKey {
public:
    EditorPaneState* currentState() const;
    bool isMounted() const { return !state_.isNull(); }

private:
    friend class EditorPaneState;
    QPointer<QObject> state_;
};
using EditorPaneKeyPtr = std::shared_ptr<EditorPaneKey>;

// The pane's arguments, in the order the pane declares them; callbacks the
// caller leaves empty are not offered.
struct EditorPaneArgs {
    std::shared_ptr<NoteEntry> note;
    // Shown by the vault's start, not by the user: a text field keeps the keyboard.
    bool openedByStart = false;
    AppSettings settings;     // the note's effective settings
    AppSettings appSettings;  // the page's, unresolved
    // Shared with the page's other panes.
    links::NoteTitleSet linkTargets;
    QString paperColorHex;
    // The note's content changed: the host marks it dirty and saves it.
    std::function<void()> onContentChanged;
    std::function<void(const QString& markdown)> onSaveRequested;
    // Header metadata was taken from the stored document.
    std::function<void()> onMetaRestored;
    std::function<void(const QString& text)> onOpenLink;
    // A whiteboard of the note went live (the shell keeps its handle) and
    // none is live any more; handed to the editor as they are.
    // A note for a whiteboard's reference card: (id, title), none when
    // cancelled or when there is none to pick.
    std::function<QCoro::Task<std::optional<std::pair<QString, QString>>>()> onPickNote;
    std::function<void(CanvasModeHandle handle)> onEnterCanvasMode;
    std::function<void()> onExitCanvasMode;
    std::function<QCoro::Task<QByteArray>(QString resourceId)> onLoadAttachment;
    // Stores a local file as an attachment of the note: its "att://" URL,
    // or nothing. Without it the pane offers no image or attachment insert.
    std::function<QCoro::Task<std::optional<QString>>(QString path)> onImportAttachment;
    std::function<QCoro::Task<void>(QString oldTitle, QString newTitle)> onTitleChanged;
    std::function<void()> onNewNote;
    // A new note made with the given Markdown; absent where nothing makes notes.
    std::function<void(const QString& markdown)> onNewNoteWithContent;
    // The export panel for this note (the editor menu's "Export...").
    std::function<void()> onShowExport;
    std::function<void()> onTagsChanged;
    // The header's tag popover offers the tag center through this (a
    // window without one passes nothing; the button then only closes).
    std::function<void()> onOpenTagCenter;
    // The AI menu's "Knowledge Organizer"; the entry is offered only when set.
    std::function<void()> onShowKnowledgeOrganizer;
    std::function<void()> onPinnedChanged;
    std::function<void()> onHiddenChanged;
    // When given, the owner changes the kind; the pane changes nothing.
    std::function<void(NoteKind kind)> onKindChanged;
    std::function<void(double size)> onEditorFontSizeChanged;
    // New application settings from the pane: the owner adopts and saves
    // them. Without it the pane saves them itself.
    std::function<void(const AppSettings& settings)> onSettingsChanged;
    // The page style editors write through these. The pane has already set
    // the note's override when it tells the owner to save the note. Without
    // the note and kind callbacks only the global level is offered.
    std::function<void()> onNoteStyleChanged;
    std::function<void(NoteKind kind, const std::optional<NoteStyleOverride>& theme)> onKindThemeChanged;
    std::function<void(const PageLayoutUpdate& update)> onPageLayoutChanged;
    // A global pick of the Page Settings dialog.
    std::function<void(const EditorStylePick& pick)> onStylePicked;
    // The edge handle finished its introduction: the owner keeps that in the
    // settings it holds and saves. Without it the pane saves the flag itself.
    std::function<void()> onToolboxIntroShown;
    // The toolbox opened (true) or closed (false).
    std::function<void(bool open)> onToolboxOpenChanged;
    // Shows or hides the AI chat beside a rectangle in global coordinates;
    // the edge handle offers its AI zone only when given.
    std::function<void(QRectF globalRect)> onAiChatAt;
    // The creation date dialog: the day picked, or none when dismissed. The
    // app's calendar over the pane when empty.
    std::function<QCoro::Task<std::optional<QDate>>(QDate initial)> pickCreationDate;
    // The size of a new table, (rows, columns), or none when dismissed. The
    // app's dialog over the pane when empty.
    std::function<QCoro::Task<std::optional<std::pair<int, int>>>()> askTableSize;
    bool focusMode = false;
    std::function<void(std::shared_ptr<NoteEntry>)> onOpenNote;
    // Another note's saved text for embed and reference cards.
    blocks::EmbedContentLoader onGetEmbedContent;
    // The linkable blocks of the note of a title, for block links.
    std::function<QCoro::Task<QList<links::NoteBlockInfo>>(QString title)> onFetchNoteBlocks;
    // A hovered wiki link's card: the linked note's Markdown from the
    // target's heading (none shows the plain tooltip), and its tags.
    std::function<QCoro::Task<std::optional<QString>>(QString target)> onQueryNoteContentForPreview;
    std::function<QCoro::Task<QStringList>(QString target)> onQueryNoteTagsForPreview;
    // The assistant's bridges to other notes: decorations it stored for a
    // note go into the note list and the pane showing it; an answer is
    // appended to a note the user picks.
    std::function<void(QString noteId, QList<Decoration> decorations)> onApplyDecorationsExternally;
    std::function<void(const QString& markdown)> onAppendContentToNote;
    qreal topInset = 0;
    qreal bottomInset = 0;
    EditorPaneKeyPtr key;
    // After a note password was set (true) or removed (false).
    std::function<void(bool locked)> onNoteLockChanged;
    std::function<void(const QString& text)> showSnack;
    // The lock's dialogs; the app's over the pane's view when empty.
    std::function<QCoro::Task<MasterPasswordResult>()> askNewNotePassword;
    std::function<QCoro::Task<bool>(MasterPasswordValidate verify, std::optional<QString> hint)> askRemoveNotePassword;
    // The vault's reminders as the AI chat hands them to the model, and a
    // reminder made from a title the chat took from a reply.
    std::function<QString()> buildReminderContextForAi;
    std::function<void(const QString& title)> aiCreateReminder;
    // The notes the library lists: footer links open one of them.
    std::function<QList<std::shared_ptr<NoteEntry>>()> allNotes;
    // The platform's dialog for one image file; the path, or none.
    std::function<QCoro::Task<std::optional<QString>>()> pickImageFile;
    // Where the editor shows its passing messages; owned by the host.
    SnackBarHost* snackBarHost = nullptr;
    // The note's links, shown under the page in the classic layout.
    std::shared_ptr<BacklinksPanelController> backlinksPanel;
};
