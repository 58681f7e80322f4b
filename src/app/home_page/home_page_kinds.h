#pragma once
// Note kinds and paper colours on the home page: the kind a listed note reads
// as, the kind changed from the note's header (with its recommended page
// style offered), the vault's cache of paper colours for the library, and
// the paper colour of tabs and the narrow layout.
#include "app/home_page/home_page_kinds_peers.h"
#include "app/home_page/home_page_part.h"
#include "core/library/note_kinds.h"
#include "models/note_kind.h"

#include <QCoro/QCoroTask>
#include <QtCore/QMap>
#include <QtCore/QPointF>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class FrostedMenuEntry;
class NoteEntry;

class HomePageKinds : public HomePagePart {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A part of the home page")

public:
    HomePageKinds(HomePageContext& context, std::unique_ptr<HomePageKindsPeers> peers);
    ~HomePageKinds() override;

    // Kind names in the interface language, in picker order.
    static QMap<NoteKind, QString> kindLabels();
    NoteKind effectiveKind(const NoteEntry& note) const;

    // The header (or the Properties tab) set a new kind: it is saved, a task
    // gets its to-do skeleton, and the kind's recommended style is offered.
    QCoro::Task<void> handleHeaderKindChanged(std::shared_ptr<NoteEntry> note, NoteKind kind);

    // ---- Kind picker ---------------------------------------------------------
    // The kinds in picker order, the current one checked in the primary colour.
    static QList<FrostedMenuEntry*> kindPickerEntries(NoteKind current, const QColor& primary, const QColor& onSurface);
    // Its top-left corner: up and left of the page's centre.
    static QPointF kindPickerOrigin(QPointF pageCentre) { return pageCentre - QPointF(100, 120); }
    // A menu of the kinds at the page's centre; needs a current note and a laid-out page.
    void showKindPicker();
    // The picker's choice for the current note: a new kind is saved (a task
    // gets its skeleton); the picker never offers the style.
    void pickKind(NoteKind kind);

    // ---- Style hints ---------------------------------------------------------
    void loadStyleHints();
    // None forgets the note's hint. The file is written in the background.
    void saveStyleHint(const QString& noteId, const std::optional<QString>& colour);
    const library::StyleHints& styleHints() const { return hints_; }
    // The current note's override as its stored document holds it; the
    // hint follows it.
    QCoro::Task<void> reloadCurrentNoteStyleOverride();

    // ---- Paper colours -------------------------------------------------------
    // The library's: override, hint, kind theme, then the setting.
    QString resolveNotePaperHex(const NoteEntry& note) const;
    // Tabs and the narrow layout: the style cascade without hints.
    QColor resolvedPaperColorForNote(const NoteEntry& note) const;
    // The active tab's paper, the surface without tabs.
    QColor mobilePaperColor(const QColor& surface) const;
    bool mobilePaperIsLight(const QColor& surface) const;

    // ---- Templates folder ----------------------------------------------------
    // "templates" with "full" and "snippet" in the open vault, made when
    // missing, read by the template manager beside its own folder; without
    // a vault the manager reads only its own.
    QCoro::Task<void> reloadTemplatesForCurrentVault();
    void firstFrameStep(HomeFrameStep step) override;

private:
    // The kind in memory and saved at once; an active pane of a task gets its skeleton.
    void setKindAndSave(const std::shared_ptr<NoteEntry>& note, NoteKind kind);

    std::unique_ptr<HomePageKindsPeers> peers_;
    library::StyleHints hints_;
    // Templates are read only after the first frame; a vault opened before that waits for it.
    bool templatesStarted_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
