#pragma once
// The state of the stroke-width popover: a width kept within 0.5 to 20,
// the number field's text, the named presets and which one is chosen. The
// popover's QML draws it and hands back the width it closes with.
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantList>
#include <QtQml/qqml.h>

#include <algorithm>

class InkWidthPicker : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double width READ width NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString selectedKey READ selectedKey NOTIFY changed)
    Q_PROPERTY(QVariantList presets READ presets CONSTANT)
    Q_PROPERTY(double initialWidth WRITE setInitialWidth READ width NOTIFY changed)
public:
    static constexpr double kMin = 0.5;
    static constexpr double kMax = 20;

    using QObject::QObject;
    double width() const { return width_; }
    QString text() const { return text_; }
    // The preset within 0.01 of the width; empty when none is.
    QString selectedKey() const;
    // {key, width, label} in order.
    static QVariantList presets();
    // "Extra Fine" / "极细", ...; another key as it is.
    static QString labelForKey(const QString& key);
    // Two decimals below 10, one from 10 up.
    static QString format(double width);
    // The height of the preview's box: 22, or the width and 10.
    static double previewHeight(double width) { return std::max(22.0, width + 10); }

    void setInitialWidth(double w);
    // Clamped; the field shows it unless it came from the field.
    Q_INVOKABLE void apply(double width, bool fromText = false);
    // A number (trimmed) is applied and the field keeps what was typed;
    // anything else changes nothing.
    Q_INVOKABLE void applyFromText(const QString& text);

Q_SIGNALS:
    void changed();

private:
    double width_ = 2.5;
    QString text_ = format(2.5);
};
