#pragma once
// The margin chooser of the page layout, print and export: one chip per
// margin preset, an optional "Custom" chip with a four-side editor, and the
// lines that spell out margins matching no preset or differing from the
// editor's. It owns no margins: every change leaves as a new set of four.
#include "models/page_margins.h"

#include <QtCore/QObject>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

class MarginPresetChips : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(MarginPresetChipsState)
    // [top, right, bottom, left] in millimetres.
    Q_PROPERTY(QVariantList margins READ marginsList WRITE setMarginsList NOTIFY changed)
    Q_PROPERTY(bool allowCustom MEMBER allowCustom_ NOTIFY changed)
    Q_PROPERTY(bool linked MEMBER linked_ NOTIFY changed)
    // Null, or the editor's [top, right, bottom, left].
    Q_PROPERTY(QVariant editorMargins READ editorMarginsValue WRITE setEditorMarginsValue NOTIFY changed)
    Q_PROPERTY(QVariantMap view READ view NOTIFY changed)

public:
    using QObject::QObject;

    static std::optional<PrintMargin> matchPreset(const PageMargins& margins);
    static std::optional<PrintMargin> matchPresetMm(double mm);
    static bool marginsApproxEqual(const PageMargins& a, const PageMargins& b);

    void setMargins(const PageMargins& m);
    const PageMargins& margins() const { return margins_; }
    void setEditorMargins(std::optional<PageMargins> m);
    void setAllowCustom(bool on) { allowCustom_ = on; Q_EMIT changed(); }
    void setLinked(bool on) { linked_ = on; Q_EMIT changed(); }
    bool customMode() const { return customMode_; }

    // chips: [{label, selected}] (the presets, then Custom); showEditor;
    // offPreset: text or ""; diffHint: text or "".
    QVariantMap view() const;

    Q_INVOKABLE void tapPreset(int index);
    Q_INVOKABLE void tapCustom();
    Q_INVOKABLE void tapReset();
    // The four-side editor's link button.
    Q_INVOKABLE void toggleLink();
    // One side ("top", "right", "bottom", "left") typed in the editor.
    Q_INVOKABLE void setSide(const QString& side, double mm);
    Q_INVOKABLE QString bilingual(const QString& en, const QString& zh) const;

Q_SIGNALS:
    void changed();
    void marginsChosen(const QVariantList& margins);
    void linkToggled(bool linked);

private:
    QVariantList marginsList() const;
    void setMarginsList(const QVariantList& list);
    QVariant editorMarginsValue() const;
    void setEditorMarginsValue(const QVariant& value);
    void choose(const PageMargins& m);

    PageMargins margins_{25.4, 25.4, 25.4, 25.4};
    std::optional<PageMargins> editorMargins_;
    bool allowCustom_ = false;
    bool linked_ = true;
    bool customMode_ = false;
    bool shown_ = false;
};

// One millimetre field: a decimal comma is accepted, values stay in 0..50,
// Enter and leaving the field commit, the wheel steps 1 (5 with Shift).
class MmFieldState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double value READ value WRITE setValue NOTIFY textChanged)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(bool focused READ focused WRITE setFocused NOTIFY textChanged)

public:
    using QObject::QObject;
    double value() const { return value_; }
    // From outside: the text follows unless the field has the keyboard.
    void setValue(double v);
    QString text() const { return text_; }
    bool focused() const { return focused_; }
    void setFocused(bool focused);

    Q_INVOKABLE void typed(const QString& text);
    Q_INVOKABLE void commit();
    // True when the field took the wheel step.
    Q_INVOKABLE bool wheel(double dy, bool shift);

Q_SIGNALS:
    void textChanged();
    void valueChosen(double mm);

private:
    std::optional<double> parsed(const QString& text) const;
    double value_ = 0;
    QString text_ = QStringLiteral("0.0");
    bool focused_ = false;
    bool started_ = false;
};
