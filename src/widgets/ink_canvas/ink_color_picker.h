#pragma once
// The state of the ink colour popover: hue, saturation and value of the
// opaque colour with the opacity apart, the hex field's text, the 24
// presets and the recent colours the process keeps (most recent first, at
// most 10, stored in the settings). The popover's QML draws it.
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantList>
#include <QtGui/QColor>
#include <QtQml/qqml.h>

#include <functional>
#include <optional>

class InkColorPicker : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double hue READ hue NOTIFY changed)
    Q_PROPERTY(double saturation READ saturation NOTIFY changed)
    Q_PROPERTY(double value READ value NOTIFY changed)
    Q_PROPERTY(double alpha READ alpha NOTIFY changed)
    Q_PROPERTY(QColor color READ color NOTIFY changed)
    Q_PROPERTY(QColor opaqueColor READ opaqueColor NOTIFY changed)
    Q_PROPERTY(QString hexText READ hexText NOTIFY changed)
    Q_PROPERTY(double argb READ argbValue NOTIFY changed)
    Q_PROPERTY(double initialArgb WRITE setInitialArgb READ argbValue NOTIFY changed)
    Q_PROPERTY(QVariantList presets READ presets CONSTANT)
    Q_PROPERTY(QVariantList recent READ recent NOTIFY recentChanged)
public:
    explicit InkColorPicker(QObject* parent = nullptr);
    ~InkColorPicker() override;

    double hue() const { return hue_; }
    double saturation() const { return sat_; }
    double value() const { return val_; }
    double alpha() const { return alpha_; }
    QColor color() const;
    QColor opaqueColor() const;
    QString hexText() const { return hex_; }
    quint32 argb() const;
    double argbValue() const { return double(argb()); }
    void setInitialArgb(double argb);

    static QVariantList presets();
    static const QList<quint32>& presetColors();
    QVariantList recent() const;

    // "#RRGGBB", or "#AARRGGBB" below an alpha of 0.999.
    static QString hexString(const QColor& c);
    // 6 or 8 hex digits after an optional "#"; none otherwise.
    static std::optional<quint32> parseHex(const QString& text);

    // Every edit of the field: a whole colour is taken (the text stays as
    // typed) and reported live; anything else changes nothing.
    Q_INVOKABLE bool applyHex(const QString& text);
    // The square, the hue strip and the alpha strip at a point of their
    // box; the hex text follows, the caller hears of it at `liveApply`.
    Q_INVOKABLE void applySv(double x, double y, double w, double h);
    Q_INVOKABLE void applyHue(double x, double w);
    Q_INVOKABLE void applyAlpha(double x, double w);
    Q_INVOKABLE void liveApply();

    // The recent colours of the process, most recent first.
    static QList<quint32> recentColors();
    // Moves the colour to the front (at most 10) and stores the list.
    static void rememberColor(quint32 argb);
    // Reads the stored list once per run, into a list still empty.
    static void hydrateRecentColors();
    // Tests: an empty list that reads the settings again.
    static void resetRecentColorsForTests();

    // Where the open popover's live colours go (one popover is open at a
    // time); cleared when it closes.
    static std::function<void(quint32)>& liveListener();

Q_SIGNALS:
    void changed();
    void recentChanged();

private:
    void setFrom(quint32 argb);
    void rewriteHex();

    double hue_ = 0;
    double sat_ = 0;
    double val_ = 0;
    double alpha_ = 1;
    QString hex_;
};
