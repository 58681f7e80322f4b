#include "widgets/blocks/qvnote_collapsible_block.h"

#include "core/blocks/collapsible_block_requests.h"
#include "platform/clipboard.h"
#include "utils/bilingual.h"
#include "utils/color_utils.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"

#include <QtCore/QDebug>
#include <QtCore/QLineF>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <algorithm>

namespace blocks {

QString collapsibleFieldText(const docedit::AttributedText& text) {
    if (text.placeholders().isEmpty()) return text.text();
    QString out;
    out.reserve(text.length());
    for (int i = 0; i < text.length(); ++i) {
        const auto math = std::dynamic_pointer_cast<const docedit::InlineMathPlaceholder>(text.placeholderAt(i));
        if (math) out += QLatin1Char('$') + math->latex + QLatin1Char('$');
        else if (!text.placeholderAt(i)) out += text.text().at(i);
    }
    return out;
}

QRectF collapsibleMenuRect(const QPointF& pointer, const QSizeF& window, int rows) {
    const qreal w = 220;
    const qreal h = 38.0 * rows + 8;
    const qreal left = std::max<qreal>(4, std::min<qreal>(pointer.x(), window.width() - 224));
    qreal top = pointer.y();
    if (top + h > window.height() - 4) top -= h;
    top = std::max<qreal>(4, std::min<qreal>(top, window.height() - h - 4));
    return QRectF(left, top, w, h);
}

bool QVCollapsibleBlockComponentViewModel::equals(const docedit::ViewModel& o) const {
    auto m = dynamic_cast<const QVCollapsibleBlockComponentViewModel*>(&o);
    if (!m || nodeId != m->nodeId || style != m->style) return false;
    if (!block || !m->block) return block == m->block;
    return *block == *m->block && fontFamily == m->fontFamily && fontSize == m->fontSize &&
           textColor == m->textColor && paperColor == m->paperColor;
}

}  // namespace blocks

// ---- Controller ---------------------------------------------------------------------------


QVCollapsibleBlockController::QVCollapsibleBlockController(const blocks::QVCollapsibleBlockComponentViewModel& vm, Hooks hooks,
                                                           std::optional<EditorTypography> typography, QObject* parent)
    : QObject(parent), vm_(vm), hooks_(std::move(hooks)), typography_(typography) {
    if (!hooks_.timers) hooks_.timers = TimerSource::system();
    title_ = blocks::collapsibleFieldText(vm_.block->titleText());
    content_ = blocks::collapsibleFieldText(vm_.block->contentText());
    expanded_ = vm_.block->isExpanded();
    // A stored block that is expanded and empty counts as new too.
    newlyInserted_ = expanded_ && title_.isEmpty() && content_.isEmpty();
}

QVCollapsibleBlockController::~QVCollapsibleBlockController() {
    dispose();
    delete item_.data();
}

void QVCollapsibleBlockController::setItem(QQuickItem* item) {
    item_ = item;
    if (!item) return;
    item->setParent(this);
    // A new block takes focus in its title once it stands in a window.
    connect(item, &QQuickItem::windowChanged, this, [this](QQuickWindow* window) {
        if (!window || !newlyInserted_) return;
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (newlyInserted_ && !disposed_) Q_EMIT focusRequested(TitleField);
            },
            Qt::QueuedConnection);
    });
}

void QVCollapsibleBlockController::update(const blocks::QVCollapsibleBlockComponentViewModel& vm,
                                          std::optional<EditorTypography> typography) {
    // Its own paper colour comes with the view model.
    const bool typographyChanged = typography.has_value() != typography_.has_value() ||
                                   (typography && typography->changesBlocksFrom(*typography_));
    const bool style = vm.fontFamily != vm_.fontFamily || vm.fontSize != vm_.fontSize ||
                       vm.textColor != vm_.textColor || vm.paperColor != vm_.paperColor || typographyChanged;
    vm_ = vm;
    typography_ = typography;
    if (vm_.block->isExpanded() != expanded_) {
        expanded_ = vm_.block->isExpanded();
        Q_EMIT expandedChanged();
    }
    // A field being typed in, or holding text not yet sent, keeps its own text.
    const QString title = blocks::collapsibleFieldText(vm_.block->titleText());
    if (title != title_ && !titleFocus_ && !pendingTitle_) {
        title_ = title;
        Q_EMIT fieldTextSet(TitleField, title_, int(title_.size()), int(title_.size()));
    }
    const QString content = blocks::collapsibleFieldText(vm_.block->contentText());
    if (content != content_ && !contentFocus_ && !pendingContent_) {
        content_ = content;
        Q_EMIT fieldTextSet(ContentField, content_, int(content_.size()), int(content_.size()));
    }
    if (style) Q_EMIT styleChanged();
}

void QVCollapsibleBlockController::release() {
    if (--users_ > 0) return;
    // A rebuild of every component lets go of it before it takes it again.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (users_ > 0) return;
            dispose();
            deleteLater();
        },
        Qt::QueuedConnection);
}

void QVCollapsibleBlockController::dispose() {
    if (disposed_) return;
    disposed_ = true;
    if (menuOpen_) {
        menuOpen_ = false;
        Q_EMIT menuChanged();
    }
    commitTimer_.reset();
    flushFrame_.reset();
    caretTimer_.reset();
    frameCalls_.clear();
    setSuppressed(false);
    // Only what differs from the node goes out (flush compares each field).
    pendingTitle_ = title_;
    pendingContent_ = content_;
    const bool sent = flush();
    if (!sent) qWarning().noquote() << "[CollapsibleBlock] text left unsaved at disposal, node" << vm_.nodeId;
    hooks_ = Hooks{};
}

void QVCollapsibleBlockController::editorSelectionChanged(bool atBlock) {
    if (disposed_) return;
    if (atBlock != atBlock_) {
        atBlock_ = atBlock;
        Q_EMIT lookChanged();
    }
    if (!focused() && (pendingTitle_ || pendingContent_)) {
        if (!flush()) scheduleFlush();
    }
}

void QVCollapsibleBlockController::setHovered(bool on) {
    if (hovered_ == on) return;
    hovered_ = on;
    Q_EMIT lookChanged();
}

qreal QVCollapsibleBlockController::borderOpacity() const { return focused() ? 0.3 : hovered_ ? 0.22 : 0.18; }

qreal QVCollapsibleBlockController::chevronOpacity() const { return atBlock_ ? 0.7 : hovered_ ? 0.5 : 0.35; }

qreal QVCollapsibleBlockController::verticalMargin() const {
    if (!typography_) return 6;
    return typography_->lined ? 0 : typography_->ruleUnitPx / 2;
}

QString QVCollapsibleBlockController::titleHint() const {
    return bilingual(QStringLiteral("Click to edit title"), QStringLiteral("点击编辑标题"));
}

QString QVCollapsibleBlockController::contentHint() const {
    return bilingual(QStringLiteral("Enter content here..."), QStringLiteral("在此处输入内容..."));
}

void QVCollapsibleBlockController::titleEdited(const QString& text) {
    if (text == title_) return;
    if (newlyInserted_) {
        newlyInserted_ = false;
        Q_EMIT lookChanged();
    }
    record(TitleField, text);
}

void QVCollapsibleBlockController::contentEdited(const QString& text) {
    if (text == content_) return;
    record(ContentField, text);
}

void QVCollapsibleBlockController::record(Field field, const QString& text) {
    if (disposed_) return;
    if (field == TitleField) {
        title_ = text;
        pendingTitle_ = text;
    } else {
        content_ = text;
        pendingContent_ = text;
    }
    restartCommitTimer();
}

void QVCollapsibleBlockController::restartCommitTimer() {
    commitTimer_ = hooks_.timers->startSingleShot(std::chrono::milliseconds(kCommitMs), [this] { commitTimerFired(); });
}

void QVCollapsibleBlockController::commitTimerFired() {
    if (disposed_ || (!pendingTitle_ && !pendingContent_)) return;
    if (composingTitle_ || composingContent_) {
        restartCommitTimer();
        return;
    }
    if (!flush()) scheduleFlush();
}

bool QVCollapsibleBlockController::flush() {
    // A field equal to the node is not sent: its spans and formulas stay.
    std::optional<QString> title = pendingTitle_;
    std::optional<QString> content = pendingContent_;
    if (title && *title == blocks::collapsibleFieldText(vm_.block->titleText())) title.reset();
    if (content && *content == blocks::collapsibleFieldText(vm_.block->contentText())) content.reset();
    if (title || content) {
        const bool ok = hooks_.send && hooks_.send(std::make_shared<blocks::QVUpdateCollapsibleBlockTextRequest>(vm_.nodeId, title, content));
        if (!ok) {
#ifndef NDEBUG
            qDebug().noquote() << "[CBB-COMMIT] execute failed nodeId=" + vm_.nodeId;
#endif
            return false;
        }
        if (hooks_.anchorSelection) hooks_.anchorSelection(vm_.nodeId, contentFocus_);
    }
    pendingTitle_.reset();
    pendingContent_.reset();
    retries_ = 0;
    return true;
}

void QVCollapsibleBlockController::scheduleFlush() {
    if (flushFrame_ || disposed_) return;
    flushFrame_ = hooks_.timers->startSingleShot(std::chrono::milliseconds(kFrameMs), [this] {
        auto self = std::move(flushFrame_);
        if (disposed_ || flush()) return;
        if (++retries_ <= kMaxFlushRetries) scheduleFlush();
    });
}

void QVCollapsibleBlockController::commitBoth() {
    if (disposed_) return;
    pendingTitle_ = title_;
    pendingContent_ = content_;
    if (!flush()) scheduleFlush();
}

void QVCollapsibleBlockController::afterFrame(std::function<void()> fn) {
    if (disposed_) return;
    // Kept until disposal so none runs on a controller that is gone.
    frameCalls_ << std::shared_ptr<TimerSource::Handle>(
        hooks_.timers->startSingleShot(std::chrono::milliseconds(kFrameMs), std::move(fn)).release());
}

void QVCollapsibleBlockController::setSuppressed(bool on) {
    if (suppressed_ == on) return;
    suppressed_ = on;
    if (hooks_.suppressCaret) hooks_.suppressCaret(on);
}

void QVCollapsibleBlockController::applySuppression() {
    if (menuOpen_ && !focused()) return;
    setSuppressed(focused());
}

void QVCollapsibleBlockController::setComposing(int field, bool composing) {
    (field == TitleField ? composingTitle_ : composingContent_) = composing;
}

void QVCollapsibleBlockController::setFieldFocus(int field, bool hasFocus) {
    if (disposed_) return;
    bool& slot = field == TitleField ? titleFocus_ : contentFocus_;
    if (slot == hasFocus) return;
    slot = hasFocus;
    applySuppression();
    if (hasFocus && hooks_.anchorSelection) hooks_.anchorSelection(vm_.nodeId, field == ContentField);
    if (hasFocus && field == ContentField) contentCaretMoved(true);
    Q_EMIT lookChanged();
    if (!hasFocus && !menuOpen_) {
        // After the event that moved focus, so a focus moving between the
        // two fields is seen whole.
        afterFrame([this] {
            if (!focused()) commitBoth();
        });
    }
}

void QVCollapsibleBlockController::fieldTapped(int field) {
    if (disposed_) return;
    setSuppressed(true);
    if (hooks_.anchorSelection) hooks_.anchorSelection(vm_.nodeId, field == ContentField);
}

void QVCollapsibleBlockController::titleSubmitted() {
    if (!expanded_) toggle();
    else afterFrame([this] { Q_EMIT focusRequested(ContentField); });
}

void QVCollapsibleBlockController::contentCaretMoved(bool collapsedAtEnd) {
    if (disposed_ || !contentFocus_ || !collapsedAtEnd) return;
    caretTimer_ = hooks_.timers->startSingleShot(std::chrono::milliseconds(16), [this] {
        if (hooks_.keepEndVisible) hooks_.keepEndVisible();
    });
}

void QVCollapsibleBlockController::chevronPressed(qreal x, qreal y) {
    chevronPress_ = QPointF(x, y);
    chevronMoved_ = false;
}

void QVCollapsibleBlockController::chevronMoved(qreal x, qreal y) {
    if (chevronPress_ && QLineF(*chevronPress_, QPointF(x, y)).length() > kDragThreshold) chevronMoved_ = true;
}

void QVCollapsibleBlockController::chevronReleased() {
    const bool tap = chevronPress_ && !chevronMoved_;
    chevronPress_.reset();
    if (tap) toggle();
}

void QVCollapsibleBlockController::chevronCanceled() { chevronPress_.reset(); }

void QVCollapsibleBlockController::toggle() {
    if (disposed_) return;
    expanded_ = !expanded_;
    Q_EMIT expandedChanged();
    if (hooks_.send) hooks_.send(std::make_shared<blocks::QVToggleCollapsibleBlockRequest>(vm_.nodeId));
    afterFrame([this] { Q_EMIT focusRequested(expanded_ ? ContentField : TitleField); });
}

void QVCollapsibleBlockController::fieldSecondaryPressed(int field) {
    secondaryField_ = field;
    if (hooks_.blockHandledSecondaryClick) hooks_.blockHandledSecondaryClick();
}

void QVCollapsibleBlockController::fieldSecondaryReleased(int field, qreal windowX, qreal windowY, int selStart,
                                                          int selEnd, qreal windowWidth, qreal windowHeight) {
    if (field != secondaryField_ || disposed_) return;
    secondaryField_ = -1;
    closeMenu();
    menuOpen_ = true;
    setSuppressed(true);
    menuField_ = field == ContentField ? ContentField : TitleField;
    const int length = int(fieldValue(menuField_).size());
    if (selStart < 0 || selEnd < 0 || selStart > length || selEnd > length) {
        menuStart_ = menuEnd_ = length;
    } else {
        menuStart_ = std::min(selStart, selEnd);
        menuEnd_ = std::max(selStart, selEnd);
    }
    menuRect_ = blocks::collapsibleMenuRect(QPointF(windowX, windowY), QSizeF(windowWidth, windowHeight), int(menuRows().size()));
    Q_EMIT menuChanged();
}

QVariantList QVCollapsibleBlockController::menuRows() const {
    QVariantList out;
    if (!menuOpen_) return out;
    auto row = [&out](const QString& label, const QString& action, const QString& icon) {
        out << QVariantMap{{QStringLiteral("label"), label}, {QStringLiteral("action"), action}, {QStringLiteral("icon"), icon}};
    };
    const bool range = menuEnd_ > menuStart_;
    if (range) row(bilingual(QStringLiteral("Cut"), QStringLiteral("剪切")), QStringLiteral("cut"), QString(QChar(0xe14e)));
    if (range) row(bilingual(QStringLiteral("Copy"), QStringLiteral("复制")), QStringLiteral("copy"), QString(QChar(0xe14d)));
    row(bilingual(QStringLiteral("Paste"), QStringLiteral("粘贴")), QStringLiteral("paste"), QString(QChar(0xe14f)));
    if (!fieldValue(menuField_).isEmpty())
        row(bilingual(QStringLiteral("Select All"), QStringLiteral("全选")), QStringLiteral("selectAll"), QString(QChar(0xe162)));
    return out;
}

void QVCollapsibleBlockController::closeMenu() {
    if (!menuOpen_) return;
    menuOpen_ = false;
    Q_EMIT menuChanged();
    applySuppression();
}

void QVCollapsibleBlockController::chooseMenuItem(const QString& action) {
    if (!menuOpen_ || disposed_) return;
    const Field field = menuField_;
    const int start = menuStart_;
    const int end = menuEnd_;
    closeMenu();
    Q_EMIT focusRequested(field);
    const QString text = fieldValue(field);
    if (action == QLatin1String("cut") && end > start) {
        Clipboard::instance().setText(text.mid(start, end - start));
        const QString next = QString(text).remove(start, end - start);
        Q_EMIT fieldTextSet(field, next, start, start);
        record(field, next);
    } else if (action == QLatin1String("copy") && end > start) {
        Clipboard::instance().setText(text.mid(start, end - start));
    } else if (action == QLatin1String("paste")) {
        const QString pasted = Clipboard::instance().text();
        if (pasted.isEmpty()) return;
        const QString next = QString(text).replace(start, end - start, pasted);
        const int caret = start + int(pasted.size());
        Q_EMIT fieldTextSet(field, next, caret, caret);
        record(field, next);
    } else if (action == QLatin1String("selectAll")) {
        afterFrame([this, field] { Q_EMIT selectAllRequested(field); });
    }
}

namespace blocks {

// ---- Component and builder -----------------------------------------------------------------

QVCollapsibleBlockComponent::QVCollapsibleBlockComponent(QVCollapsibleBlockController* controller)
    : controller_(controller) {
    if (controller_) controller_->adopt();
}

QVCollapsibleBlockComponent::~QVCollapsibleBlockComponent() {
    if (controller_) controller_->release();
}

QQuickItem* QVCollapsibleBlockComponent::item() const { return controller_ ? controller_->item() : nullptr; }

qreal QVCollapsibleBlockComponent::layout(qreal width) {
    width_ = width;
    QQuickItem* it = item();
    if (!it) return height_ = 48;
    it->setWidth(width);
    // On lined paper the box takes whole lines, drawn at their top.
    height_ = snapBlockToRuleUnit(it->implicitHeight(), controller_->typography());
    return height_;
}

QRectF QVCollapsibleBlockComponent::rectForPosition(const docedit::NodePosition&) const {
    return QRectF(0, 0, width_, height_);
}

docedit::NodePosition QVCollapsibleBlockComponent::positionAt(const QPointF& p) const {
    return p.y() < height_ / 2 ? docedit::NodePosition::upstream() : docedit::NodePosition::downstream();
}

QList<QRectF> QVCollapsibleBlockComponent::selectionRects(const docedit::NodePosition&, const docedit::NodePosition&) const {
    return {QRectF(0, 0, width_, height_)};
}

docedit::NodePosition QVCollapsibleBlockComponent::positionEntering(qreal, bool fromAbove) const {
    return fromAbove ? docedit::NodePosition::upstream() : docedit::NodePosition::downstream();
}

docedit::ViewModelPtr QVCollapsibleBlockComponentBuilder::createViewModel(const docedit::Document&, int,
                                                                          const docedit::NodePtr& node) const {
    auto block = std::dynamic_pointer_cast<const QVCollapsibleBlockNode>(node);
    if (!block) return nullptr;
    auto vm = std::make_shared<QVCollapsibleBlockComponentViewModel>();
    vm->nodeId = node->id();
    vm->node = node;
    vm->block = block;
    vm->fontFamily = host_->fontFamily;
    vm->fontSize = host_->baseFontSize;
    vm->textColor = host_->fontColorHex.isEmpty() ? QColor(Qt::black) : QVcolorFromHex(host_->fontColorHex);
    vm->paperColor = host_->paperColorHex.isEmpty() ? QColor(Qt::white) : QVcolorFromHex(host_->paperColorHex);
    clearWidthAndPadding(*vm);
    return vm;
}

namespace detail_qvnote_collapsible_block {


QVCollapsibleBlockController::Hooks hooksFor(const BlockBuilderHost& host, docedit::DocumentEditorItem* view,
                                             const QString& nodeId) {
    QVCollapsibleBlockController::Hooks h;
    h.timers = host.timers;
    h.suppressCaret = host.suppressCaret;
    h.anchorSelection = host.anchorSelection;
    h.blockHandledSecondaryClick = host.blockHandledSecondaryClick;
    QPointer<docedit::DocumentEditorItem> v(view);
    h.send = host.sendRequest;
    if (!h.send) {
        h.send = [v](const docedit::RequestPtr& request) {
            if (!v || !v->editor()) return false;
            // A block removed by a running command commits after it.
            if (v->editor()->executing()) {
                QPointer<docedit::Editor> editor = v->editor();
                QMetaObject::invokeMethod(
                    editor,
                    [editor, request] {
                        if (editor) editor->execute(request);
                    },
                    Qt::QueuedConnection);
                return true;
            }
            try {
                v->editor()->execute(request);
                return true;
            } catch (const std::exception& e) {
                qWarning().noquote() << "[CollapsibleBlock] request failed:" << e.what();
                return false;
            }
        };
    }
    h.keepEndVisible = [v, nodeId] {
        if (!v) return;
        const std::optional<QRectF> r = v->componentRect(nodeId);
        if (r) v->ensureVisible(QRectF(r->left(), r->bottom() - 9, r->width(), 1));
    };
    return h;
}

bool selectionTouches(docedit::DocumentEditorItem* view, const QString& nodeId) {
    if (!view || !view->editor()) return false;
    const auto& sel = view->editor()->composer().selection();
    return sel && (sel->base.nodeId == nodeId || sel->extent.nodeId == nodeId);
}

}  // namespace detail_qvnote_collapsible_block

std::unique_ptr<docedit::Component> QVCollapsibleBlockComponentBuilder::createComponent(
    const docedit::ComponentContext& ctx, const docedit::ViewModel& vm) const {
    using namespace detail_qvnote_collapsible_block;
    auto m = dynamic_cast<const QVCollapsibleBlockComponentViewModel*>(&vm);
    if (!m || !m->block) return nullptr;
    // The controller outlives a change of view model, as the user's typing must.
    QVCollapsibleBlockController* controller = controllers_.value(m->nodeId).data();
    if (controller && !controller->disposed()) {
        controller->update(*m, host_->typographyNow());
    } else {
        controller = new QVCollapsibleBlockController(*m, hooksFor(*host_, ctx.view, m->nodeId), host_->typographyNow());
        controllers_.insert(m->nodeId, controller);
        for (auto it = controllers_.begin(); it != controllers_.end();) it = it->isNull() ? controllers_.erase(it) : std::next(it);
        QQmlEngine* engine = ctx.qmlEngine();
        QPointer<docedit::DocumentEditorItem> view = ctx.view;
        const QString id = m->nodeId;
        QPointer<QVCollapsibleBlockController> guard(controller);
        auto attach = [guard, engine, view, id] {
            if (!guard || guard->disposed()) return;
            guard->setItem(createControllerItem(engine, QStringLiteral("qrc:/qt/qml/Tessik/widgets/blocks/CollapsibleBlock.qml"), guard, "[CollapsibleBlock]"));
            if (!view) return;
            remeasureOnImplicitHeight(guard->item(), guard, view, id);
            if (view->editor()) {
                QObject::connect(&view->editor()->composer(), &docedit::DocumentComposer::selectionChanged, guard,
                                 [guard, view, id] {
                                     if (guard) guard->editorSelectionChanged(selectionTouches(view, id));
                                 });
            }
            guard->editorSelectionChanged(selectionTouches(view, id));
        };
        attachOnViewThread(controller, ctx.view, id, std::move(attach));
    }
    return std::make_unique<QVCollapsibleBlockComponent>(controller);
}

}  // namespace blocks
