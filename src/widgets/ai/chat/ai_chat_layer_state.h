#pragma once
// What the floating chat layer draws from: whether it shows the panel, the
// capsule or nothing, the panel's place and size as the user moves and
// resizes it (clamped to the window), and the capsule's question, width and
// idle look. The view only lays these out; every bound is kept here.
#include "utils/timer_source.h"

#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QPointer>
#include <QtCore/QSizeF>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class AiChatController;
class AiChatOverlayManager;

namespace chat_layer {
inline constexpr double kDefaultWidth = 520;
inline constexpr double kDefaultHeight = 640;
inline constexpr double kMinWidth = 360;
inline constexpr double kMaxWidth = 800;
inline constexpr double kMinHeight = 400;
inline constexpr double kMaxHeight = 900;
inline constexpr double kWideFrom = 500;
inline constexpr double kCapsuleMin = 140;
inline constexpr double kCapsuleMax = 256;
inline constexpr double kCapsuleHeight = 36;
inline constexpr std::chrono::milliseconds kIdleAfter{3000};
// A stored size within the panel's bounds; none for a size not set.
std::optional<QSizeF> clampStoredSize(QSizeF size);
// The capsule's width for a text whose one-line width is `textWidth`.
double capsuleWidthFor(const QString& text, double textWidth);
}  // namespace chat_layer

class AiChatLayerState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* controller READ controllerObject NOTIFY layerChanged)
    Q_PROPERTY(bool showing READ showing NOTIFY layerChanged)
    Q_PROPERTY(bool panelShown READ panelShown NOTIFY layerChanged)
    Q_PROPERTY(bool capsuleShown READ capsuleShown NOTIFY layerChanged)
    Q_PROPERTY(QColor textColor READ textColor NOTIFY layerChanged)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor NOTIFY layerChanged)
    Q_PROPERTY(QSizeF screenSize READ screenSize WRITE setScreenSize NOTIFY geometryChanged)
    Q_PROPERTY(QPointF offset READ offset NOTIFY geometryChanged)
    Q_PROPERTY(QSizeF displaySize READ displaySize NOTIFY geometryChanged)
    Q_PROPERTY(bool wide READ wide NOTIFY geometryChanged)
    Q_PROPERTY(QString capsuleText READ capsuleText WRITE setCapsuleText NOTIFY capsuleChanged)
    Q_PROPERTY(bool capsuleHasText READ capsuleHasText NOTIFY capsuleChanged)
    Q_PROPERTY(double capsuleWidth READ capsuleWidth NOTIFY capsuleChanged)
    Q_PROPERTY(bool idle READ idle NOTIFY capsuleChanged)

public:
    // The window's manager unless a test gives another.
    explicit AiChatLayerState(QObject* parent = nullptr);
    AiChatLayerState(AiChatOverlayManager* manager, std::shared_ptr<TimerSource> timers, QObject* parent = nullptr);
    ~AiChatLayerState() override;

    // One-line width of a capsule text at the capsule's font.
    std::function<double(const QString&)> measureText;

    QObject* controllerObject() const;
    AiChatController* controller() const;
    bool showing() const;
    bool panelShown() const;
    bool capsuleShown() const;
    QColor textColor() const;
    QColor backgroundColor() const;

    QSizeF screenSize() const { return screen_; }
    void setScreenSize(QSizeF size);
    QPointF offset() const { return offset_; }
    QSizeF displaySize() const;
    bool wide() const { return displaySize().width() >= chat_layer::kWideFrom; }

    // The title bar's drag: at least 120 px of the panel and its title bar stay reachable.
    Q_INVOKABLE void moveBy(double dx, double dy);
    Q_INVOKABLE void moveEnd();
    // Edges: "right", "bottom", "bottomRight", "left", "bottomLeft".
    Q_INVOKABLE void resizeStart(const QString& edge);
    // The pointer's movement since the drag began.
    Q_INVOKABLE void resizeUpdate(double dx, double dy);
    Q_INVOKABLE void resizeEnd();
    // The open panel kept 8 px inside the window; reports a moved corner.
    Q_INVOKABLE void clampToScreen();

    // The capsule.
    QString capsuleText() const { return capsuleText_; }
    void setCapsuleText(const QString& text);
    bool capsuleHasText() const { return !capsuleText_.trimmed().isEmpty(); }
    double capsuleWidth() const { return capsuleWidth_; }
    bool idle() const { return idle_; }
    Q_INVOKABLE void capsuleMoveBy(double dx, double dy);
    Q_INVOKABLE void setCapsuleHovered(bool hovered);
    Q_INVOKABLE void setCapsuleFocused(bool focused);
    // Sends the question and opens the panel on its answer; false when nothing went.
    Q_INVOKABLE bool sendFromCapsule();

    Q_INVOKABLE void openPanel();
    Q_INVOKABLE void minimize();
    Q_INVOKABLE void close();
    Q_INVOKABLE void disableCapsule();

Q_SIGNALS:
    void layerChanged();
    void geometryChanged();
    void capsuleChanged();

private:
    void onManagerChanged();
    void place();
    void startIdleTimer();
    void cancelIdleTimer();
    void setIdle(bool idle);
    void reportMoved();

    AiChatOverlayManager* manager_;
    std::shared_ptr<TimerSource> timers_;
    QSizeF screen_{0, 0};
    QPointF offset_{0, 0};
    bool placed_ = false;
    bool layerUp_ = false;
    bool wasPanelOpen_ = false;
    std::optional<QSizeF> panelSize_;
    std::optional<QString> dragEdge_;
    QSizeF dragStartSize_;
    QPointF dragStartOffset_;

    QString capsuleText_;
    double capsuleWidth_ = chat_layer::kCapsuleMin;
    bool hovered_ = false;
    bool focused_ = false;
    bool idle_ = false;
    std::unique_ptr<TimerSource::Handle> idleTimer_;
};
