#include "widgets/virtual_blocks/note_footer_builder.h"

#include "core/blocks/note_header_meta.h"
#include "utils/bilingual.h"
#include "utils/color_utils.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>

bool NoteFooterViewModel::equals(const docedit::ViewModel& o) const {
    const auto* other = dynamic_cast<const NoteFooterViewModel*>(&o);
    if (other == this) return true;
    return other && ViewModel::equals(o) && other->noteId == noteId && other->incomingLinks == incomingLinks &&
           other->outgoingLinks == outgoingLinks && other->paperColorHex == paperColorHex &&
           other->fontColorHex == fontColorHex;
}

NoteFooterController::NoteFooterController(NoteFooterViewModel vm, Callbacks callbacks, QObject* parent)
    : QObject(parent), vm_(std::move(vm)), callbacks_(std::move(callbacks)) {}

// The view goes first, so that none of its bindings sees this state half gone.
NoteFooterController::~NoteFooterController() { delete item_.data(); }

void NoteFooterController::update(NoteFooterViewModel vm, Callbacks callbacks) {
    vm_ = std::move(vm);
    callbacks_ = std::move(callbacks);
    Q_EMIT changed();
}

void NoteFooterController::setItem(QQuickItem* item) {
    item_ = item;
    if (item) item->setParent(this);
}

void NoteFooterController::tabTapped(bool outgoing) {
    if (outgoing_ == outgoing && expanded_) return;
    outgoing_ = outgoing;
    expanded_ = true;
    Q_EMIT changed();
}

void NoteFooterController::headerRowTapped() {
    expanded_ = !expanded_;
    Q_EMIT changed();
}

void NoteFooterController::entryTapped(int index) {
    const auto& list = current();
    if (index < 0 || index >= list.size()) return;
    const auto& e = list[index];
    // A link to a note that is not there leads nowhere.
    if (!e.exists) return;
    if (e.blockId) {
        if (callbacks_.onOpenNoteAtBlock) callbacks_.onOpenNoteAtBlock(e.noteId, e.title, *e.blockId);
    } else if (callbacks_.onOpenNote) {
        callbacks_.onOpenNote(e.noteId, e.title);
    }
}

QColor NoteFooterController::ink() const {
    if (!vm_.fontColorHex.isEmpty()) return QVcolorFromHex(vm_.fontColorHex);
    return QVgetHighContrastInkColor(QVcolorFromHex(vm_.paperColorHex));
}

QColor NoteFooterController::subtleInk() const { return QVgetSubtleInkColor(QVcolorFromHex(vm_.paperColorHex)); }

QVariantList NoteFooterController::rows() const {
    QVariantList out;
    for (const auto& e : current()) {
        out << QVariantMap{
            {"title", e.title.isEmpty() ? bilingual(QStringLiteral("Untitled"), QStringLiteral("无标题")) : e.title},
            {"missing", !e.exists},
            {"blockBadge", e.blockId ? note_header_meta::shortBlockId(*e.blockId) : QString()},
            {"icon", !e.exists ? QString() : e.blockId ? QStringLiteral("gps_fixed") : QStringLiteral("login")},
        };
    }
    return out;
}

QString NoteFooterController::caption() const {
    return outgoing_ ? bilingual(QStringLiteral("Notes referenced by this page"), QStringLiteral("此页引用的笔记"))
                     : bilingual(QStringLiteral("Notes referencing this page"), QStringLiteral("引用此页的笔记"));
}

QString NoteFooterController::emptyText() const {
    return outgoing_ ? bilingual(QStringLiteral("No outgoing links"), QStringLiteral("暂无出站链接"))
                     : bilingual(QStringLiteral("No incoming links"), QStringLiteral("暂无入站链接"));
}

QString NoteFooterController::incomingLabel() const { return bilingual(QStringLiteral("Incoming"), QStringLiteral("入站")); }
QString NoteFooterController::outgoingLabel() const { return bilingual(QStringLiteral("Outgoing"), QStringLiteral("出站")); }
QString NoteFooterController::notCreatedLabel() const {
    return bilingual(QStringLiteral("Not Created"), QStringLiteral("未创建"));
}

docedit::ViewModelPtr NoteFooterComponentBuilder::createViewModel(const docedit::Document&, int,
                                                                  const docedit::NodePtr& node) const {
    const auto* footer = dynamic_cast<const blocks::NoteFooterNode*>(node.get());
    if (!footer) return nullptr;
    auto vm = std::make_shared<NoteFooterViewModel>();
    vm->nodeId = blocks::kVirtualFooterId;
    vm->node = node;
    vm->noteId = footer->noteId();
    vm->incomingLinks = footer->incomingLinks();
    vm->outgoingLinks = footer->outgoingLinks();
    vm->paperColorHex = paperColorHex;
    vm->fontColorHex = fontColorHex;
    return vm;
}

namespace detail_note_footer_builder {

// Sized by its item; the caret never rests in it.
class NoteFooterComponent : public docedit::Component {
public:
    explicit NoteFooterComponent(NoteFooterController* state) : state_(state) {}
    qreal layout(qreal width) override {
        QQuickItem* item = state_ ? state_->item() : nullptr;
        width_ = width;
        if (!item || (state_ && state_->empty())) return height_ = 0;
        item->setWidth(width);
        return height_ = item->implicitHeight();
    }
    qreal height() const override { return height_; }
    void paint(QPainter*, const docedit::PaintContext&) const override {}
    QRectF rectForPosition(const docedit::NodePosition&) const override { return {}; }
    docedit::NodePosition positionAt(const QPointF&) const override { return docedit::NodePosition::downstream(); }
    QList<QRectF> selectionRects(const docedit::NodePosition&, const docedit::NodePosition&) const override {
        return {QRectF(0, 0, width_, height_)};
    }
    docedit::NodePosition positionEntering(qreal, bool) const override { return docedit::NodePosition::downstream(); }
    QQuickItem* item() const override { return state_ ? state_->item() : nullptr; }
    Qt::CursorShape cursorAt(const QPointF&) const override { return Qt::ArrowCursor; }

private:
    QPointer<NoteFooterController> state_;
    qreal height_ = 0;
    qreal width_ = 0;
};

}  // namespace detail_note_footer_builder

std::unique_ptr<docedit::Component> NoteFooterComponentBuilder::createComponent(const docedit::ComponentContext& ctx,
                                                                               const docedit::ViewModel& vm) const {
    const auto* footer = dynamic_cast<const NoteFooterViewModel*>(&vm);
    if (!footer) return nullptr;
    if (state_) {
        state_->update(*footer, callbacks);
    } else {
        // Owned by the view so that it goes with the editor.
        state_ = new NoteFooterController(*footer, callbacks, ctx.view);
        if (QQmlEngine* engine = ctx.qmlEngine()) {
            QQmlComponent component(engine,
                                    QUrl(QStringLiteral("qrc:/qt/qml/Tessik/widgets/virtual_blocks/NoteFooter.qml")));
            QObject* obj =
                component.createWithInitialProperties({{QStringLiteral("controller"), QVariant::fromValue(state_.data())}});
            if (auto* item = qobject_cast<QQuickItem*>(obj)) {
                QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
                state_->setItem(item);
                QPointer<docedit::DocumentEditorItem> view = ctx.view;
                QObject::connect(item, &QQuickItem::implicitHeightChanged, state_.data(), [view] {
                    if (view) view->remeasureComponent(blocks::kVirtualFooterId);
                });
            } else {
                qWarning() << "[NoteFooter]" << component.errorString();
                delete obj;
            }
        }
    }
    return std::make_unique<detail_note_footer_builder::NoteFooterComponent>(state_);
}
