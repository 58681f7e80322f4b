#pragma once
// The state of the drawing-size popover: the orientation its paper and
// device chips are shown in, the chips of the three preset groups with the
// one matching the drawing, and the choices that close it. The popover's
// QML draws it and closes with the choice's {width, height, pageMode}.
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtQml/qqml.h>

#include <optional>

struct InkSizeChoice {
    double width = 0;
    double height = 0;
    QString pageMode;
    bool operator==(const InkSizeChoice&) const = default;
};

struct InkSizeChip {
    QString key;
    QString label;
    double width = 0;
    double height = 0;
    bool selected = false;
};

class InkSizePicker : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double canvasWidth READ canvasWidth WRITE setCanvasWidth NOTIFY changed)
    Q_PROPERTY(double canvasHeight READ canvasHeight WRITE setCanvasHeight NOTIFY changed)
    Q_PROPERTY(QString pageMode READ pageMode WRITE setPageMode NOTIFY changed)
    Q_PROPERTY(bool landscape READ landscape NOTIFY changed)
    Q_PROPERTY(bool autoSelected READ autoSelected NOTIFY changed)
    Q_PROPERTY(QVariantList groups READ groups NOTIFY changed)
    Q_PROPERTY(QString widthText READ widthText NOTIFY changed)
    Q_PROPERTY(QString heightText READ heightText NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
public:
    static constexpr double kMinSide = 200;
    static constexpr double kMaxSide = 10000;

    using QObject::QObject;
    Q_INVOKABLE void open(double width, double height, const QString& pageMode);
    double canvasWidth() const { return width_; }
    double canvasHeight() const { return height_; }
    QString pageMode() const { return pageMode_; }
    void setCanvasWidth(double w);
    void setCanvasHeight(double h);
    void setPageMode(const QString& mode);
    // Starts true exactly for a wider than tall drawing.
    bool landscape() const { return landscape_; }
    bool autoSelected() const { return pageMode_ == u"auto"; }
    // "paper", "device", "drawing", as shown in the orientation.
    QList<InkSizeChip> chips(const QString& group) const;
    // [{key, caption, chips: [{key, label, width, height, dims, selected}]}]
    QVariantList groups() const;
    QString widthText() const { return format(width_); }
    QString heightText() const { return format(height_); }
    static QString format(double v);
    // The popover's words in the interface language.
    static QVariantMap texts();
    static QString labelForKey(const QString& key);

    std::optional<InkSizeChoice> chooseAuto() const;
    std::optional<InkSizeChoice> chooseChip(const QString& group, const QString& key) const;
    // The grids turn; a drawing of a preset's size closes as that preset
    // in the new orientation, another only turns the grids.
    std::optional<InkSizeChoice> toggleOrientation(bool landscape);
    // Both numbers, clamped to 200..10000; nothing when either is not one.
    static std::optional<InkSizeChoice> chooseCustom(const QString& width, const QString& height);

    // The same as QML values: a {width, height, pageMode} map, or nothing.
    Q_INVOKABLE QVariant autoChoice() const { return toVariant(chooseAuto()); }
    Q_INVOKABLE QVariant chipChoice(const QString& group, const QString& key) const {
        return toVariant(chooseChip(group, key));
    }
    Q_INVOKABLE QVariant orientationChoice(bool landscape) { return toVariant(toggleOrientation(landscape)); }
    Q_INVOKABLE QVariant customChoice(const QString& width, const QString& height) const {
        return toVariant(chooseCustom(width, height));
    }
    static QVariant toVariant(const std::optional<InkSizeChoice>& c);
    static std::optional<InkSizeChoice> fromVariant(const QVariant& v);

Q_SIGNALS:
    void changed();

private:
    double width_ = 2000;
    double height_ = 1500;
    QString pageMode_ = QStringLiteral("fixed");
    bool landscape_ = true;
};
