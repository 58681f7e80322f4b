#pragma once
// The one floating chat of the window. It shows the chat of one pane at a
// time: a tab switch hands it to the active pane's chat, which takes the
// conversation over. The pane set up last owns the callbacks.
//
// The layer is either absent, the open panel, or (panel closed) the capsule.
#include "widgets/ai/chat/ai_chat_controller.h"

#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QPointer>
#include <QtCore/QSizeF>
#include <QtGui/QColor>

#include <functional>

class AiChatOverlayManager : public QObject {
    Q_OBJECT

public:
    static AiChatOverlayManager& instance();

    // The layer is on screen (the panel or the capsule).
    bool isShowing() const { return showing_; }
    bool isPanelOpen() const { return showing_ && panelOpen_; }
    bool capsuleSuppressed() const { return capsuleSuppressed_; }
    AiChatController* controller() const { return controller_.data(); }
    AiChatController* activeController() const { return controller_.data(); }
    QColor textColor() const { return text_; }
    QColor paperColor() const { return paper_; }

    // Makes `next` the shown chat; it takes over the previous chat's messages.
    void updateController(AiChatController* next);
    void updateColors(const QColor& text, const QColor& paper);
    // Opens the panel with that chat and colours.
    void show(AiChatController* controller, const QColor& text, const QColor& paper);
    // The capsule, unless the layer is already up; the chat is left as it is.
    void showCapsule(const QColor& text, const QColor& paper);
    // Closes an open panel, else shows it with that chat and colours.
    void toggle(AiChatController* controller, const QColor& text, const QColor& paper);
    // The panel collapses to the capsule, whatever the capsule setting says.
    void minimize();
    void setCapsuleSuppressed(bool suppressed);
    // Removes the layer.
    void hide();

    bool capsuleEnabled = false;
    // Whether a main provider is set; closing without one removes the layer.
    std::function<bool()> hasProvider;
    std::function<QPointF()> getPanelPosition;
    std::function<void(QPointF)> onPanelMoved;
    std::function<QSizeF()> getPanelSize;
    std::function<void(QSizeF)> onPanelResized;
    std::function<void()> openAiChatPanel;
    std::function<void()> disableCapsule;

Q_SIGNALS:
    void changed();

private:
    void takeController(AiChatController* controller);

    QPointer<AiChatController> controller_;
    bool showing_ = false;
    bool panelOpen_ = false;
    bool capsuleSuppressed_ = false;
    QColor text_ = Qt::black;
    QColor paper_ = Qt::white;
};
