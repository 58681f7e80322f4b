#pragma once
// What a part of the editor pane sees of the pane it belongs to: the note and
// the host's arguments, the rich editor built for the note, the pane's clock
// and timers, the commands parts offer, and the changes every part may follow.
// The pane implements it; a part holds it and never includes the pane's own
// header, so a change to one part recompiles only the part and its users.
#include "core/commands/command_bindings.h"
#include "utils/clock.h"
#include "utils/timer_source.h"
#include "widgets/editor_pane/editor_pane_args.h"
#include "widgets/editor_pane/editor_pane_part.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class MarkdownSourceMode;
class RichDocEditor;
class WysController;

class EditorPaneContext : public QObject {
    Q_OBJECT

public:
    ~EditorPaneContext() override;

    // ---- The note ----------------------------------------------------------
    const EditorPaneArgs& args() const { return args_; }
    // Parts that take new settings, paper or link targets write them here.
    EditorPaneArgs& mutableArgs() { return args_; }
    std::shared_ptr<NoteEntry> note() const { return args_.note; }
    QString noteId() const;
    QString title() const;
    bool isWysiwyg() const { return args_.settings.previewMode == u"wysiwyg"; }
    bool isModernLayout() const { return args_.settings.editorLayoutMode == u"modern"; }
    bool isFixedPageMode() const { return args_.settings.pageSizeMode == u"fixed"; }
    // Notes kept as a stored block document (".md.enc"), not as Markdown.
    bool isPrimaryJsonNote() const;
    static bool isPrimaryJsonPath(const QString& path);
    static QString noteIdFromPath(const QString& path);
    // The window's width as the view reports it.
    qreal windowWidth() const { return windowWidth_; }
    // The integrity check moved the note's files to quarantine: it is not
    // opened, and nothing of it is written.
    bool isQuarantined() const { return !quarantine_.isEmpty(); }
    // The vault is open read-only here (another app has it): the note shows
    // and takes no typing.
    bool isReadOnly() const { return readOnly_; }

    // ---- Lifetime, clock and timers ----------------------------------------
    bool isMounted() const { return mounted_; }
    // The editor shows the note (restore done and the editor built).
    bool isLoaded() const { return loaded_; }
    // Expires when the pane goes: callbacks that outlive it check it first.
    std::weak_ptr<bool> aliveToken() const { return alive_; }
    const std::shared_ptr<TimerSource>& timers() const { return timers_; }
    const std::shared_ptr<const Clock>& clock() const { return clock_; }
    // Runs `fn` after the next frame, or `delay` later, unless the pane is
    // gone by then.
    virtual void afterFrame(std::function<void()> fn) = 0;
    virtual void later(std::chrono::milliseconds delay, std::function<void()> fn) = 0;

    // ---- The rich editor ---------------------------------------------------
    // The controller of the editor shown; a new one comes with each note.
    WysController* controller() const { return controller_.get(); }
    // None in source mode and until the first editor is built.
    virtual RichDocEditor* editorItem() const = 0;
    // Counts the notes the pane has shown: work started for one compares it
    // before it lands.
    qint64 editorGeneration() const { return editorGeneration_; }
    // A fresh editor on what the pane last restored.
    virtual void rebuildEditor() = 0;
    virtual void focusEditor() = 0;
    virtual void scrollToBlockById(const QString& blockId) = 0;
    // Runs `command` on the controller in rich mode only.
    void inRichMode(const std::function<void(WysController&)>& command);

    // What the pane shows, as Markdown.
    virtual QString currentContent() const = 0;

    // ---- The Markdown source mode ------------------------------------------
    // The source text is written into the note's stored document now.
    virtual void persistSourceNow() = 0;
    virtual void placeSourceCaret(int offset) = 0;
    // The source half of the pane (its field and text), there in both modes.
    virtual MarkdownSourceMode* source() const = 0;
    // The source field's selection replaced by the text, the caret after it;
    // a field that never had a caret takes it at the end.
    virtual void insertTextAtCursor(const QString& text) = 0;
    // The note's body becomes the text; the source field shows it too.
    virtual void rewriteBody(const QString& text) = 0;

    // ---- Services of the pane every part may use ------------------------
    // The note's metadata changed in place: the next draft carries it.
    virtual void flushMetaChange() = 0;
    // The stored document is written again for metadata it carries, debounced.
    virtual void saveMetaDebounced() = 0;
    // New application settings: the host adopts and saves them, the pane
    // resolves the note's style over them.
    virtual QCoro::Task<void> handleSettingsChanged(AppSettings settings) = 0;
    // The header shows changed metadata (the owner is told by the caller).
    virtual void rebuildHeader() = 0;
    // A header field or the cover changed: the note is marked, the header
    // shows it, the owner is told and the metadata saved.
    void storeHeaderChange();
    // The note's style is resolved over the settings again and shown.
    virtual void restyle() = 0;
    // The bytes of an attachment of the note; none when it cannot be read.
    QCoro::Task<std::optional<QByteArray>> resolveResourceBytes(QString resourceId);
    // The note's complete new tag list: the note, its header and its owner take it.
    virtual void setNoteTags(const QStringList& tags) = 0;

    // ---- Parts and their commands --------------------------------------------
    const std::vector<EditorPanePart*>& parts() const { return parts_; }
    template <typename P>
    P* part() const {
        for (EditorPanePart* p : parts_) {
            if (auto* hit = qobject_cast<P*>(p)) return hit;
        }
        return nullptr;
    }
    // For QML: the part named `name`, or null.
    Q_INVOKABLE QObject* part(const QString& name) const;
    // What a part does for one of the commands' pane operations, and whether
    // it can now (absent: always).
    void registerOperation(PaneOperation operation, std::function<void()> run, std::function<bool()> available = {});

Q_SIGNALS:
    // Another note, or the same note in another mode.
    void noteSwitched();
    void loadedChanged();
    void editorItemChanged();
    void titleChanged();
    // The paper's colour changed (the note's style or the host's).
    void paperChanged();
    // Metadata the header shows changed.
    void metaChanged();
    // The note's stored version was replaced from outside and is shown now.
    void storedNoteReplaced();
    // The page's size or margins may have changed.
    void pageSetupChanged();
    void windowWidthChanged();
    // The rich editor drafted an edit, or the source text changed.
    void edited();
    // The pane's settings were replaced: what the view reads of them is read again.
    void settingsApplied();
    // New arguments from the host (settings, focus mode): the toolbar looks again.
    void toolbarInputsChanged();

protected:
    EditorPaneContext(EditorPaneArgs args, std::shared_ptr<TimerSource> timers, std::shared_ptr<const Clock> clock,
                      QObject* parent);

    struct Operation {
        std::function<void()> run;
        std::function<bool()> available;
    };

    EditorPaneArgs args_;
    std::shared_ptr<TimerSource> timers_;
    std::shared_ptr<const Clock> clock_;
    std::unique_ptr<WysController> controller_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool mounted_ = true;
    bool loaded_ = false;
    qint64 editorGeneration_ = 0;
    qreal windowWidth_ = 1000;
    // The quarantine run that holds the note's files, or empty.
    QString quarantine_;
    bool readOnly_ = false;
    std::vector<EditorPanePart*> parts_;
    QHash<int, Operation> operations_;
};
