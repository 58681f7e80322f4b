#pragma once
// The style editors' fixed choices as the QML views read them.
#include <QtCore/QObject>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

class PageStyleOptions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // The grouped paper colours: [{title, colors: [{hex, name, light, selected}]}].
    Q_INVOKABLE QVariantList paperColorGroups(const QString& current) const;
    // "font" or "line" colours: [{hex, name, light, selected}].
    Q_INVOKABLE QVariantList colorOptions(const QString& which, const QString& current) const;
    // [{key, label}] in the drop-down's order.
    Q_INVOKABLE QVariantList lineStyleEntries() const;
    // [{id, name, icon}] in the registry's order.
    Q_INVOKABLE QVariantList stickerPacks() const;
};
