#include "widgets/blocks/block_component_frame.h"

#include "utils/color_utils.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"
#include "widgets/rich_doc_editor/rich_doc_stylesheet.h"

#include <QtCore/QDateTime>
#include <QtCore/QDebug>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtQuick/QQuickItem>

#include <algorithm>

namespace blocks {

void attachOnViewThread(QObject* controller, docedit::DocumentEditorItem* view, const QString& nodeId,
                        std::function<void()> attach) {
    if (!view || QThread::currentThread() == view->thread()) {
        attach();
        return;
    }
    controller->moveToThread(view->thread());
    QPointer<docedit::DocumentEditorItem> guard(view);
    QMetaObject::invokeMethod(
        controller,
        [attach = std::move(attach), guard, nodeId] {
            attach();
            if (guard) guard->remeasureComponent(nodeId);
        },
        Qt::QueuedConnection);
}

QQuickItem* createControllerItem(QQmlEngine* engine, const QString& url, QObject* controller, const char* logTag) {
    if (!engine) return nullptr;
    QQmlComponent component(engine, QUrl(url));
    if (!component.isReady()) {
        qWarning() << logTag << component.errorString();
        return nullptr;
    }
    QObject* obj = component.createWithInitialProperties({{QStringLiteral("controller"), QVariant::fromValue(controller)}});
    auto* item = qobject_cast<QQuickItem*>(obj);
    if (!item) {
        qWarning() << logTag << component.errorString();
        delete obj;
        return nullptr;
    }
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    return item;
}

void remeasureOnImplicitHeight(QQuickItem* item, QObject* owner, docedit::DocumentEditorItem* view, const QString& nodeId) {
    if (!item || !view) return;
    QPointer<docedit::DocumentEditorItem> guard(view);
    QObject::connect(item, &QQuickItem::implicitHeightChanged, owner, [guard, nodeId] {
        if (guard) guard->remeasureComponent(nodeId);
    });
}

QColor paperColorOf(const BlockBuilderHost& host) { return QVcolorWithFallback(host.paperColorHex, Qt::white); }

QColor blockInkColor(const BlockBuilderHost& host) {
    return colorFromHex(host.fontColorHex, inkColorFor(host.paperColorHex, host.fontColorHex));
}

FramedComponent::FramedComponent(std::unique_ptr<docedit::Component> inner, QMarginsF insets)
    : inner_(std::move(inner)), insets_(insets) {}

qreal FramedComponent::layout(qreal width) {
    width_ = width;
    const qreal innerHeight = inner_->layout(std::max<qreal>(1, width - insets_.left() - insets_.right()));
    const qreal natural = insets_.top() + innerHeight + insets_.bottom();
    height_ = adjustHeight(natural);
    centringShift_ = centreInner_ ? std::max<qreal>(0, (height_ - natural) / 2) : 0;
    return height_;
}

void FramedComponent::paint(QPainter* painter, const docedit::PaintContext& ctx) const {
    paintBehind(painter, ctx);
    painter->save();
    painter->translate(innerOrigin());
    inner_->paint(painter, ctx);
    painter->restore();
    paintAbove(painter, ctx);
}

QRectF FramedComponent::rectForPosition(const docedit::NodePosition& p) const {
    return inner_->rectForPosition(p).translated(innerOrigin());
}

docedit::NodePosition FramedComponent::positionAt(const QPointF& p) const { return inner_->positionAt(p - innerOrigin()); }

QList<QRectF> FramedComponent::selectionRects(const docedit::NodePosition& from, const docedit::NodePosition& to) const {
    QList<QRectF> out = inner_->selectionRects(from, to);
    for (auto& r : out) r.translate(innerOrigin());
    return out;
}

std::optional<docedit::NodePosition> FramedComponent::positionAbove(const docedit::NodePosition& p, qreal x) const {
    return inner_->positionAbove(p, x - insets_.left());
}

std::optional<docedit::NodePosition> FramedComponent::positionBelow(const docedit::NodePosition& p, qreal x) const {
    return inner_->positionBelow(p, x - insets_.left());
}

docedit::NodePosition FramedComponent::positionEntering(qreal x, bool fromAbove) const {
    return inner_->positionEntering(x - insets_.left(), fromAbove);
}

std::optional<docedit::NodePosition> FramedComponent::lineStart(const docedit::NodePosition& p) const {
    return inner_->lineStart(p);
}

std::optional<docedit::NodePosition> FramedComponent::lineEnd(const docedit::NodePosition& p) const {
    return inner_->lineEnd(p);
}

bool FramedComponent::pointerEvent(const docedit::ComponentPointerEvent& e) {
    docedit::ComponentPointerEvent local = e;
    local.pos -= innerOrigin();
    return inner_->pointerEvent(local);
}

Qt::CursorShape FramedComponent::cursorAt(const QPointF& p) const { return inner_->cursorAt(p - innerOrigin()); }

namespace detail_block_component_frame {
constexpr qint64 kFadeMs = 90;
}

void FadeFlag::set(bool on) {
    if (on == on_) return;
    // Start from where a running fade stands.
    from_ = value(nullptr);
    on_ = on;
    startedMs_ = QDateTime::currentMSecsSinceEpoch();
}

qreal FadeFlag::value(QQuickItem* view) const {
    const qreal to = on_ ? 1 : 0;
    if (startedMs_ < 0) return to;
    const qint64 elapsed = QDateTime::currentMSecsSinceEpoch() - startedMs_;
    if (elapsed >= detail_block_component_frame::kFadeMs) return to;
    if (view) {
        QPointer<QQuickItem> guard(view);
        QTimer::singleShot(16, view, [guard] {
            // The editor's own update repaints all of it, never just a band
            // marked in the same frame.
            if (auto* editor = qobject_cast<docedit::DocumentEditorItem*>(guard.data())) {
                editor->update();
            } else if (guard) {
                guard->update();
            }
        });
    }
    return from_ + (to - from_) * qreal(elapsed) / qreal(detail_block_component_frame::kFadeMs);
}

const docedit::ComponentBuilder& frameworkParagraphBuilder() {
    static const docedit::BuilderPtr kParagraph = docedit::defaultComponentBuilders().first();
    return *kParagraph;
}

void clearWidthAndPadding(docedit::ViewModel& vm) {
    vm.style.maxWidth = 0;
    vm.style.padding = QMarginsF(0, 0, 0, 0);
}

}  // namespace blocks
