#pragma once
// The tab on the rich editor's right edge: a toolbox zone and, with an AI
// provider, an AI zone. Until its introduction has once been shown it pulses
// three times when it appears, then records that through the toolbox.
#include "utils/clock.h"
#include "utils/timer_source.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class ToolboxController;

struct EditorEdgeHandleInputs {
    ToolboxController* toolbox = nullptr;
    QString paperColorHex;
    bool showToolbox = true;
    bool showAi = false;
    bool aiActive = false;
    std::function<void()> onIntroShown;
    std::function<void(QRectF globalRect)> onAiTap;
};

class EditorEdgeHandleController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the editor pane")
    Q_PROPERTY(bool toolboxZone READ hasToolboxZone NOTIFY changed)
    Q_PROPERTY(bool aiZone READ hasAiZone NOTIFY changed)
    Q_PROPERTY(bool divider READ hasDivider NOTIFY changed)
    Q_PROPERTY(bool open READ isOpen NOTIFY changed)
    Q_PROPERTY(bool handleHovered READ handleHovered NOTIFY changed)
    Q_PROPERTY(bool toolboxZoneHovered READ toolboxZoneHovered NOTIFY changed)
    Q_PROPERTY(bool aiZoneHovered READ aiZoneHovered NOTIFY changed)
    Q_PROPERTY(qreal tabWidth READ tabWidth NOTIFY changed)
    Q_PROPERTY(bool toolboxIconShown READ toolboxIconShown NOTIFY changed)
    Q_PROPERTY(QString chevron READ chevron NOTIFY changed)
    Q_PROPERTY(bool aiIconShown READ aiIconShown NOTIFY changed)
    Q_PROPERTY(QColor tint READ tint NOTIFY changed)
    Q_PROPERTY(QColor amber READ amber NOTIFY changed)
    Q_PROPERTY(QColor aiColor READ aiColor NOTIFY changed)
    Q_PROPERTY(qreal backgroundAlpha READ backgroundAlpha NOTIFY changed)
    Q_PROPERTY(bool pulsing READ pulsing NOTIFY pulseChanged)
    Q_PROPERTY(int pulseCount READ pulseCount NOTIFY pulseChanged)
    Q_PROPERTY(qreal tabOpacity READ tabOpacity NOTIFY tabOpacityChanged)
    Q_PROPERTY(QString toolboxTooltip READ toolboxTooltip CONSTANT)
    Q_PROPERTY(QString aiTooltip READ aiTooltip CONSTANT)

public:
    static constexpr int kPulseMs = 1500;
    static constexpr int kPulses = 3;

    EditorEdgeHandleController(EditorEdgeHandleInputs inputs, std::shared_ptr<TimerSource> timers,
                               QObject* parent = nullptr, std::shared_ptr<const Clock> clock = Clock::system());

    void setInputs(EditorEdgeHandleInputs inputs);

    // The view came up (pulse from the start when the intro is owed) or went
    // away (a pulse cut short leaves the intro owed).
    Q_INVOKABLE void setShown(bool shown);

    bool hasToolboxZone() const { return inputs_.showToolbox && !toolbox_.isNull(); }
    bool hasAiZone() const { return inputs_.showAi; }
    bool hasDivider() const { return hasToolboxZone() && hasAiZone(); }
    bool isOpen() const;
    bool handleHovered() const { return handleHovered_; }
    bool toolboxZoneHovered() const { return toolboxZoneHovered_; }
    bool aiZoneHovered() const { return aiZoneHovered_; }
    qreal tabWidth() const { return handleHovered_ || isOpen() ? 14 : 12; }
    bool toolboxIconShown() const { return toolboxZoneHovered_ || isOpen(); }
    QString chevron() const { return isOpen() ? QStringLiteral("chevron_right") : QStringLiteral("chevron_left"); }
    bool aiIconShown() const { return aiZoneHovered_; }
    bool darkPaper() const;
    QColor tint() const { return darkPaper() ? QColor(Qt::white) : QColor(Qt::black); }
    QColor amber() const { return darkPaper() ? QColor(0xFF, 0xD5, 0x4F) : QColor(0xFF, 0xA7, 0x26); }
    QColor aiColor() const { return inputs_.aiActive ? amber() : tint(); }
    // The tab's fill over the tint: at rest, hovered, toolbox open.
    qreal backgroundAlpha() const { return isOpen() ? 0.14 : handleHovered_ ? 0.1 : 0.05; }
    bool pulsing() const { return pulseTimer_ != nullptr; }
    int pulseCount() const { return pulseCount_; }
    static QString toolboxTooltip();
    static QString aiTooltip();
    // The tab's opacity at a point of one breathing run (0..1): eased in and
    // out, 0.3 up to 0.9 and back.
    static qreal breathing(qreal t);
    // The tab's opacity now: the breath while it pulses, else 1. It changes
    // on the ambient steps' grid only.
    qreal tabOpacity() const;

    // Leaving the tab clears every hover flag.
    Q_INVOKABLE void setHandleHovered(bool hovered);
    Q_INVOKABLE void setToolboxZoneHovered(bool hovered);
    Q_INVOKABLE void setAiZoneHovered(bool hovered);
    Q_INVOKABLE void tapToolbox();
    // The AI zone's rectangle in global coordinates; an empty one (not laid
    // out yet) does nothing.
    Q_INVOKABLE void tapAi(const QRectF& globalRect);

Q_SIGNALS:
    void changed();
    void pulseChanged();
    void tabOpacityChanged();

private:
    void startPulse();
    void onPulseDone();
    void armStep();
    void bindToolbox();

    EditorEdgeHandleInputs inputs_;
    std::shared_ptr<TimerSource> timers_;
    std::shared_ptr<const Clock> clock_;
    QPointer<ToolboxController> toolbox_;
    bool handleHovered_ = false;
    bool toolboxZoneHovered_ = false;
    bool aiZoneHovered_ = false;
    int pulseCount_ = 0;
    std::unique_ptr<TimerSource::Handle> pulseTimer_;
    qint64 runStartMs_ = 0;
    std::unique_ptr<TimerSource::Handle> stepTimer_;
};
