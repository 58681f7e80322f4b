#pragma once
// The builder of the virtual note header: it turns the header node into a
// view model and a live Qt Quick component, and is the editor's handle on the
// header's four text fields, which lie outside the document.
#include "core/editor/editor_typography.h"
#include "core/blocks/virtual_nodes.h"
#include "widgets/rich_doc_editor/framework/components.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QPointer>
#include <QtQuick/QQuickItem>
#include <QtCore/QRectF>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

class NoteHeaderController;

struct CoverImageFromUrl {
    QString url;
};
struct CoverImageFromBytes {
    QByteArray bytes;
};
struct CoverImageFromPath {
    QString path;
};
using CoverImageSource = std::variant<CoverImageFromUrl, CoverImageFromBytes, CoverImageFromPath>;

// What the header hands back to the editor pane. Any may be empty; an empty
// callback makes its control do nothing.
struct NoteHeaderCallbacks {
    std::function<void(const QString&)> onTitleChanged;
    std::function<void(QQuickItem* anchor)> onTagsClicked;
    std::function<void()> onTogglePin;
    std::function<void()> onToggleHidden;
    std::function<void()> onToggleLock;
    std::function<void()> onPickDate;
    std::function<void()> onBacklinkBadgeTap;
    std::function<QCoro::Task<std::optional<QByteArray>>(QString coverImageId)> resolveResourceBytes;
    std::function<void(const std::optional<QString>&)> onSubtitleChanged;
    std::function<void(const std::optional<QString>&)> onAuthorLineChanged;
    std::function<void(const std::optional<QString>&)> onAbstractTextChanged;
    std::function<QCoro::Task<std::optional<QString>>()> onCoverImagePick;
    std::function<void()> onCoverImageRemove;
    std::function<QCoro::Task<std::optional<QString>>(CoverImageSource)> onCoverImageImport;
    std::function<void()> onFieldEditingStarted;
    std::function<void()> onFieldEditingEnded;
    std::function<void()> onRequestEditorFocus;
    std::function<void(NoteKind)> onNoteKindChanged;
    std::function<void()> onHeaderMetaPinnedChanged;
};

struct NoteHeaderViewModel : docedit::ViewModel {
    blocks::NoteHeaderFields fields;
    QString paperColorHex;
    std::optional<QString> fontFamily;
    double topMargin = 0;
    double baseFontSize = 16;
    // Above 0 only on lined paper: the header then takes whole lines.
    double ruleUnit = 0;
    bool equals(const docedit::ViewModel& o) const override;
};

class NoteHeaderComponentBuilder : public docedit::ComponentBuilder,
                                   public std::enable_shared_from_this<NoteHeaderComponentBuilder> {
public:
    QString paperColorHex;
    std::optional<QString> fontColorHex;
    std::optional<QString> fontFamily;
    double topMargin = 0;
    double baseFontSize = 16;
    bool headerMetaPinned = true;
    // The window's width decides the narrow layout; the pane keeps it current.
    double windowWidth = 1000;
    // The editor's text and paper, read when the header is laid out.
    std::function<std::optional<EditorTypography>()> typography;
    NoteHeaderCallbacks callbacks;

    docedit::ViewModelPtr createViewModel(const docedit::Document& doc, int index,
                                          const docedit::NodePtr& node) const override;
    std::unique_ptr<docedit::Component> createComponent(const docedit::ComponentContext& ctx,
                                                        const docedit::ViewModel& vm) const override;

    // Operations of the editor and the pane; with no live header they do
    // nothing and answer false or none.
    // The field operations are virtual so the editor's menus can be tested
    // against a stand-in header.
    void focusTitleAtEnd();
    virtual bool focusHeaderFieldAt(const QPointF& globalPosition);
    QQuickItem* getActiveFieldController() const;
    QQuickItem* getTitleRenderBox() const;
    virtual bool headerFieldHasSelection() const;
    virtual void headerFieldSelectAll();
    virtual QCoro::Task<void> headerFieldCopy();
    virtual QCoro::Task<void> headerFieldCut();
    virtual QCoro::Task<void> headerFieldPaste();

    // The live header state, set and cleared by the state itself.
    NoteHeaderController* state() const;
    void setState(NoteHeaderController* state) const;

private:
    mutable QPointer<NoteHeaderController> state_;
};

// The header component: a live item over the header's place in the document.
// The caret never stays in it; its height is what the item wants.
class NoteHeaderComponent : public docedit::Component {
public:
    NoteHeaderComponent(NoteHeaderController* state, QQuickItem* item);
    ~NoteHeaderComponent() override;
    qreal layout(qreal width) override;
    qreal height() const override { return height_; }
    void paint(QPainter*, const docedit::PaintContext&) const override {}
    QRectF rectForPosition(const docedit::NodePosition&) const override { return {}; }
    docedit::NodePosition positionAt(const QPointF&) const override { return docedit::NodePosition::upstream(); }
    QList<QRectF> selectionRects(const docedit::NodePosition&, const docedit::NodePosition&) const override {
        return {};
    }
    docedit::NodePosition positionEntering(qreal, bool) const override { return docedit::NodePosition::upstream(); }
    QQuickItem* item() const override { return item_; }
    Qt::CursorShape cursorAt(const QPointF&) const override { return Qt::ArrowCursor; }
    NoteHeaderController* state() const;

private:
    QPointer<NoteHeaderController> state_;
    QPointer<QQuickItem> item_;
    qreal height_ = 0;
};
