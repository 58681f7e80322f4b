#pragma once
// Pen mode and the note's page ink: the switch (only for notes of an open
// vault, with page ink on in the settings), the room left below the text for
// the ink's lowest stroke, the blob id and anchors the ink layer reports, its
// toolbar's place, and undo and redo, which are the ink's in pen mode.
#include "models/ink/page_ink_anchor.h"
#include "widgets/editor_pane/editor_pane_part.h"
#include "widgets/page_ink/page_ink_native_controller.h"
#include "widgets/page_ink/page_ink_undo_controller.h"

#include <QtCore/QPointF>
#include <QtCore/QString>
#include <QtGui/QColor>

#include <optional>
#include <utility>

class EditorPanePen : public EditorPanePart {
    Q_OBJECT
    Q_PROPERTY(bool penMode READ penMode NOTIFY penModeChanged)
    Q_PROPERTY(bool penAvailable READ isPenAvailable NOTIFY availabilityChanged)
    // The chrome around the page does not take input while the pen writes.
    Q_PROPERTY(bool chromeDisabled READ chromeDisabled NOTIFY penModeChanged)

public:
    explicit EditorPanePen(EditorPaneContext& pane);

    bool penMode() const { return penMode_; }
    bool isPenAvailable() const;
    bool chromeDisabled() const { return penMode_; }
    Q_INVOKABLE void togglePenMode();
    void setPenMode(bool on);
    // The settings turned page ink off: the pen goes with it.
    void leaveIfUnavailable();
    // The lowest ink point as the ink layer reports it.
    void onPageInkBottomChanged(double bottom);
    double inkTailPad() const { return inkTailPad_; }

    // ---- What the ink layer reports after saving its strokes ---------------
    std::optional<QString> pageInkBlobId() const;
    PageInkAnchors pageInkAnchors() const;
    PageInkUndoController& pageInkUndo() { return pageInkUndo_; }
    // The bridge to a native pencil view over the page, where the system gives one.
    PageInkNativeController& pageInkNative() { return pageInkNative_; }
    bool nativePencilKit() const;
    // A new blob id is kept in the note and saved; the same one does nothing.
    void onPageInkBlobIdAssigned(const QString& blobId);
    void onPageInkAnchorsChanged(const PageInkAnchors& anchors);
    // The editor shows the ink's undo state again.
    void onPageInkUndoStateChanged();
    // The layer's toolbar moved or turned: kept in the settings when changed.
    void persistPageInkToolbarOffset(QPointF offset);
    void persistPageInkToolbarVertical(bool vertical);
    // What the ink layer draws over: the note's id (empty without one), its
    // paper, and the editor's scroll moved by a wheel or two fingers.
    QString inkNoteId() const;
    QColor inkPaper() const;
    bool stylusAutoEnter() const;
    QPointF storedToolbarOffset() const;
    bool storedToolbarVertical() const;
    void scrollEditorBy(double dy);
    // In pen mode (can undo, can redo) of the ink; none otherwise.
    std::optional<std::pair<bool, bool>> pageInkUndoState() const;

    void buildingEditor(RichDocEditorParams& params) override;

Q_SIGNALS:
    void penModeChanged();
    void availabilityChanged();

private:
    void recomputeInkTailPad();

    bool penMode_ = false;
    double pageInkBottom_ = 0;
    double inkTailPad_ = 0;
    PageInkUndoController pageInkUndo_;
    PageInkNativeController pageInkNative_;
};
