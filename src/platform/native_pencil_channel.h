#pragma once
// The channel to a native pencil drawing view, on systems that give one. The
// drawing surface may hand its strokes to such a view in full screen; it
// pushes tool and viewport, forwards undo, redo and clear, and pulls the
// native drawing back as an ink entity blob. This desktop system has none:
// `attach` gives null and the surface draws itself. The in-memory channel
// stands in for a native view in tests.
#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <memory>
#include <utility>

class NativePencilChannel {
public:
    virtual ~NativePencilChannel() = default;
    // "setPKTool", "setViewport", "undo", "redo", "clear": not awaited.
    virtual void send(const QString& method, const QVariantMap& args = {}) = 0;
    // "requestSave": the native drawing as an ink entity blob.
    virtual QCoro::Task<QByteArray> requestSave() = 0;
    // "prepareForDispose".
    virtual QCoro::Task<void> prepareForDispose() = 0;

    // The native view of this system for a drawing; null on the desktop.
    static std::shared_ptr<NativePencilChannel> attach();
};

class InMemoryNativePencilChannel final : public NativePencilChannel {
public:
    QList<std::pair<QString, QVariantMap>> sent;
    QByteArray drawing;  // what requestSave answers
    bool failSave = false;

    void send(const QString& method, const QVariantMap& args = {}) override { sent.append({method, args}); }
    QCoro::Task<QByteArray> requestSave() override;
    QCoro::Task<void> prepareForDispose() override { co_return; }
};
