#include "widgets/virtual_blocks/note_header_builder.h"

#include "widgets/rich_doc_editor/framework/document_editor_item.h"
#include "widgets/virtual_blocks/note_header_controller.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

bool NoteHeaderViewModel::equals(const docedit::ViewModel& o) const {
    const auto* other = dynamic_cast<const NoteHeaderViewModel*>(&o);
    if (other == this) return true;
    return other && ViewModel::equals(o) && other->fields == fields && other->paperColorHex == paperColorHex &&
           other->fontFamily == fontFamily && other->topMargin == topMargin && other->baseFontSize == baseFontSize && other->ruleUnit == ruleUnit;
}

docedit::ViewModelPtr NoteHeaderComponentBuilder::createViewModel(const docedit::Document&, int,
                                                                  const docedit::NodePtr& node) const {
    const auto* header = dynamic_cast<const blocks::NoteHeaderNode*>(node.get());
    if (!header) return nullptr;
    auto vm = std::make_shared<NoteHeaderViewModel>();
    vm->nodeId = blocks::kVirtualHeaderId;
    vm->node = node;
    vm->fields = header->fields();
    vm->paperColorHex = paperColorHex;
    vm->fontFamily = fontFamily;
    vm->topMargin = topMargin;
    vm->baseFontSize = baseFontSize;
    vm->ruleUnit = linedRuleUnit(typography ? typography() : std::nullopt);
    return vm;
}

namespace detail_note_header_builder {

QQuickItem* createHeaderItem(QQmlEngine* engine, NoteHeaderController* state) {
    if (!engine) return nullptr;
    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/qt/qml/Tessik/widgets/virtual_blocks/NoteHeader.qml")));
    QObject* obj = component.createWithInitialProperties({{QStringLiteral("controller"), QVariant::fromValue(state)}});
    auto* item = qobject_cast<QQuickItem*>(obj);
    if (!item) {
        qWarning() << "[NoteHeader]" << component.errorString();
        delete obj;
        return nullptr;
    }
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    return item;
}

}  // namespace detail_note_header_builder

std::unique_ptr<docedit::Component> NoteHeaderComponentBuilder::createComponent(const docedit::ComponentContext& ctx,
                                                                               const docedit::ViewModel& vm) const {
    const auto* header = dynamic_cast<const NoteHeaderViewModel*>(&vm);
    if (!header) return nullptr;
    // The state outlives a change of view model, as the user's typing must.
    NoteHeaderController* state = state_.data();
    if (state && !state->disposed()) {
        state->adopt();
        state->update(this, *header);
    } else {
        state = new NoteHeaderController(this, *header);
        QQmlEngine* engine = ctx.qmlEngine();
        state->setItem(detail_note_header_builder::createHeaderItem(engine, state));
        if (ctx.view && state->item()) {
            QPointer<docedit::DocumentEditorItem> view = ctx.view;
            QObject::connect(state->item(), &QQuickItem::implicitHeightChanged, state, [view] {
                if (view) view->remeasureComponent(blocks::kVirtualHeaderId);
            });
        }
    }
    return std::make_unique<NoteHeaderComponent>(state, state->item());
}

NoteHeaderController* NoteHeaderComponentBuilder::state() const { return state_.data(); }

void NoteHeaderComponentBuilder::setState(NoteHeaderController* state) const { state_ = state; }

NoteHeaderController* NoteHeaderComponent::state() const { return state_.data(); }

void NoteHeaderComponentBuilder::focusTitleAtEnd() {
    if (state_) state_->focusTitleAtEnd();
}

bool NoteHeaderComponentBuilder::focusHeaderFieldAt(const QPointF& globalPosition) {
    if (!state_ || !state_->item() || !state_->item()->window()) return false;
    return state_->focusFieldAt(state_->item()->window()->mapFromGlobal(globalPosition));
}

QQuickItem* NoteHeaderComponentBuilder::getActiveFieldController() const {
    return state_ ? state_->focusedField() : nullptr;
}

QQuickItem* NoteHeaderComponentBuilder::getTitleRenderBox() const { return state_ ? state_->titleItem() : nullptr; }

bool NoteHeaderComponentBuilder::headerFieldHasSelection() const {
    return state_ && state_->activeFieldHasSelection();
}

void NoteHeaderComponentBuilder::headerFieldSelectAll() {
    if (state_) state_->activeFieldSelectAll();
}

QCoro::Task<void> NoteHeaderComponentBuilder::headerFieldCopy() {
    QPointer<NoteHeaderController> s = state_;
    if (s) co_await s->activeFieldCopy();
}

QCoro::Task<void> NoteHeaderComponentBuilder::headerFieldCut() {
    QPointer<NoteHeaderController> s = state_;
    if (s) co_await s->activeFieldCut();
}

QCoro::Task<void> NoteHeaderComponentBuilder::headerFieldPaste() {
    QPointer<NoteHeaderController> s = state_;
    if (s) co_await s->activeFieldPaste();
}

NoteHeaderComponent::NoteHeaderComponent(NoteHeaderController* state, QQuickItem* item) : state_(state), item_(item) {}

NoteHeaderComponent::~NoteHeaderComponent() {
    if (state_) state_->release();
}

qreal NoteHeaderComponent::layout(qreal width) {
    if (!item_) return height_ = 0;
    item_->setWidth(width);
    height_ = RuleUnitSnapper{state_ ? state_->ruleUnit() : 0}.snap(item_->implicitHeight());
    return height_;
}
