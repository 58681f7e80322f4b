#pragma once
// The picker a decoration is chosen from: chips for the recently used
// stickers and for each pack, and the chosen tab's tiles. The editor places
// the entry it answers; the ink canvas and the whiteboard take a decoration
// made from it. A pick from a grid or from the recent tab is remembered in
// the vault's recent list, which orders the packs the next time.
#include "core/decoration/decoration_suggester.h"
#include "core/decoration/sticker_pack_registry.h"
#include "widgets/dialogs/dialog_host.h"

#include <QtCore/QStringList>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtGui/QColor>

#include <functional>
#include <optional>

#include "core/sticker/material_library_service.h"
#include "utils/timer_source.h"

#include <memory>

class RecentUsageService;

// The open note the panel was opened for: the suggestions row reads it.
struct StickerPanelNote {
    QString title;
    QString content;  // Markdown
    NoteKind kind = NoteKind::note;
};

struct StickerPanelInputs {
    QStringList favoritePackIds;
    QString paperColorHex;
    // None: the vault's shared list.
    RecentUsageService* recent = nullptr;
    // None: the machine's library.
    MaterialLibraryService* library = nullptr;
    std::shared_ptr<TimerSource> timers = TimerSource::system();
    // None: no suggestions row.
    std::optional<StickerPanelNote> note;
};

class StickerPanelState : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through showStickerPickerDialog")
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
    Q_PROPERTY(QString paperColorHex READ paperColorHex CONSTANT)
    Q_PROPERTY(QColor paperColor READ paperColor CONSTANT)
    Q_PROPERTY(QColor inkColor READ inkColor CONSTANT)
    Q_PROPERTY(QColor mutedColor READ mutedColor CONSTANT)
    Q_PROPERTY(QVariantList tabs READ tabs NOTIFY changed)
    Q_PROPERTY(QString selectedTab READ selectedTab NOTIFY changed)
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY changed)
    Q_PROPERTY(double offsetX READ offsetX NOTIFY moved)
    Q_PROPERTY(double offsetY READ offsetY NOTIFY moved)
    Q_PROPERTY(double panelMaxHeight READ panelMaxHeight NOTIFY layoutChanged)
    // The library tab: its items' ids, what it says, and its actions' state.
    Q_PROPERTY(QStringList libraryItems READ libraryItems NOTIFY libraryChanged)
    Q_PROPERTY(bool libraryLoaded READ libraryLoaded NOTIFY libraryChanged)
    Q_PROPERTY(QString libraryNote READ libraryNote NOTIFY libraryChanged)
    Q_PROPERTY(QString libraryError READ libraryError NOTIFY libraryChanged)
    Q_PROPERTY(bool adding READ adding NOTIFY libraryChanged)
    Q_PROPERTY(bool pasting READ pasting NOTIFY libraryChanged)
    // "AI Generate": shown while AI is set up; busy while its dialog is open.
    Q_PROPERTY(bool aiGenerateShown READ aiGenerateShown NOTIFY libraryChanged)
    Q_PROPERTY(bool aiGenerating READ aiGenerating NOTIFY libraryChanged)
    // The suggestions row: shown for a note while AI is set up.
    Q_PROPERTY(bool suggestionsShown READ suggestionsShown NOTIFY suggestionsChanged)
    Q_PROPERTY(QString suggestStatus READ suggestStatus NOTIFY suggestionsChanged)
    Q_PROPERTY(QVariantList suggestions READ suggestions NOTIFY suggestionsChanged)
public:
    static constexpr int kRecentTiles = 12;
    static inline const QString kRecentTab = QStringLiteral("__recent__");
    static inline const QString kLibraryTab = QStringLiteral("__library__");

    explicit StickerPanelState(StickerPanelInputs inputs, QObject* parent = nullptr);
    ~StickerPanelState() override;

    QVariantMap texts() const { return texts_; }
    QString paperColorHex() const { return inputs_.paperColorHex; }
    QColor paperColor() const { return paper_; }
    QColor inkColor() const { return ink_; }
    QColor mutedColor() const;
    // {id, kind ("recent", "pack"), label, icon}
    QVariantList tabs() const { return tabs_; }
    QString selectedTab() const { return selected_; }
    // {resourceId, sticky (bool), color (a sticky note's fill)}
    QVariantList tiles() const { return tiles_; }
    double offsetX() const { return offsetX_; }
    double offsetY() const { return offsetY_; }
    // Wide windows: 0.8 × the window's height, at most 720.
    static double panelMaxHeightFor(double windowHeight);
    double panelMaxHeight() const { return panelMaxHeightFor(windowHeight()); }
    // The tabs' packs in the order shown, the library left out while it has no view.
    const QList<StickerPack>& packs() const { return packs_; }
    // What the recent tab shows, newest first, at most 12.
    const QList<StickerSpec>& recentEntries() const { return recent_; }

    QStringList libraryItems() const;
    bool libraryLoaded() const { return libraryLoaded_; }
    // Why the library is off (empty while it works).
    QString libraryNote() const;
    QString libraryError() const { return libraryError_; }
    bool adding() const { return adding_; }
    bool pasting() const { return pasting_; }
    bool aiGenerateShown() const;
    bool aiGenerating() const { return aiOpen_; }
    // Opens the AI sticker dialog over `context`; ignored while it is open
    // and for 2 s after it closed (a double tap opens it once).
    Q_INVOKABLE void openAiGenerate(QQuickItem* context);
    QCoro::Task<void> runAiGenerate(QQuickItem* context);

    bool suggestionsShown() const;
    // "idle", "loading", "results" or "error".
    QString suggestStatus() const { return suggestStatus_; }
    // {resourceId, reason, sticky, color}; entries without an icon are left out.
    QVariantList suggestions() const;
    // Asks the suggester for 4 (the "AI Pick" button and "Retry").
    Q_INVOKABLE void runSuggest();
    QCoro::Task<void> suggestNow();
    Q_INVOKABLE void dismissSuggestions();
    // A suggestion's tile: answered without entering the recent list.
    Q_INVOKABLE void pickSuggestion(const QString& resourceId);

    // The text shown for an addition's failure token.
    static QString errorTextFor(const QString& token);

    // One image from the file chooser, made ready and added.
    Q_INVOKABLE void addFromFile();
    // A PNG, else a JPEG, from the clipboard.
    Q_INVOKABLE void pasteFromClipboard();
    // After the user confirms, over `context`.
    Q_INVOKABLE void removeLibraryItem(const QString& resourceId, QQuickItem* context);
    QCoro::Task<void> runAdd();
    QCoro::Task<void> runPaste();
    QCoro::Task<void> runRemove(QString resourceId, QQuickItem* context);
    QCoro::Task<void> refreshLibrary();
    // Adds ready bytes, or shows why not.
    QCoro::Task<void> addBytes(QByteArray bytes, QString displayName);

    Q_INVOKABLE void selectTab(const QString& id);
    // A tile of the shown tab: remembered as used, then answered.
    Q_INVOKABLE void pick(const QString& resourceId);
    Q_INVOKABLE void close();
    // A drag of the header on a wide window moves the dialog.
    Q_INVOKABLE void dragBy(double dx, double dy);
    void escapePressed() override { close(); }
    void outsideTapped() override { close(); }

    std::optional<StickerSpec> result() const { return result_; }

    // The recent ids resolved to entries: seal stamps only in Chinese, unknown ids skipped.
    static QList<StickerSpec> resolveRecent(const QStringList& recentIds, bool chinese,
                                            const QList<MaterialLibraryItem>& library = {});
    // Whether a grid shows the entry: "stamp-cn-…" only in a Chinese interface.
    static bool shownInGrid(const StickerSpec& spec, bool chinese);

Q_SIGNALS:
    void changed();
    void moved();
    void libraryChanged();
    void suggestionsChanged();

private:
    RecentUsageService& recentService() const;
    MaterialLibraryService& library() const;
    void showError(const QString& text);
    void rebuild();
    void fillTiles();
    std::optional<StickerSpec> shownEntry(const QString& resourceId) const;

    StickerPanelInputs inputs_;
    QColor paper_;
    QColor ink_;
    QVariantMap texts_;
    QList<StickerPack> packs_;
    QList<StickerSpec> recent_;
    QVariantList tabs_;
    QString chosenTab_;
    QString selected_;
    QVariantList tiles_;
    double offsetX_ = 0;
    double offsetY_ = 0;
    std::optional<StickerSpec> result_;
    QList<MaterialLibraryItem> libraryItems_;
    bool libraryLoaded_ = false;
    QString libraryError_;
    bool adding_ = false;
    bool pasting_ = false;
    std::unique_ptr<TimerSource::Handle> errorClear_;
    bool aiOpen_ = false;
    std::unique_ptr<TimerSource::Handle> aiCooldown_;
    QString suggestStatus_ = QStringLiteral("idle");
    QList<DecorationSuggestion> suggested_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The chosen entry, or none when the panel was closed.
QCoro::Task<std::optional<StickerSpec>> showStickerPickerDialog(QQuickItem* context, QStringList favoritePackIds,
                                                                QString paperColorHex,
                                                                std::optional<StickerPanelNote> note = std::nullopt);
// The same for a surface that places decorations itself: a new decoration
// with an empty id made from the chosen entry.
QCoro::Task<std::optional<Decoration>> pickDecorationFromStickerPanel(QQuickItem* context, QString paperColorHex);
