#pragma once
// The slides screen of one deck note: it reads the deck from the note's deck
// block, keeps the slide shown and the screen's modes, applies every edit of
// its views to the deck in memory and writes the deck back into the block it
// came from, 600 ms after the last change and at once when edit mode ends or
// the screen goes. One write runs at a time and the newest deck follows it;
// a failed write keeps the deck unsaved, is shown and tried again. A deck
// changed by another writer is taken in while nothing here is unsaved; with
// edits on both sides this screen's deck is written and the other one kept
// as a note of its own.
#include "models/slides/deck_spec.h"
#include "ui/slides/deck_note_store.h"
#include "ui/slides/slide_theme.h"
#include "utils/timer_source.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtGui/QImage>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

struct CompressionResult;
class AiChatController;
class EditorEdgeHandleController;
class QQuickItem;

// What an imported picture is stored as: the compression's bytes, or a
// picture of a kind the deck does not list (a TIFF) written again as PNG, so
// that name, type and bytes agree (a TIFF no reader here takes keeps its
// bytes with the type "image/tiff"); bytes that are no picture as they came.
struct DeckImageUpload {
    QByteArray bytes;
    QString extension;
    QString mime;
};
DeckImageUpload prepareDeckImage(const QByteArray& input, const QString& fileName, const CompressionResult& compressed);

class SlidesPresentationScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString noteId READ noteId WRITE setNoteId NOTIFY noteIdChanged)
    Q_PROPERTY(QString noteTitle READ noteTitle WRITE setNoteTitle NOTIFY noteTitleChanged)
    Q_PROPERTY(bool canEdit READ canEdit WRITE setCanEdit NOTIFY canEditChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadedChanged)
    Q_PROPERTY(bool hasDeck READ hasDeck NOTIFY loadedChanged)
    Q_PROPERTY(int revision READ revision NOTIFY deckChanged)
    Q_PROPERTY(int count READ count NOTIFY deckChanged)
    Q_PROPERTY(int index READ index WRITE setIndex NOTIFY indexChanged)
    Q_PROPERTY(bool editing READ editing NOTIFY editingChanged)
    Q_PROPERTY(bool notesVisible READ notesVisible WRITE setNotesVisible NOTIFY notesVisibleChanged)
    // The presenter layout in place of the slide; its clock reads the
    // screen's stopwatch, once a second while the layout shows.
    Q_PROPERTY(bool presenterMode READ presenterMode WRITE setPresenterMode NOTIFY presenterModeChanged)
    Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY elapsedChanged)
    Q_PROPERTY(QVariantMap theme READ themeForView NOTIFY deckChanged)
    Q_PROPERTY(QSize canvas READ canvas NOTIFY deckChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(bool unsaved READ hasUnsaved NOTIFY savedChanged)
    // The cinema view's bottom bar: shown while editing, else hidden 3 s
    // after the pointer last moved.
    Q_PROPERTY(bool chromeVisible READ chromeVisible NOTIFY chromeVisibleChanged)
    // The chat about the deck is offered: editable, a model set up and no
    // note password. The right edge's handle opens it.
    Q_PROPERTY(bool aiOffered READ aiOffered NOTIFY aiOfferedChanged)
    Q_PROPERTY(QObject* edgeHandle READ edgeHandleObject CONSTANT)
    Q_PROPERTY(QString paperColorHex READ paperColorHex WRITE setPaperColorHex NOTIFY paperColorHexChanged)
    // The language the model answers in; empty: the one the settings give.
    Q_PROPERTY(QString aiLanguageCode MEMBER aiLanguageCode_ NOTIFY aiLanguageCodeChanged)

public:
    static constexpr std::chrono::milliseconds kSaveDelay{600};
    static constexpr std::chrono::milliseconds kRetryDelay{3000};
    static constexpr std::chrono::milliseconds kChromeHideDelay{3000};
    // Larger pictures are scaled down to this on import.
    static constexpr int kMediaMaxSide = 1920;
    static constexpr int kMediaQuality = 85;

    struct Deps {
        std::shared_ptr<DeckNoteStore> store;
        std::shared_ptr<TimerSource> timers;
        // Microseconds since the epoch, for new slide and image names.
        std::function<qint64()> nowUs;
        // The picture file the user chooses; nothing when dismissed.
        std::function<QCoro::Task<std::optional<QString>>()> pickImage;
        // The AI service has a main provider; the note has a note password.
        std::function<bool()> hasAiProvider;
        std::function<bool(const QString& noteId)> hasNotePassword;
    };

    // The note store, the system's timers and file dialog.
    explicit SlidesPresentationScreenState(QObject* parent = nullptr);
    SlidesPresentationScreenState(Deps deps, QObject* parent = nullptr);
    // Writes what is unsaved; the write ends after the screen is gone.
    ~SlidesPresentationScreenState() override;

    QString noteId() const { return noteId_; }
    // Another note: what is unsaved goes to the note it was read from first.
    void setNoteId(const QString& id);
    QString noteTitle() const { return noteTitle_; }
    void setNoteTitle(const QString& title);
    bool canEdit() const { return canEdit_; }
    void setCanEdit(bool canEdit);
    bool loading() const { return loading_; }
    bool hasDeck() const { return deck_.has_value() && !deck_->slides.isEmpty(); }
    int revision() const { return revision_; }
    int count() const { return deck_ ? static_cast<int>(deck_->slides.size()) : 0; }
    int index() const { return index_; }
    // Clamped to the deck.
    void setIndex(int index);
    bool editing() const { return editing_; }
    bool notesVisible() const { return notesVisible_; }
    void setNotesVisible(bool visible);
    bool presenterMode() const { return presenterMode_; }
    // Turning it on starts the stopwatch when it is not running; nothing here stops it.
    void setPresenterMode(bool on);
    Q_INVOKABLE void togglePresenter() { setPresenterMode(!presenterMode_); }
    // The speaker's console shows (the deck presented in a window of its
    // own): it starts the stopwatch when it is not running and reads it once
    // a second while it shows.
    Q_INVOKABLE void setConsoleShown(bool shown);
    // Zero, and running (also when it never ran).
    Q_INVOKABLE void resetStopwatch();
    qint64 elapsedUs() const;
    QString elapsedText() const { return formatElapsed(elapsedUs()); }
    // 00:00, 01:05, then 1:00:00 from one hour on.
    static QString formatElapsed(qint64 us);
    QVariantMap themeForView() const { return theme().toVariant(); }
    const SlideTheme& theme() const { return slideThemeFor(deck_ ? deck_->theme : QString()); }
    QSize canvas() const { return slideCanvasFor(deck_ ? deck_->aspectRatio : QString()); }
    QString status() const { return status_; }
    // Changes not yet stored: pending, being written or refused.
    bool hasUnsaved() const;
    const std::optional<DeckSpec>& deck() const { return deck_; }

    // The slide as the views draw it (empty for a position outside the deck).
    Q_INVOKABLE QVariantMap slide(int index) const;
    // The nine layouts with their labels in the interface language.
    Q_INVOKABLE QVariantList layouts() const;

    Q_INVOKABLE void toggleEdit();
    Q_INVOKABLE void addSlide();
    Q_INVOKABLE void deleteSlide(int index);
    Q_INVOKABLE void reorderSlide(int from, int gap);
    Q_INVOKABLE void setCurrentLayout(const QString& layout);

    // In-place edits of slide `s`.
    Q_INVOKABLE void setTitle(int s, const QString& text);
    Q_INVOKABLE void setSubtitle(int s, const QString& text);  // empty: absent
    Q_INVOKABLE void setBody(int s, const QString& text);      // empty: absent
    Q_INVOKABLE void setQuoteText(int s, const QString& text); // empty stays empty
    Q_INVOKABLE void setEmphasisValue(int s, const QString& text);
    Q_INVOKABLE void setEmphasisLabel(int s, const QString& text);  // empty: absent
    Q_INVOKABLE void setBulletText(int s, int bullet, const QString& text);
    Q_INVOKABLE void addBullet(int s);
    Q_INVOKABLE void removeBullet(int s, int bullet);
    Q_INVOKABLE void setSpeakerNotes(int s, const QString& text);
    Q_INVOKABLE void createTable(int s);
    Q_INVOKABLE void setCell(int s, int row, int column, const QString& text);
    Q_INVOKABLE void addTableRow(int s);
    Q_INVOKABLE void addTableColumn(int s);
    Q_INVOKABLE void removeTableRow(int s, int row);
    Q_INVOKABLE void removeTableColumn(int s, int column);

    // Media of the current slide.
    Q_INVOKABLE void pickMedia(const QString& resourceId);
    Q_INVOKABLE void removeMedia();
    Q_INVOKABLE void setMediaFit(const QString& fit);
    // Asks for a picture, stores it in the note and shows it on the slide
    // that is current when the store has ended; `importDone` then.
    Q_INVOKABLE void importMedia();
    QCoro::Task<void> importMediaNow();
    // The note's pictures; `mediaListed` with them.
    Q_INVOKABLE void listMedia();
    // A picture for the views, read once and kept; `mediaChanged` when it
    // is read or found unreadable.
    Q_INVOKABLE int mediaState(const QString& resourceId);  // 0 loading, 1 ready, 2 unavailable
    QImage mediaImage(const QString& resourceId) const { return media_.value(resourceId); }

    bool chromeVisible() const { return chromeVisible_ || editing_; }
    Q_INVOKABLE void bumpChrome();

    // The deck's chat: a model answers and the note has no note password.
    bool aiAvailable() const;
    bool aiOffered() const { return canEdit_ && aiAvailable(); }
    // Opens the window's floating chat on this deck, or closes it when open;
    // a chat without any context starts with the note as its context.
    Q_INVOKABLE void openAi();
    // Made at the first opening; released with the screen.
    AiChatController* aiChat() const { return aiChat_; }
    EditorEdgeHandleController* edgeHandle() const { return edgeHandle_; }
    QObject* edgeHandleObject() const;
    QString paperColorHex() const { return paperColorHex_; }
    void setPaperColorHex(const QString& hex);

    // The deck as a file ("pptx" or "pdf"): the save dialog, then the export
    // behind its progress dialog, shown over `from`.
    Q_INVOKABLE void exportDeck(const QString& format, QQuickItem* from);
    // A slide picture's bytes, only by a name that stays in the note.
    QCoro::Task<std::optional<QByteArray>> resolveMedia(QString resourceId);
    // A slide as the slide views read it.
    static QVariantMap slideForView(const DeckSlide& slide);
    Q_INVOKABLE QString sourceLabel(const QString& noteId, const QString& title) const;

    // Writes now what is unsaved (after the write that runs, if one does).
    Q_INVOKABLE void flushNow();
    // No write runs or waits.
    bool writesIdle() const;
    // Reads the note's deck (at the start and for another note).
    QCoro::Task<void> load();

Q_SIGNALS:
    void noteIdChanged();
    void noteTitleChanged();
    void canEditChanged();
    void loadedChanged();
    void deckChanged();
    void indexChanged();
    void editingChanged();
    void notesVisibleChanged();
    void presenterModeChanged();
    void elapsedChanged();
    void statusChanged();
    void savedChanged();
    void mediaChanged(const QString& resourceId);
    void mediaListed(const QStringList& names);
    void importDone();
    // The other version was kept as its own note.
    void otherVersionKept(const QString& noteId);
    void chromeVisibleChanged();
    void aiOfferedChanged();
    void paperColorHexChanged();
    void aiLanguageCodeChanged();

private:
    struct Writes;
    void changed();
    void scheduleSave(std::chrono::milliseconds delay);
    void startWrites();
    void reportWrite(bool written, const QString& failure, std::optional<QString> keptId);
    void onNoteChanged(const QString& noteId);
    QCoro::Task<void> reloadIfUnchangedHere();
    DeckSlide* slideAt(int s);
    void setStatus(const QString& text);

    Deps deps_;
    QString noteId_;
    QString noteTitle_;
    bool canEdit_ = true;
    bool loading_ = true;
    bool started_ = false;
    std::optional<DeckSpec> deck_;
    int revision_ = 0;
    int index_ = 0;
    bool editing_ = false;
    bool notesVisible_ = false;
    bool presenterMode_ = false;
    bool consoleShown_ = false;
    void showsTime(bool shown);
    std::optional<qint64> stopwatchStartUs_;
    std::unique_ptr<TimerSource::Handle> tickTimer_;
    void tick();
    // Changed here since the deck was last handed to the writes.
    bool dirty_ = false;
    // Another writer may have changed the note while this screen wrote.
    bool changedWhileBusy_ = false;
    bool failureShown_ = false;
    QString status_;
    std::unique_ptr<TimerSource::Handle> saveTimer_;
    bool chromeVisible_ = true;
    std::unique_ptr<TimerSource::Handle> chromeTimer_;
    // The writes of the note the deck came from; outlives the screen.
    std::shared_ptr<Writes> writes_;
    quint64 loadTurn_ = 0;
    QHash<QString, QImage> media_;
    QHash<QString, int> mediaStates_;
    // The chat.
    void setUpAi();
    void releaseAi();
    void recheckAiOffered();
    bool aiOfferedShown_ = false;
    int providersListener_ = -1;
    AiChatController* aiChat_ = nullptr;
    EditorEdgeHandleController* edgeHandle_ = nullptr;
    QString paperColorHex_;
    QString aiLanguageCode_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
