#pragma once
// The page zoom label under the rich editor and its popover: percentage,
// slider on fixed divisions and reset. The zoom belongs to the pane; every
// change is asked for through zoomRequested, which the pane clamps again.
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

class PageZoomModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal zoom READ zoom WRITE setZoom NOTIFY zoomChanged)
    Q_PROPERTY(qreal minZoom READ minZoom WRITE setMinZoom NOTIFY rangeChanged)
    Q_PROPERTY(qreal maxZoom READ maxZoom WRITE setMaxZoom NOTIFY rangeChanged)
    Q_PROPERTY(bool disablePopover READ disablePopover WRITE setDisablePopover NOTIFY rangeChanged)
    Q_PROPERTY(bool compact READ compact WRITE setCompact NOTIFY rangeChanged)
    Q_PROPERTY(QString paperColorHex READ paperColorHex WRITE setPaperColorHex NOTIFY rangeChanged)
    Q_PROPERTY(QString label READ label NOTIFY zoomChanged)
    Q_PROPERTY(QString semanticLabel READ semanticLabel NOTIFY zoomChanged)
    Q_PROPERTY(QString tooltip READ tooltip CONSTANT)
    Q_PROPERTY(qreal sliderFrom READ sliderFrom NOTIFY rangeChanged)
    Q_PROPERTY(qreal sliderTo READ sliderTo NOTIFY rangeChanged)
    Q_PROPERTY(int divisions READ divisions NOTIFY rangeChanged)
    Q_PROPERTY(qreal sliderValue READ sliderValue NOTIFY zoomChanged)
    Q_PROPERTY(QString minLabel READ minLabel NOTIFY rangeChanged)
    Q_PROPERTY(QString maxLabel READ maxLabel NOTIFY rangeChanged)
    Q_PROPERTY(bool popoverOpen READ popoverOpen NOTIFY popoverChanged)
    Q_PROPERTY(QColor mutedInk READ mutedInk NOTIFY rangeChanged)
    Q_PROPERTY(QColor strongInk READ strongInk NOTIFY rangeChanged)
    Q_PROPERTY(QColor paper READ paper NOTIFY rangeChanged)

public:
    using QObject::QObject;

    // The nearest whole percent, halves away from zero: 1.256 gives "126%".
    static QString percentText(double zoom);
    // 0.1 steps between the two factors, halves away from zero (0.25..4.0: 38).
    static int divisionsFor(double minZoom, double maxZoom);
    // Slider values on a division: from + k × (to − from) / divisions.
    static double snapToDivision(double value, double from, double to, int divisions);

    qreal zoom() const { return zoom_; }
    void setZoom(qreal z);
    qreal minZoom() const { return min_; }
    void setMinZoom(qreal z);
    qreal maxZoom() const { return max_; }
    void setMaxZoom(qreal z);
    bool disablePopover() const { return disablePopover_; }
    void setDisablePopover(bool d);
    bool compact() const { return compact_; }
    void setCompact(bool c);
    QString paperColorHex() const { return paper_; }
    void setPaperColorHex(const QString& hex);

    QString label() const { return percentText(zoom_); }
    QString semanticLabel() const;
    static QString tooltip();
    qreal sliderFrom() const { return min_ * 100; }
    qreal sliderTo() const { return max_ * 100; }
    int divisions() const { return divisionsFor(min_, max_); }
    qreal sliderValue() const;
    QString minLabel() const { return percentText(min_); }
    QString maxLabel() const { return percentText(max_); }
    bool popoverOpen() const { return popoverOpen_; }
    QColor paper() const;
    QColor mutedInk() const;
    QColor strongInk() const;

    Q_INVOKABLE void togglePopover();
    Q_INVOKABLE void showPopover();
    Q_INVOKABLE void hidePopover();
    // A slider value in percent, snapped to a division, asked for as a factor.
    Q_INVOKABLE void handleSliderValue(qreal percent);
    Q_INVOKABLE void handleZoom(qreal factor);
    // Asks for 1.0 and closes the popover.
    Q_INVOKABLE void handleReset();

Q_SIGNALS:
    void zoomChanged();
    void rangeChanged();
    void popoverChanged();
    void zoomRequested(qreal factor);

private:
    qreal zoom_ = 1.0;
    qreal min_ = 0.25;
    qreal max_ = 4.0;
    bool disablePopover_ = false;
    bool compact_ = false;
    QString paper_;
    bool popoverOpen_ = false;
};
