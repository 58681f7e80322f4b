#pragma once
// What the app's block builders share: what the editor hands them, and a
// component that draws a frame around an inner component (the framework's
// paragraph text) and passes every position question on to it.
#include "core/blocks/block_side_data.h"
#include "core/blocks/embed_content.h"
#include "core/blocks/list_numbering.h"
#include "core/doc_editor/editor.h"
#include "core/editor/editor_typography.h"
#include "utils/timer_source.h"
#include "widgets/blocks/image_view_hooks.h"
#include "widgets/rich_doc_editor/framework/components.h"

#include <QtCore/QMarginsF>
#include <QtCore/QPointer>
#include <QtGui/QColor>

#include <functional>
#include <memory>
#include <optional>

class FormulaPainter;
class QQmlEngine;
class QQuickItem;
class TimerSource;
namespace table {
class QVTableEditHost;
}

namespace blocks {

class ImageViewControllers;
struct InkCanvasBlockHooks;
struct DiagramBlockHost;
class DiagramViewControllers;
struct CanvasBlockHost;
class CanvasBlockControllers;

struct BlockBuilderHost {
    // None: no typography in scope (tests, previews); frames take fixed sizes.
    std::function<std::optional<EditorTypography>()> typography;
    QString paperColorHex;
    QString fontColorHex;
    double baseFontSize = 16;
    QString fontFamily;
    QColor selectionColor = QColor(0, 0, 0, 77);
    ListBreakBehavior listBreak = ListBreakBehavior::headingOnly;
    OrderedListHierarchyStyle listStyle = OrderedListHierarchyStyle::simple;
    // The note's start numbers and their change count; the active tables when not given.
    std::function<std::optional<qint64>(const QString& nodeId)> listStartNumber;
    std::function<quint64()> listStartGeneration;
    std::function<void(const QString& nodeId)> deleteHrNode;
    std::function<void(const QString& resourceId, const QString& name, const std::optional<QString>& mime)> openAsset;
    // A deck card's click: the host shows the note's slides; nothing without one.
    std::function<void()> openDeck;
    // Without one the checkbox changes the node through the view's editor.
    std::function<void(const QString& nodeId, bool checked)> setTaskChecked;
    // A task's due date and reminder; the active tables when not given.
    std::function<std::optional<TaskReminderData>(const QString& nodeId)> taskReminder;
    // Opens a task's due date dialog; without it the task line has no date control.
    std::function<void(const QString& nodeId)> editTaskReminder;
    // Typesets display formulas; math blocks show their source without one.
    FormulaPainter* formulas = nullptr;
    // Opens the formula editor on a math block (its LaTeX untrimmed; the
    // block's box in its own coordinates).
    std::function<void(const QString& nodeId, const QString& latex, const QRectF& anchor)> editMathBlock;
    // Milliseconds since the epoch; the system clock when not given.
    std::function<qint64()> nowMs;
    // Where table components send their edits; tables are drawn only with one.
    table::QVTableEditHost* tableHost = nullptr;
    // Timers of table components; the system's when not given.
    std::shared_ptr<TimerSource> timers;
    // Another note's saved text for embed and reference cards; without it
    // every card finds nothing, as in a separate note window.
    EmbedContentLoader loadEmbedContent;
    // The pane's link handler: an embed opens its target as stored.
    std::function<void(const QString& target)> openEmbedTarget;
    // A reference opens its target note (id, title).
    std::function<void(const QString& noteId, const QString& title)> openRefTarget;
    // Runs an edit request, false when it failed; the view's editor when not given.
    std::function<bool(const docedit::RequestPtr&)> sendRequest;
    // The editor gives up its caret while a block's own field is edited.
    std::function<void(bool on)> suppressCaret;
    // A collapsed editor selection before or after a block; ignored while suppressed.
    std::function<void(const QString& nodeId, bool after)> anchorSelection;
    // A block's item took this secondary click; the editor skips its own menu.
    std::function<void()> blockHandledSecondaryClick;
    // The editor's side of one image node's view; images keep the plain
    // block look without it.
    std::function<ImageViewHooks(const QString& nodeId)> imageHooks;
    // The image views of the editor that made this host: a rebuilt builder
    // list keeps the components it laid out, so their views must outlive it.
    std::shared_ptr<ImageViewControllers> imageViews;
    // The editor's side of ink canvas blocks; they are not drawn without it.
    std::shared_ptr<const InkCanvasBlockHooks> inkCanvas;
    // The editor's side of diagram blocks, and their surfaces, kept like the
    // image views; without them a diagram block shows as its paragraph.
    std::shared_ptr<DiagramBlockHost> diagrams;
    std::shared_ptr<DiagramViewControllers> diagramViews;
    // The same for whiteboard blocks; without them a whiteboard block shows as its paragraph.
    std::shared_ptr<CanvasBlockHost> canvases;
    std::shared_ptr<CanvasBlockControllers> canvasViews;

    std::optional<EditorTypography> typographyNow() const { return typography ? typography() : std::nullopt; }
};
using BlockHostPtr = std::shared_ptr<const BlockBuilderHost>;

// A builder of one of the app's block kinds: it reads what it needs of the
// editor through the host.
class HostedComponentBuilder : public docedit::ComponentBuilder {
public:
    explicit HostedComponentBuilder(BlockHostPtr host) : host_(std::move(host)) {}

protected:
    BlockHostPtr host_;
};

// The ambient text colour of a block: the host's font colour, else the ink
// for its paper.
QColor blockInkColor(const BlockBuilderHost& host);
QColor paperColorOf(const BlockBuilderHost& host);

// Paints a frame, lays the inner component out inside `insets` and answers
// positions through it.
class FramedComponent : public docedit::Component {
public:
    FramedComponent(std::unique_ptr<docedit::Component> inner, QMarginsF insets);
    qreal layout(qreal width) override;
    qreal height() const override { return height_; }
    void paint(QPainter* painter, const docedit::PaintContext& ctx) const override;
    QRectF rectForPosition(const docedit::NodePosition& p) const override;
    docedit::NodePosition positionAt(const QPointF& p) const override;
    QList<QRectF> selectionRects(const docedit::NodePosition& from, const docedit::NodePosition& to) const override;
    std::optional<docedit::NodePosition> positionAbove(const docedit::NodePosition& p, qreal x) const override;
    std::optional<docedit::NodePosition> positionBelow(const docedit::NodePosition& p, qreal x) const override;
    docedit::NodePosition positionEntering(qreal x, bool fromAbove) const override;
    std::optional<docedit::NodePosition> lineStart(const docedit::NodePosition& p) const override;
    std::optional<docedit::NodePosition> lineEnd(const docedit::NodePosition& p) const override;
    bool pointerEvent(const docedit::ComponentPointerEvent& e) override;
    Qt::CursorShape cursorAt(const QPointF& p) const override;

    docedit::Component* inner() const { return inner_.get(); }
    QPointF innerOrigin() const { return QPointF(insets_.left(), insets_.top() + centringShift_); }
    qreal width() const { return width_; }

protected:
    // The laid-out height may grow (rule units); the inner stays at the top.
    virtual qreal adjustHeight(qreal h) const { return h; }
    virtual void paintBehind(QPainter*, const docedit::PaintContext&) const {}
    virtual void paintAbove(QPainter*, const docedit::PaintContext&) const {}
    void setInsets(QMarginsF insets) { insets_ = insets; }
    // Height added by adjustHeight goes half above the inner component.
    void setCentreInner(bool centre) { centreInner_ = centre; }

    std::unique_ptr<docedit::Component> inner_;
    QMarginsF insets_;
    qreal width_ = 0;
    qreal height_ = 0;
    bool centreInner_ = false;
    qreal centringShift_ = 0;
};

// A 90 ms fade of a flag, driven by repaints of the view.
class FadeFlag {
public:
    void set(bool on);
    bool target() const { return on_; }
    // 0..1 now; asks the view for another frame while moving.
    qreal value(QQuickItem* view) const;

private:
    bool on_ = false;
    qreal from_ = 0;
    qint64 startedMs_ = -1;
};

// Runs `attach` (which makes a block's QML item) on the view's thread: a
// threaded scene graph lays components out while painting, and QML items
// belong to the view's thread. Off that thread `controller` moves there
// first and the node is measured again once its item exists.
void attachOnViewThread(QObject* controller, docedit::DocumentEditorItem* view, const QString& nodeId,
                        std::function<void()> attach);

// A block's Qt Quick view made from the QML file at `url` with `controller`
// as its "controller" property, owned by C++. Null, with the QML error under
// `logTag`, when it cannot be made.
QQuickItem* createControllerItem(QQmlEngine* engine, const QString& url, QObject* controller, const char* logTag);
// A new implicit height of the block's item measures its node again, as long as `owner` lives.
void remeasureOnImplicitHeight(QQuickItem* item, QObject* owner, docedit::DocumentEditorItem* view, const QString& nodeId);

// The framework's paragraph builder, which the app's kinds wrap.
const docedit::ComponentBuilder& frameworkParagraphBuilder();
// Unbounded width and zero padding, as the list and task builders leave
// every view model that reaches them.
void clearWidthAndPadding(docedit::ViewModel& vm);

}  // namespace blocks
