#include "widgets/common/qml_part.h"

#include <QtCore/QDebug>
#include <QtCore/QHash>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>

QQuickItem* makeQmlPart(QQuickItem* owner, const char* qml, const QVariantMap& initial, const char* logTag,
                        QQuickItem* under) {
    QQmlEngine* engine = qmlEngine(owner);
    if (!engine) return nullptr;
    static QHash<std::pair<QQmlEngine*, const char*>, QQmlComponent*> components;
    QQmlComponent*& component = components[{engine, qml}];
    if (!component) {
        component = new QQmlComponent(engine, engine);
        component->setData(qml, QUrl(QStringLiteral("qrc:/qt/qml/Tessik/ItemPart.qml")));
        QObject::connect(engine, &QObject::destroyed, [engine, qml] { components.remove({engine, qml}); });
    }
    QObject* made = component->beginCreate(qmlContext(owner));
    auto* item = qobject_cast<QQuickItem*>(made);
    if (!item) {
        qWarning().noquote().nospace() << "[" << logTag << "] cannot make a part: " << component->errorString();
        if (made) {
            component->completeCreate();
            delete made;
        }
        return nullptr;
    }
    component->setInitialProperties(item, initial);
    if (!under) under = owner;
    item->setParent(under);
    item->setParentItem(under);
    component->completeCreate();
    return item;
}

QQuickItem* makeOverlayView(QQmlEngine* engine, const QUrl& file, QObject* controller, QQuickItem* overlay,
                            const char* logTag) {
    QQmlComponent component(engine, file);
    QObject* created = component.createWithInitialProperties({{QStringLiteral("controller"), QVariant::fromValue(controller)}},
                                                             engine->rootContext());
    auto* view = qobject_cast<QQuickItem*>(created);
    if (!view) {
        qWarning("[%s] overlay could not be created: %s", logTag, qPrintable(component.errorString()));
        delete created;
        return nullptr;
    }
    QQmlEngine::setObjectOwnership(view, QQmlEngine::CppOwnership);
    view->setParent(overlay);
    view->setParentItem(overlay);
    view->setZ(1e6);
    return view;
}
