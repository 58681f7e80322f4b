#pragma once
// The live state of the note header: the four text fields, hover and fold
// state, the metadata line's chips and buttons, and the cover area. The QML
// view lays it out; everything a test would check is decided here.
#include "core/blocks/cover_image_loader.h"
#include "core/blocks/note_header_fields.h"
#include "widgets/virtual_blocks/note_header_builder.h"

#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtCore/QVariantList>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtQml/qqml.h>
#include <QtQuick/QQuickItem>

#include <array>
#include <memory>

class NoteHeaderController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by NoteHeaderComponentBuilder")
    // Layout: 0 default, 1 classic, 2 magazine, 3 newspaper, 4 academic.
    Q_PROPERTY(int layout READ layout NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool supportsSubtitle READ supportsSubtitle NOTIFY changed)
    Q_PROPERTY(bool supportsAuthorLine READ supportsAuthorLine NOTIFY changed)
    Q_PROPERTY(bool supportsAbstract READ supportsAbstract NOTIFY changed)
    Q_PROPERTY(bool supportsCoverImage READ supportsCoverImage NOTIFY changed)
    Q_PROPERTY(QColor paperColor READ paperColor NOTIFY changed)
    Q_PROPERTY(QColor primaryInk READ primaryInk NOTIFY changed)
    Q_PROPERTY(QColor secondaryInk READ secondaryInk NOTIFY changed)
    Q_PROPERTY(QColor highContrastInk READ highContrastInk NOTIFY changed)
    Q_PROPERTY(QString fontFamily READ fontFamily NOTIFY changed)
    Q_PROPERTY(double baseFontSize READ baseFontSize NOTIFY changed)
    Q_PROPERTY(double topPadding READ topPadding NOTIFY changed)
    // Qt alignment of the user's title alignment, 0 when none.
    Q_PROPERTY(int userTitleAlign READ userTitleAlign NOTIFY changed)
    Q_PROPERTY(bool narrow READ narrow NOTIFY changed)
    Q_PROPERTY(bool hovering READ hovering WRITE setHovering NOTIFY changed)
    Q_PROPERTY(bool actionsHovered READ actionsHovered WRITE setActionsHovered NOTIFY changed)
    Q_PROPERTY(bool foldToggleHovered READ foldToggleHovered WRITE setFoldToggleHovered NOTIFY changed)
    Q_PROPERTY(bool headerMetaPinned READ headerMetaPinned NOTIFY changed)
    Q_PROPERTY(bool showMetadata READ showMetadata NOTIFY changed)
    Q_PROPERTY(bool titleDimmed READ titleDimmed NOTIFY changed)
    Q_PROPERTY(bool interactive READ interactive NOTIFY changed)
    // Per field (0 title .. 3 abstract): shown at full strength, else faded in on hover.
    Q_PROPERTY(QVariantList fieldAlwaysShown READ fieldAlwaysShown NOTIFY changed)
    Q_PROPERTY(QString kindIcon READ kindIcon NOTIFY changed)
    Q_PROPERTY(QString kindName READ kindName NOTIFY changed)
    // Tags: [{name, color}] for the chips shown, the "+K" count and tooltip.
    Q_PROPERTY(QVariantList shownTags READ shownTags NOTIFY changed)
    Q_PROPERTY(int overflowCount READ overflowCount NOTIFY changed)
    Q_PROPERTY(QString overflowTooltip READ overflowTooltip NOTIFY changed)
    Q_PROPERTY(QVariantList compactTags READ compactTags NOTIFY changed)
    Q_PROPERTY(int compactOverflowCount READ compactOverflowCount NOTIFY changed)
    Q_PROPERTY(bool hasTags READ hasTags NOTIFY changed)
    // Whether a tap on the tags can edit them: the host gave a tag editor.
    Q_PROPERTY(bool tagsEditable READ tagsEditable NOTIFY changed)
    // Actions area: [{id, icon, tooltip, opacity}] in order.
    Q_PROPERTY(QVariantList actions READ actions NOTIFY changed)
    Q_PROPERTY(int backlinkCount READ backlinkCount NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
    // Cover: 0 nothing to load, 1 loading, 2 picture, 3 failed.
    Q_PROPERTY(int coverStatus READ coverStatus NOTIFY coverChanged)
    Q_PROPERTY(QImage coverImage READ coverImage NOTIFY coverChanged)
    Q_PROPERTY(bool hasCover READ hasCover NOTIFY changed)
    Q_PROPERTY(bool coverHovered READ coverHovered WRITE setCoverHovered NOTIFY changed)
    Q_PROPERTY(bool pastingCover READ pastingCover NOTIFY changed)
    Q_PROPERTY(bool confirmRemoveCover READ confirmRemoveCover NOTIFY changed)
    Q_PROPERTY(bool canRemoveCover READ canRemoveCover NOTIFY changed)
public:
    NoteHeaderController(const NoteHeaderComponentBuilder* builder, NoteHeaderViewModel vm,
                         std::shared_ptr<TimerSource> timers = TimerSource::system(),
                         std::shared_ptr<const Clock> clock = Clock::system(), QObject* parent = nullptr);
    ~NoteHeaderController() override;

    // A new view model (or builder) for the same header: unfocused fields take
    // the new values, a focused one keeps what the user is typing.
    void update(const NoteHeaderComponentBuilder* builder, NoteHeaderViewModel vm);
    // Unregisters, commits focused fields and drops the view. Runs once.
    void dispose();
    bool disposed() const { return disposed_; }
    // The component that showed this state went away; unless another adopts
    // it before the next turn of the event loop, the state is disposed.
    void release();
    void adopt() { released_ = false; }

    // The view, owned by this state.
    QQuickItem* item() const { return item_; }
    void setItem(QQuickItem* item);
    const NoteHeaderViewModel& viewModel() const { return vm_; }

    // ---- fields ----
    Q_INVOKABLE void registerField(int field, QQuickItem* textItem, QQuickItem* hitTarget = nullptr);
    Q_INVOKABLE void fieldFocusChanged(int field);
    // Whether a tap at this window point is the header's: panels and drawers
    // over the header pass their presses on to its tap handlers as well.
    Q_INVOKABLE bool ownsTapAt(const QPointF& scenePosition) const;
    Q_INVOKABLE void fieldTapped(int field);
    Q_INVOKABLE void hitTargetReleased(int field);
    Q_INVOKABLE void submitField(int field);
    // Arrow Down in the title; true when it moved into the body.
    Q_INVOKABLE bool titleArrowDown();
    Q_INVOKABLE QString fieldText(int field) const;

    void focusTitleAtEnd();
    bool focusFieldAt(const QPointF& scenePosition);
    QQuickItem* focusedField() const;
    QQuickItem* titleItem() const;
    bool activeFieldHasSelection() const;
    void activeFieldSelectAll();
    QCoro::Task<void> activeFieldCopy();
    QCoro::Task<void> activeFieldCut();
    QCoro::Task<void> activeFieldPaste();
    std::optional<NoteHeaderField> activeField() const { return activeField_; }

    // ---- metadata line ----
    Q_INVOKABLE void toggleFold();
    Q_INVOKABLE void tagsClicked(QQuickItem* anchor);
    Q_INVOKABLE void expandTags();
    Q_INVOKABLE void openKindMenu(QQuickItem* anchor);
    // Ends the kind menu: a kind name, or empty when dismissed.
    Q_INVOKABLE void kindChosen(const QString& kindName);
    Q_INVOKABLE void triggerAction(const QString& id, QQuickItem* anchor);
    // The narrow sheet's rows [{icon, text, callback}] as of now.
    Q_INVOKABLE QVariantList sheetRows() const;
    Q_INVOKABLE void sheetRowChosen(const QString& callback);

    // ---- cover ----
    Q_INVOKABLE void coverPick();
    Q_INVOKABLE void coverRemove();
    Q_INVOKABLE void coverPaste();

    int layout() const;
    QString title() const { return vm_.fields.title; }
    bool supportsSubtitle() const;
    bool supportsAuthorLine() const;
    bool supportsAbstract() const;
    bool supportsCoverImage() const;
    QColor paperColor() const;
    QColor primaryInk() const;
    QColor secondaryInk() const;
    QColor highContrastInk() const;
    QString fontFamily() const { return vm_.fontFamily.value_or(QString()); }
    double baseFontSize() const { return vm_.baseFontSize; }
    double topPadding() const;
    double ruleUnit() const { return vm_.ruleUnit; }
    int userTitleAlign() const;
    bool narrow() const;
    bool hovering() const { return hovering_; }
    void setHovering(bool on);
    bool actionsHovered() const { return actionsHovered_; }
    void setActionsHovered(bool on);
    bool foldToggleHovered() const { return foldToggleHovered_; }
    void setFoldToggleHovered(bool on);
    bool headerMetaPinned() const;
    bool showMetadata() const;
    bool titleDimmed() const;
    // The export header draws without callbacks: nothing reacts.
    bool interactive() const { return interactive_; }
    void setInteractive(bool on);
    QVariantList fieldAlwaysShown() const;
    QString kindIcon() const;
    QString kindName() const;
    QVariantList shownTags() const;
    int overflowCount() const;
    QString overflowTooltip() const;
    QVariantList compactTags() const;
    int compactOverflowCount() const;
    bool hasTags() const { return !vm_.fields.tags.isEmpty(); }
    bool tagsEditable() const { return interactive_ && bool(callbacks_.onTagsClicked); }
    QVariantList actions() const;
    int backlinkCount() const { return vm_.fields.backlinkCount; }
    QVariantMap texts() const;
    int coverStatus() const { return static_cast<int>(cover_.status()); }
    QImage coverImage() const { return coverImage_; }
    bool hasCover() const { return vm_.fields.coverImageId && !vm_.fields.coverImageId->isEmpty(); }
    bool coverHovered() const { return coverHovered_; }
    void setCoverHovered(bool on);
    bool pastingCover() const { return pastingCover_; }
    bool confirmRemoveCover() const { return confirmRemoveCover_; }
    bool canRemoveCover() const { return static_cast<bool>(callbacks().resolveResourceBytes); }

    // Tests and the export header: whether the tag list shows every tag.
    bool showAllTags() const { return showAllTags_; }
    const NoteHeaderCallbacks& callbacks() const { return callbacks_; }
    // For a header without a builder (print and export): callbacks of its own.
    void setCallbacks(NoteHeaderCallbacks callbacks);

Q_SIGNALS:
    void changed();
    void coverChanged();
    // Asks the view to open the kind menu (entries built by the view).
    void kindMenuRequested(QQuickItem* anchor);
    void narrowSheetRequested(QQuickItem* anchor);
    void heightMayHaveChanged();

private:
    struct Field {
        QPointer<QQuickItem> text;
        QPointer<QQuickItem> hit;
        QString pending;  // the value to show once the item exists
    };
    void registerWith(const NoteHeaderComponentBuilder* builder);
    void syncSuppressState();
    void commitField(NoteHeaderField field);
    bool fieldHasFocus(NoteHeaderField field) const;
    void setFieldText(NoteHeaderField field, const QString& text);
    void focusField(NoteHeaderField field);
    std::optional<QString> viewModelValue(NoteHeaderField field) const;
    void updateCoverLoad();
    void onTagStylesUpdated();
    void pasteFinished();
    QCoro::Task<void> importCover(CoverImageSource source);
    void afterFrame(std::function<void()> fn);

    std::weak_ptr<const NoteHeaderComponentBuilder> builder_;
    // A copy, so that a dispose after the builder is gone still commits.
    NoteHeaderCallbacks callbacks_;
    bool metaPinned_ = true;
    double windowWidth_ = 1000;
    std::optional<QString> fontColorHex_;
    NoteHeaderViewModel vm_;
    std::array<Field, 4> fields_;
    std::array<bool, 4> lastFocus_{};
    std::optional<NoteHeaderField> activeField_;
    bool defaultTitleSelected_ = false;
    bool hovering_ = false;
    bool actionsHovered_ = false;
    bool foldToggleHovered_ = false;
    bool showAllTags_ = false;
    bool interactive_ = true;
    bool coverHovered_ = false;
    bool pastingCover_ = false;
    bool confirmRemoveCover_ = false;
    bool disposed_ = false;
    bool released_ = false;
    std::shared_ptr<TimerSource> timers_;
    std::unique_ptr<TimerSource::Handle> removeCoverTimer_;
    CoverImageLoader cover_;
    QImage coverImage_;
    QPointer<QQuickItem> item_;
    QMetaObject::Connection tagUpdateSubscription_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
