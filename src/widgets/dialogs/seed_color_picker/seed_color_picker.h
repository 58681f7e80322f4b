#pragma once
// The theme's seed colour chosen from named swatches or typed as hex.
#include "widgets/dialogs/dialog_host.h"

#include <QtCore/QList>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtGui/QColor>

#include <optional>

struct SeedSwatch {
    QString hex;
    QString en;
    QString zh;
};

namespace seed_colors {

const QList<SeedSwatch>& swatches();
// "#" dropped wherever it stands: six digits are opaque, eight are AARRGGBB;
// anything else is the standard grey.
QColor safeHex(const QString& text);
// What typed text stands for: trimmed, upper case, with a leading "#"; none
// unless that is "#" and six hex digits.
std::optional<QString> typedHex(const QString& text);

}  // namespace seed_colors

class SeedColorPickerState : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through showSeedColorPicker")
    Q_PROPERTY(QString working READ working NOTIFY changed)
    Q_PROPERTY(QColor workingColor READ workingColor NOTIFY changed)
    Q_PROPERTY(QVariantList swatches READ swatchItems NOTIFY changed)
    Q_PROPERTY(QString fieldText READ fieldText NOTIFY fieldTextChanged)
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)

public:
    explicit SeedColorPickerState(const QString& currentHex, QObject* parent = nullptr);

    QString working() const { return working_; }
    QColor workingColor() const { return seed_colors::safeHex(working_); }
    // {hex, name, color, marked} in the palette's order.
    QVariantList swatchItems() const;
    QString fieldText() const { return fieldText_; }
    QVariantMap texts() const;
    // The working value when applied; none when closed any other way.
    std::optional<QString> result() const { return result_; }

    Q_INVOKABLE void pickSwatch(const QString& hex);
    Q_INVOKABLE void editField(const QString& text);
    Q_INVOKABLE void apply();
    Q_INVOKABLE void close() { finish(); }
    void escapePressed() override { finish(); }
    void outsideTapped() override { finish(); }

Q_SIGNALS:
    void changed();
    // Only when the field is given new text (a swatch), not while typing.
    void fieldTextChanged();

private:
    QString working_;
    QString fieldText_;
    std::optional<QString> result_;
};

// A future of the chosen "#RRGGBB" (or what the value started as), or none.
QCoro::Task<std::optional<QString>> showSeedColorPicker(QQuickItem* context, QString currentHex);
