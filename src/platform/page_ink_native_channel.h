#pragma once
// The channel to a native pencil view laid over a note's page, on systems
// that give one: the page's handwriting sends it the strokes, the tool, the
// logical size and the viewport, and the view calls back with its drawing
// and its undo state. This desktop system has none: `attach` gives null and
// the page draws with its own strokes. The in-memory channel stands in for a
// native view in tests.
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtCore/QVariantMap>

#include <functional>
#include <memory>
#include <utility>

class PageInkNativeChannel {
public:
    // The view's calls: "onDrawingChanged", "onDrawingSync", "onPkLaidOut".
    using CallHandler = std::function<void(const QString& method, const QVariant& arguments)>;

    virtual ~PageInkNativeChannel() = default;
    // "loadDrawing", "setPKTool", "setLogicalSize", "setViewport": never
    // awaited; a method the view lacks, or its error, is dropped.
    virtual void invoke(const QString& method, const QVariantMap& arguments) = 0;
    virtual void setCallHandler(CallHandler handler) = 0;

    // The system's native view for a page; null on the desktop.
    static std::shared_ptr<PageInkNativeChannel> attach();
};

class InMemoryPageInkNativeChannel final : public PageInkNativeChannel {
public:
    QList<std::pair<QString, QVariantMap>> sent;

    void invoke(const QString& method, const QVariantMap& arguments) override { sent.append({method, arguments}); }
    void setCallHandler(CallHandler handler) override { handler_ = std::move(handler); }
    // The view calls the page.
    void call(const QString& method, const QVariant& arguments = {}) {
        if (handler_) handler_(method, arguments);
    }
    QStringList methodsSent() const {
        QStringList out;
        for (const auto& s : sent) out << s.first;
        return out;
    }

private:
    CallHandler handler_;
};
