#pragma once
// The editor pane of one note as the home page and the editor window see
// it: the note's paragraphs in a block editor, saved through the note store,
// and the save chain the page asks for before a note is left. The rich
// editor's own block kinds, source mode, toolbox and header come with their
// subsystems; until then the pane edits the note's text blocks as
// paragraphs and keeps every other block of the stored document as it was.
#include "core/app_settings/app_settings.h"
#include "utils/json.h"
#include "widgets/dialogs/master_password_dialog.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class NoteEntry;
namespace docedit {
class Document;
class DocumentComposer;
class Editor;
class DocumentEditorItem;
}  // namespace docedit

class EditorPaneState;

// What reaches a mounted pane: the page keeps one per tab (and one for the
// single pane); the pane registers itself while it is mounted.
class EditorPaneKey {
public:
    EditorPaneState* currentState() const { return state_.data(); }
    bool isMounted() const { return !state_.isNull(); }

private:
    friend class EditorPaneState;
    QPointer<EditorPaneState> state_;
};
using EditorPaneKeyPtr = std::shared_ptr<EditorPaneKey>;

// The pane's arguments, in the order the pane declares them; callbacks the
// caller leaves empty are not offered.
struct EditorPaneArgs {
    std::shared_ptr<NoteEntry> note;
    AppSettings settings;     // the note's effective settings
    AppSettings appSettings;  // the page's, unresolved
    QStringList linkTargets;
    QString paperColorHex;
    std::function<void()> onContentChanged;
    std::function<void(const QString& markdown)> onSaveRequested;
    std::function<void()> onMetaRestored;
    std::function<void(const QString& text)> onOpenLink;
    std::function<QCoro::Task<QByteArray>(QString resourceId)> onLoadAttachment;
    std::function<QCoro::Task<void>(QString oldTitle, QString newTitle)> onTitleChanged;
    std::function<void()> onNewNote;
    std::function<void()> onTagsChanged;
    std::function<void()> onPinnedChanged;
    std::function<void()> onHiddenChanged;
    bool focusMode = false;
    std::function<void(std::shared_ptr<NoteEntry>)> onOpenNote;
    qreal topInset = 0;
    qreal bottomInset = 0;
    EditorPaneKeyPtr key;
    // After a note password was set (true) or removed (false).
    std::function<void(bool locked)> onNoteLockChanged;
    std::function<void(const QString& text)> showSnack;
    // The lock's dialogs; the app's over the pane's view when empty.
    std::function<QCoro::Task<MasterPasswordResult>()> askNewNotePassword;
    std::function<QCoro::Task<bool>(MasterPasswordValidate verify, std::optional<QString> hint)> askRemoveNotePassword;
};

class EditorPaneState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the home page")
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(QString noteId READ noteId CONSTANT)
    Q_PROPERTY(bool loaded READ isLoaded NOTIFY loadedChanged)
    Q_PROPERTY(QString paperColor READ paperColor CONSTANT)
    Q_PROPERTY(qreal topInset READ topInset CONSTANT)
    Q_PROPERTY(qreal bottomInset READ bottomInset CONSTANT)
    Q_PROPERTY(bool noteLocked READ noteLocked NOTIFY noteLockChanged)
    Q_PROPERTY(QString lockTooltip READ lockTooltip NOTIFY noteLockChanged)

public:
    explicit EditorPaneState(EditorPaneArgs args, QObject* parent = nullptr);
    ~EditorPaneState() override;

    const EditorPaneArgs& args() const { return args_; }
    std::shared_ptr<NoteEntry> note() const { return args_.note; }
    QString noteId() const;
    QString title() const;
    QString paperColor() const { return args_.paperColorHex; }
    qreal topInset() const { return args_.topInset; }
    qreal bottomInset() const { return args_.bottomInset; }
    bool isMounted() const { return mounted_; }
    bool isLoaded() const { return loaded_; }

    // Reads the note's document (the note store, or the entry's body for a
    // note that has none yet). Completes when the pane shows it.
    QCoro::Task<void> load();

    // ---- Note lock ---------------------------------------------------------
    bool noteLocked() const;
    QString lockTooltip() const;
    // Sets a note password on a note without one, removes it from a note
    // with one (after the password was proven). Completes when stored.
    QCoro::Task<void> handleToggleNoteLock();
    Q_INVOKABLE void toggleNoteLock();

    // ---- The save chain ----------------------------------------------------
    // Hands the edited document to the note store and starts writing it at
    // once; does not wait.
    void flushSaveChain();
    // The same; completes once the note store wrote the note.
    QCoro::Task<void> flushSaveChainAsync();
    // The rich editor exports no Markdown of its own here: false.
    bool flushWysMarkdownBeforeLeave() { return false; }
    void scrollToBlockById(const QString& blockId);
    // The note's metadata changed outside the document: save it too.
    void flushMetaChange();
    // The last block scrolled to (for the view).
    QString scrolledBlockId() const { return scrolledBlockId_; }

    // ---- Editing -----------------------------------------------------------
    docedit::Editor* editor() const { return editor_.get(); }
    // The paragraphs' texts, in order.
    QStringList paragraphs() const;
    // Replaces the text of paragraph `index` (appending one at the end):
    // what typing does, for tests and scripted use.
    Q_INVOKABLE void setParagraph(int index, const QString& text);
    // The view gives its editing surface.
    Q_INVOKABLE void attachItem(QObject* item);
    // The block document as the note store keeps it.
    Json blockDocument() const;
    // Saves pending edits now (the view leaves, or a scheduled save).
    bool hasUnsavedEdits() const { return unsavedEdits_; }

Q_SIGNALS:
    void titleChanged();
    void loadedChanged();
    void scrollRequested(const QString& blockId);
    void noteLockChanged();

private:
    void onEdited();
    void hand();
    void install(Json doc);

    EditorPaneArgs args_;
    bool mounted_ = true;
    bool loaded_ = false;
    bool unsavedEdits_ = false;
    QString scrolledBlockId_;
    // The stored document; paragraphs replace its text blocks on save.
    Json base_ = Json::object();
    std::unique_ptr<docedit::Document> document_;
    std::unique_ptr<docedit::DocumentComposer> composer_;
    std::unique_ptr<docedit::Editor> editor_;
    QPointer<docedit::DocumentEditorItem> item_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
