#pragma once
// The state of the drawing-settings popover: its working copy of the page
// look of one drawing (paper, line style, line colour, line spacing, grid
// snap), the view it shows, the rows and options of each view, and the
// changes a tap makes. Each change goes to `listener` at once; the popover's
// QML draws what this holds.
#include "models/ink/ink_canvas_attrs.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtQml/qqml.h>

#include <functional>

// What the popover reads and changes of a drawing's attributes.
struct InkCanvasLook {
    QString paperStyle;
    QString lineStyle;
    QString lineColorHex;
    double lineHeight = 28;
    bool snapToGrid = false;

    static InkCanvasLook of(const InkCanvasAttrs& a);
    InkCanvasAttrs appliedTo(const InkCanvasAttrs& a) const;
    bool operator==(const InkCanvasLook&) const = default;
};

// The note page's own paper, which the reset copies.
struct InkPageLook {
    QString paperStyle;
    QString lineStyle;
    QString lineColorHex;
};

class InkCanvasSettingsPanel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // "main", "paperStyle", "lineStyle", "lineColor", "lineColorMore", "lineSpacing".
    Q_PROPERTY(QString view READ view NOTIFY changed)
    Q_PROPERTY(QString paperLabel READ paperLabel NOTIFY changed)
    Q_PROPERTY(bool showLineRows READ showLineRows NOTIFY changed)
    Q_PROPERTY(bool showSnapSwitch READ showSnapSwitch NOTIFY changed)
    Q_PROPERTY(bool snapToGrid READ snapToGrid NOTIFY changed)
    Q_PROPERTY(QString lineStyleLabel READ lineStyleLabel NOTIFY changed)
    Q_PROPERTY(QString lineColorText READ lineColorText NOTIFY changed)
    Q_PROPERTY(QString lineColorSample READ lineColorSample NOTIFY changed)
    Q_PROPERTY(QString lineSpacingText READ lineSpacingText NOTIFY changed)
    Q_PROPERTY(QVariantList options READ options NOTIFY changed)
    Q_PROPERTY(QString viewTitle READ viewTitle NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
public:
    // Set by the surface before it opens the popover.
    struct Opening {
        InkCanvasLook look;
        InkPageLook page;
        std::function<void(const InkCanvasLook&)> listener;
    };
    static Opening& opening();

    explicit InkCanvasSettingsPanel(QObject* parent = nullptr);
    InkCanvasSettingsPanel(const InkCanvasLook& look, const InkPageLook& page,
                           std::function<void(const InkCanvasLook&)> listener, QObject* parent = nullptr);

    const InkCanvasLook& look() const { return look_; }
    QString view() const { return view_; }
    QString paperLabel() const;
    bool showLineRows() const;
    bool showSnapSwitch() const;
    bool snapToGrid() const { return look_.snapToGrid; }
    QString lineStyleLabel() const;
    // The stored text in capitals, or "Follow paper" when it is no colour.
    QString lineColorText() const;
    // "#AARRGGBB" of the stored colour; empty when it follows the paper.
    QString lineColorSample() const;
    QString lineSpacingText() const;
    // The options of the view shown: [{key, label, selected}] for paper,
    // line style and spacing; [{key (hex), label (name), selected}] for the
    // colour views, the first entry of the colour view being "follow".
    QVariantList options() const;

    // The title of a picker view.
    QString viewTitle() const;
    // The popover's words in the interface language.
    static QVariantMap texts();

    static const QList<double>& spacings();
    static const QStringList& lineColorSwatches();
    // (hex, English name) of the extended view.
    static const QList<QPair<QString, QString>>& lineColorOptions();
    // "#" optional, six digits opaque, eight AARRGGBB; else none.
    static std::optional<quint32> parseHex(const QString& text);

    Q_INVOKABLE void show(const QString& view);
    // Back from a picker: the extended colours go back to the colours, the
    // rest to the main view.
    Q_INVOKABLE void back();
    // A tap on an option of the view shown: a change when it differs, then
    // the view it leads to.
    Q_INVOKABLE void pick(const QString& key);
    Q_INVOKABLE void toggleSnap();
    Q_INVOKABLE void resetToPage();

Q_SIGNALS:
    void changed();

private:
    void emitLook(const InkCanvasLook& look);

    InkCanvasLook look_;
    InkPageLook page_;
    std::function<void(const InkCanvasLook&)> listener_;
    QString view_ = QStringLiteral("main");
};
