#include "widgets/virtual_blocks/note_header_export_visual.h"

#include "widgets/virtual_blocks/note_header_controller.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>

NoteHeaderExportVisual::NoteHeaderExportVisual(QQuickItem* parent) : QQuickItem(parent) {}

NoteHeaderExportVisual::~NoteHeaderExportVisual() { delete controller_.data(); }

void NoteHeaderExportVisual::setFields(Fields fields, QQmlEngine* engine) {
    delete controller_.data();
    NoteHeaderViewModel vm;
    vm.nodeId = blocks::kVirtualHeaderId;
    vm.fields.title = fields.title;
    vm.fields.tags = fields.tags;
    vm.fields.createdMs = fields.createdMs;
    vm.fields.headerStyle = fields.headerStyle;
    vm.fields.subtitle = fields.subtitle;
    vm.fields.authorLine = fields.authorLine;
    vm.fields.abstractText = fields.abstractText;
    vm.fields.coverImageId = fields.coverImageId;
    vm.paperColorHex = fields.paperColorHex;
    vm.fontFamily = fields.fontFamily;
    vm.baseFontSize = fields.baseFontSize;
    vm.topMargin = 0;  // the page margin takes its place
    auto* controller = new NoteHeaderController(nullptr, vm);
    controller->setInteractive(false);
    NoteHeaderCallbacks callbacks;
    callbacks.resolveResourceBytes = std::move(fields.resolveResourceBytes);
    controller->setCallbacks(std::move(callbacks));
    controller_ = controller;
    if (!engine) return;
    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/qt/qml/Tessik/widgets/virtual_blocks/NoteHeader.qml")));
    QObject* obj = component.createWithInitialProperties({{QStringLiteral("controller"), QVariant::fromValue(controller)}});
    auto* item = qobject_cast<QQuickItem*>(obj);
    if (!item) {
        qWarning() << "[NoteHeader]" << component.errorString();
        delete obj;
        return;
    }
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    controller->setItem(item);
    item->setParentItem(this);
    item->setWidth(width());
    view_ = item;
    setImplicitHeight(item->implicitHeight());
    connect(item, &QQuickItem::implicitHeightChanged, this, [this] {
        if (view_) setImplicitHeight(view_->implicitHeight());
    });
}

void NoteHeaderExportVisual::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (view_) view_->setWidth(newGeometry.width());
}
