#pragma once
// Tooltips that carry a command's keys, taken from the registry so they
// always agree with what the keys do.
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/qqml.h>

#include <optional>

// The command's keys in this platform's form; none for an unknown id or a
// command without keys.
std::optional<QString> getCommandShortcut(const QString& commandId);
// "Bold (Ctrl+B)"; the label alone without keys.
QString buildTooltipWithShortcut(const QString& label, const QString& commandId);

class CommandTooltips : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE static QString text(const QString& label, const QString& commandId) {
        return buildTooltipWithShortcut(label, commandId);
    }
};
