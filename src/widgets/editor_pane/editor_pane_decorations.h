#pragma once
// The note's decorations as the pane keeps them: the working list the layer
// over the page shows, what every edit reported by the layer does to it (one
// undo step per whole gesture), adding from the catalogue and pasting, the
// repair after loading, and the save through the note's metadata.
#include "widgets/decorations/decoration_edit_sink.h"
#include "widgets/decorations/decoration_layer.h"
#include "widgets/decorations/decoration_undo_stack.h"
#include "widgets/editor_pane/editor_pane_part.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QMetaObject>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <optional>

struct StickerSpec;

class EditorPaneDecorations : public EditorPanePart, public DecorationLayerHost, public DecorationEditSink {
    Q_OBJECT

public:
    static constexpr int kPerNoteLimit = 50;

    explicit EditorPaneDecorations(EditorPaneContext& pane);

    // The note's style shows decorations (true unless it says otherwise).
    bool showsDecorations() const override;
    DecorationLayerInputs decorationLayerInputs() const override;
    std::optional<DecorationAnchorResolver> decorationAnchorResolver() const override;
    std::optional<QString> decorationBlockTypeOf(const QString& blockId) const override;
    QQuickItem* decorationViewport() const override;
    DecorationEditSink* decorationEdits() override { return disposed_ ? nullptr : this; }
    std::shared_ptr<const Clock> decorationClock() const override;
    void buildingEditor(RichDocEditorParams& params) override;
    void editorBuilt() override;
    void takePendingEdits() override;
    void disposing() override;

    const QList<Decoration>& decorations() const { return decorations_; }
    const DecorationUndoStack& undoStack() const { return undo_; }

    // ---- What the layer reports ------------------------------------------
    void onDragStart(const Decoration& d) override;
    void onDragUpdate(const Decoration& d, QPointF delta) override;
    void onDragEnd(const Decoration& d) override;
    void onTransformUpdate(const Decoration& d, const DecorationTransform& t) override;
    void onTransformEnd(const Decoration& d) override;
    void onExtrasUpdate(const Decoration& d, const Json& extras, std::optional<DecorationTransform> t) override;
    void onDelete(const Decoration& d) override;
    void onPaste(const Decoration& d) override;
    void onAnchorModeToggle(const Decoration& d, bool toFloating) override;
    void onLayerOrderChange(const Decoration& d, DecorationZOrderOp op) override;
    void onTextOverlayActiveChanged(bool active) override;
    void onWheel(double dy) override;
    bool onUndoKey(bool redo) override;

    // Undo or redo one decoration change; false when there is none.
    bool maybeHandleDecorationUndo();
    bool maybeHandleDecorationRedo();

    // A catalogue entry placed on the note, unless the note's limit or its
    // style's density refuses it (with a message).
    void addDecorationFromSpec(const StickerSpec& spec);
    // Whether one more decoration may be made; says why not.
    bool ensureCanCreateDecoration();
    // The system clipboard's decoration, when it holds one, is pasted (or
    // refused at the limit): true either way, and its text is never pasted.
    QCoro::Task<bool> decorationPasteHook();
    // The list another part of the application already stored for this note.
    void applyExternalDecorations(const QList<Decoration>& list);
    // The list with every decoration anchored to a block the stored
    // document lacks made free at the same offsets; none when none is.
    static std::optional<QList<Decoration>> freeOrphanedDecorations(QList<Decoration> list, const Json& doc);
    // The cap of a page density: 5 "minimal", 20 "normal", else none.
    static std::optional<int> capForDensity(const QString& density);

    // The sticker panel over the page; its choice lands on the note it was opened for.
    Q_INVOKABLE void openStickerPanel();
    QCoro::Task<void> runStickerPanel();
    // The user stickers' pictures copied into the vault and their hashes recorded.
    QCoro::Task<void> materializeUserStickers();
    // The vault hashes of a finished copy put into the current list; false when none was new.
    bool takeOverHashes(const QList<Decoration>& copied);
    // A catalogue entry by its id placed as the panel's choice is.
    Q_INVOKABLE void addSticker(const QString& resourceId);

signals:
    // The list, the paper or the editor's viewport changed.
    void decorationLayerChanged();
    // Pending edits of the layer (a sticky note being typed) are taken now.
    void decorationCommitRequested();

private:
    void adoptNoteList();
    void setList(QList<Decoration> list);
    void persist();
    std::optional<qsizetype> indexOf(const QString& id) const;
    void snack(const QString& text, int ms);
    QCoro::Task<void> repairAfterLoad();

    QList<Decoration> decorations_;
    QString listFile_;
    QString repairedFile_;
    DecorationUndoStack undo_;
    QHash<QString, Decoration> dragStart_;
    std::optional<Decoration> transformStart_;
    int seq_ = 0;
    qint64 lastPasteMicros_ = 0;
    QMetaObject::Connection viewport_;
    // The pane is going: the layer must not read it any more.
    bool disposed_ = false;
    // The sticker panel is open for this pane: a second request waits for it.
    bool panelOpen_ = false;
    int repairTicket_ = 0;
};
