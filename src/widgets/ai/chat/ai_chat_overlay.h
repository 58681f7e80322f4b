#pragma once
// The one floating chat of the window. It shows the chat of one pane at a
// time: a tab switch hands it to the active pane's chat, which takes the
// conversation over. The pane set up last owns the callbacks.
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

    bool isShowing() const { return showing_; }
    AiChatController* controller() const { return controller_.data(); }
    QColor textColor() const { return text_; }
    QColor paperColor() const { return paper_; }

    // Makes `next` the shown chat; it takes over the previous chat's messages.
    void updateController(AiChatController* next);
    void updateColors(const QColor& text, const QColor& paper);
    // Closes an open panel, else shows it with that chat and colours.
    void toggle(AiChatController* controller, const QColor& text, const QColor& paper);
    void hide();

    bool capsuleEnabled = false;
    std::function<QPointF()> getPanelPosition;
    std::function<void(QPointF)> onPanelMoved;
    std::function<QSizeF()> getPanelSize;
    std::function<void(QSizeF)> onPanelResized;
    std::function<void()> openAiChatPanel;
    std::function<void()> disableCapsule;

Q_SIGNALS:
    void changed();

private:
    QPointer<AiChatController> controller_;
    bool showing_ = false;
    QColor text_;
    QColor paper_;
};
