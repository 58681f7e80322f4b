#include "widgets/virtual_blocks/header_style_preview_builder.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>

int HeaderStylePreviewBuilder::cardFor(const QString& styleId) const {
    const auto style = HeaderStyleExtension::fromId(styleId).value_or(HeaderStyle::defaultStyle);
    return static_cast<int>(HeaderStyleExtension::previewCard(style));
}

QQuickItem* HeaderStylePreviewBuilder::build(QQmlEngine* engine, const QColor& ink, const QColor& background,
                                             HeaderStyle style, double height, double width) {
    if (!engine) return nullptr;
    QQmlComponent component(engine,
                            QUrl(QStringLiteral("qrc:/qt/qml/Tessik/widgets/virtual_blocks/HeaderStylePreview.qml")));
    QObject* obj = component.createWithInitialProperties({
        {QStringLiteral("ink"), ink},
        {QStringLiteral("background"), background},
        {QStringLiteral("card"), static_cast<int>(HeaderStyleExtension::previewCard(style))},
        {QStringLiteral("width"), width},
        {QStringLiteral("height"), height},
    });
    auto* item = qobject_cast<QQuickItem*>(obj);
    if (!item) {
        qWarning() << "[HeaderStylePreview]" << component.errorString();
        delete obj;
        return nullptr;
    }
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    return item;
}
