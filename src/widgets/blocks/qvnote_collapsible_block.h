#pragma once
// The collapsible block: a live Qt Quick item with a chevron, a title field
// and, while expanded, a content field. Its controller holds the logic: the
// 200 ms text commit (held while an input method composes, retried once a
// frame), focus and caret hand-over to the editor, and the fields' menu.
#include "core/blocks/collapsible_block_node.h"
#include "utils/timer_source.h"
#include "widgets/blocks/block_component_frame.h"

#include <QtCore/QHash>
#include <QtCore/QPointF>
#include <QtCore/QPointer>
#include <QtCore/QVariantList>
#include <QtGui/QColor>
#include <QtQml/qqml.h>
#include <QtQuick/QQuickItem>

#include <memory>
#include <optional>

namespace blocks {

// What a field shows of a stored text: inline formulas as "$latex$", so a
// commit never stores a bare U+FFFC.
QString collapsibleFieldText(const docedit::AttributedText& text);

// The fields' menu: a panel 220 wide, 38 per row plus 8, kept 4 inside the window.
QRectF collapsibleMenuRect(const QPointF& pointer, const QSizeF& window, int rows);

struct QVCollapsibleBlockComponentViewModel : docedit::ViewModel {
    std::shared_ptr<const QVCollapsibleBlockNode> block;
    QString fontFamily;
    double fontSize = 16;
    QColor textColor;
    QColor paperColor;
    bool equals(const docedit::ViewModel& o) const override;
};

}  // namespace blocks

// At global scope, as QML types are.
class QVCollapsibleBlockController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the collapsible block's builder")
    Q_PROPERTY(bool expanded READ expanded NOTIFY expandedChanged)
    Q_PROPERTY(bool newlyInserted READ newlyInserted NOTIFY lookChanged)
    Q_PROPERTY(bool hovered READ hovered WRITE setHovered NOTIFY lookChanged)
    Q_PROPERTY(qreal borderOpacity READ borderOpacity NOTIFY lookChanged)
    Q_PROPERTY(qreal accentOpacity READ accentOpacity NOTIFY lookChanged)
    Q_PROPERTY(qreal chevronOpacity READ chevronOpacity NOTIFY lookChanged)
    Q_PROPERTY(QColor textColor READ textColor NOTIFY styleChanged)
    Q_PROPERTY(QColor paperColor READ paperColor NOTIFY styleChanged)
    Q_PROPERTY(QString fontFamily READ fontFamily NOTIFY styleChanged)
    Q_PROPERTY(qreal fontSize READ fontSize NOTIFY styleChanged)
    Q_PROPERTY(qreal verticalMargin READ verticalMargin NOTIFY styleChanged)
    Q_PROPERTY(QString titleHint READ titleHint CONSTANT)
    Q_PROPERTY(QString contentHint READ contentHint CONSTANT)
    Q_PROPERTY(bool menuOpen READ menuOpen NOTIFY menuChanged)
    Q_PROPERTY(QVariantList menuRows READ menuRows NOTIFY menuChanged)
    Q_PROPERTY(QRectF menuRect READ menuRect NOTIFY menuChanged)

public:
    enum Field { TitleField = 0, ContentField = 1 };
    Q_ENUM(Field)

    static constexpr int kCommitMs = 200;
    static constexpr int kFrameMs = 16;
    static constexpr int kMaxFlushRetries = 60;
    static constexpr qreal kDragThreshold = 14;

    // What the controller needs of the editor; each may be empty.
    struct Hooks {
        std::shared_ptr<TimerSource> timers;
        // False when the editor did not take the request.
        std::function<bool(const docedit::RequestPtr&)> send;
        std::function<void(bool on)> suppressCaret;
        std::function<void(const QString& nodeId, bool after)> anchorSelection;
        std::function<void()> blockHandledSecondaryClick;
        // Scrolls the end of the content into view.
        std::function<void()> keepEndVisible;
    };

    QVCollapsibleBlockController(const blocks::QVCollapsibleBlockComponentViewModel& vm, Hooks hooks,
                                 std::optional<EditorTypography> typography, QObject* parent = nullptr);
    ~QVCollapsibleBlockController() override;

    void update(const blocks::QVCollapsibleBlockComponentViewModel& vm, std::optional<EditorTypography> typography);
    // Stops timers and listening, gives the caret back and sends what changed.
    void dispose();
    bool disposed() const { return disposed_; }
    // Counted users (components); the last one to go disposes.
    void adopt() { ++users_; }
    void release();

    QQuickItem* item() const { return item_; }
    void setItem(QQuickItem* item);

    // The editor's selection moved; `atBlock` when it starts or ends here.
    void editorSelectionChanged(bool atBlock);

    QString nodeId() const { return vm_.nodeId; }
    QString titleText() const { return title_; }
    QString contentText() const { return content_; }
    bool expanded() const { return expanded_; }
    bool newlyInserted() const { return newlyInserted_; }
    bool hovered() const { return hovered_; }
    void setHovered(bool on);
    bool titleFocused() const { return titleFocus_; }
    bool contentFocused() const { return contentFocus_; }
    qreal borderOpacity() const;
    qreal accentOpacity() const { return focused() ? 0.25 : 0.12; }
    qreal chevronOpacity() const;
    QColor textColor() const { return vm_.textColor; }
    QColor paperColor() const { return vm_.paperColor; }
    QString fontFamily() const { return vm_.fontFamily; }
    qreal fontSize() const { return vm_.fontSize; }
    qreal verticalMargin() const;
    const std::optional<EditorTypography>& typography() const { return typography_; }
    QString titleHint() const;
    QString contentHint() const;
    bool menuOpen() const { return menuOpen_; }
    QVariantList menuRows() const;
    QRectF menuRect() const { return menuRect_; }
    const std::optional<QString>& pendingTitle() const { return pendingTitle_; }
    const std::optional<QString>& pendingContent() const { return pendingContent_; }
    int flushRetryCount() const { return retries_; }

    // From the item.
    Q_INVOKABLE QString fieldText(int field) const { return field == TitleField ? title_ : content_; }
    Q_INVOKABLE void titleEdited(const QString& text);
    Q_INVOKABLE void contentEdited(const QString& text);
    Q_INVOKABLE void setComposing(int field, bool composing);
    Q_INVOKABLE void setFieldFocus(int field, bool focused);
    Q_INVOKABLE void fieldTapped(int field);
    Q_INVOKABLE void titleSubmitted();
    Q_INVOKABLE void contentCaretMoved(bool collapsedAtEnd);
    Q_INVOKABLE void chevronPressed(qreal x, qreal y);
    Q_INVOKABLE void chevronMoved(qreal x, qreal y);
    Q_INVOKABLE void chevronReleased();
    Q_INVOKABLE void chevronCanceled();
    Q_INVOKABLE void toggle();
    Q_INVOKABLE void fieldSecondaryPressed(int field);
    // `selStart`/`selEnd` below 0: no valid selection.
    Q_INVOKABLE void fieldSecondaryReleased(int field, qreal windowX, qreal windowY, int selStart, int selEnd,
                                           qreal windowWidth, qreal windowHeight);
    Q_INVOKABLE void chooseMenuItem(const QString& action);
    Q_INVOKABLE void closeMenu();

Q_SIGNALS:
    void expandedChanged();
    void lookChanged();
    void styleChanged();
    void menuChanged();
    // The item puts this text in the field with the caret or selection given.
    void fieldTextSet(int field, const QString& text, int selStart, int selEnd);
    void focusRequested(int field);
    void selectAllRequested(int field);

private:
    bool focused() const { return titleFocus_ || contentFocus_; }
    void record(Field field, const QString& text);
    void restartCommitTimer();
    void commitTimerFired();
    bool flush();
    void scheduleFlush();
    void commitBoth();
    void applySuppression();
    void setSuppressed(bool on);
    void afterFrame(std::function<void()> fn);
    QString fieldValue(Field f) const { return f == TitleField ? title_ : content_; }

    blocks::QVCollapsibleBlockComponentViewModel vm_;
    Hooks hooks_;
    std::optional<EditorTypography> typography_;
    QPointer<QQuickItem> item_;
    QString title_;
    QString content_;
    bool expanded_ = true;
    bool newlyInserted_ = false;
    bool hovered_ = false;
    bool atBlock_ = false;
    bool titleFocus_ = false;
    bool contentFocus_ = false;
    bool composingTitle_ = false;
    bool composingContent_ = false;
    bool suppressed_ = false;
    bool disposed_ = false;
    int users_ = 0;
    std::optional<QString> pendingTitle_;
    std::optional<QString> pendingContent_;
    std::unique_ptr<TimerSource::Handle> commitTimer_;
    std::unique_ptr<TimerSource::Handle> flushFrame_;
    std::unique_ptr<TimerSource::Handle> caretTimer_;
    QList<std::shared_ptr<TimerSource::Handle>> frameCalls_;
    int retries_ = 0;
    std::optional<QPointF> chevronPress_;
    bool chevronMoved_ = false;
    int secondaryField_ = -1;
    bool menuOpen_ = false;
    Field menuField_ = TitleField;
    int menuStart_ = 0;
    int menuEnd_ = 0;
    QRectF menuRect_;
};

namespace blocks {

// A live item over the block's place; the editor selects the block whole.
class QVCollapsibleBlockComponent : public docedit::Component {
public:
    explicit QVCollapsibleBlockComponent(QVCollapsibleBlockController* controller);
    ~QVCollapsibleBlockComponent() override;
    qreal layout(qreal width) override;
    qreal height() const override { return height_; }
    void paint(QPainter*, const docedit::PaintContext&) const override {}
    QRectF rectForPosition(const docedit::NodePosition&) const override;
    docedit::NodePosition positionAt(const QPointF& p) const override;
    QList<QRectF> selectionRects(const docedit::NodePosition&, const docedit::NodePosition&) const override;
    docedit::NodePosition positionEntering(qreal, bool fromAbove) const override;
    QQuickItem* item() const override;
    QVCollapsibleBlockController* controller() const { return controller_; }

private:
    QPointer<QVCollapsibleBlockController> controller_;
    qreal width_ = 0;
    qreal height_ = 0;
};

class QVCollapsibleBlockComponentBuilder : public HostedComponentBuilder {
public:
    using HostedComponentBuilder::HostedComponentBuilder;
    docedit::ViewModelPtr createViewModel(const docedit::Document& doc, int index,
                                          const docedit::NodePtr& node) const override;
    std::unique_ptr<docedit::Component> createComponent(const docedit::ComponentContext& ctx,
                                                        const docedit::ViewModel& vm) const override;

private:
    mutable QHash<QString, QPointer<QVCollapsibleBlockController>> controllers_;
};

}  // namespace blocks
