#pragma once
// The pane's bridge to a native pencil view over its page, shared by the ink
// layer and the view: the layer registers what the view's calls reach and
// what runs once the view is ready; the view, when the system gives one,
// hands over its channel. Without a channel every call is dropped.
#include "platform/page_ink_native_channel.h"

#include <functional>
#include <memory>

class PageInkNativeController {
public:
    struct Handlers {
        PageInkNativeChannel::CallHandler onCall;
        std::function<void()> onAttached;
    };

    ~PageInkNativeController() {
        if (channel_) channel_->setCallHandler({});
    }

    bool hasChannel() const { return static_cast<bool>(channel_); }
    void invoke(const QString& method, const QVariantMap& arguments = {}) {
        if (channel_) channel_->invoke(method, arguments);
    }

    // `owner` names the layer, so a layer going away never clears the
    // handlers of the one that replaced it.
    void setHandlers(Handlers handlers, const void* owner) {
        handlers_ = std::move(handlers);
        owner_ = owner;
    }
    void clearHandlers(const void* owner) {
        if (owner != owner_) return;
        handlers_ = {};
        owner_ = nullptr;
    }
    bool handledBy(const void* owner) const { return owner_ == owner && owner; }

    // The native view is ready: its calls reach the layer, which sends it
    // the page's state.
    void attachChannel(std::shared_ptr<PageInkNativeChannel> channel) {
        if (channel_) channel_->setCallHandler({});
        channel_ = std::move(channel);
        if (!channel_) return;
        channel_->setCallHandler([this](const QString& method, const QVariant& arguments) {
            if (handlers_.onCall) handlers_.onCall(method, arguments);
        });
        if (handlers_.onAttached) handlers_.onAttached();
    }
    void detachChannel() { attachChannel(nullptr); }

    // Registered by the native view; asks it to send its size and viewport.
    std::function<void()> onPushRequest;
    void requestViewportPush() {
        if (onPushRequest) onPushRequest();
    }

private:
    std::shared_ptr<PageInkNativeChannel> channel_;
    Handlers handlers_;
    const void* owner_ = nullptr;
};
