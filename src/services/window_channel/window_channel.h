#pragma once
// Method calls between the application's windows. A sub-window holds no vault
// repository: it asks the main window to read and write on its behalf, and
// the main window asks the sub-windows to flush before it closes a vault.
// Arguments and results are JSON values, as they travel between processes;
// a failure of the answering side reaches the caller as a WindowCallError
// with the same texts and code.
//
// The windows subsystem supplies the implementation between processes; the
// in-process one below connects two channels directly (tests, and windows
// that share a process).
#include "utils/errors.h"
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QString>

#include <functional>
#include <memory>

namespace window_methods {
// {"note_id", "resource_id"} -> the attachment's bytes as a base64 string, or
// null on any failure. Answered by the main window.
inline const QString kReadAttachment = QStringLiteral("read_attachment");
// {"note_id", "np_password"} -> the primary document or null. Main window.
inline const QString kReadPrimaryJson = QStringLiteral("read_primary_json");
// {"note_id", "primary_json"} -> null. Main window.
inline const QString kWritePrimaryJson = QStringLiteral("write_primary_json");
// {} -> null. Answered by every sub-window.
inline const QString kFlushPrimaryJson = QStringLiteral("flush_primary_json");
}  // namespace window_methods

namespace window_errors {
// The code of a call whose other window closed before it answered, or was
// gone already.
inline const QString kWindowGone = QStringLiteral("window_gone");
}  // namespace window_errors

class WindowCallError : public AppError {
public:
    using AppError::AppError;
};

class WindowChannel {
public:
    using Handler = std::function<QCoro::Task<Json>(Json args)>;

    virtual ~WindowChannel() = default;

    // Calls `method` on the window at the other end and returns its answer.
    // WindowCallError when nobody answers the method or the answer failed.
    virtual QCoro::Task<Json> invokeMethod(QString method, Json args) = 0;
    // Answers calls of `method` from the other end; replaces an earlier handler.
    virtual void setMethodHandler(const QString& method, Handler handler) = 0;
    virtual void removeMethodHandler(const QString& method) = 0;
};

// The window whose call is being answered, while its handler starts (up to
// its first suspension); -1 outside a call or for an end that names no
// window. A handler that answers only some windows reads it first thing.
int answeringWindowId();

// Names `windowId` the caller for the handler calls made while it lives.
class AnsweringWindow {
public:
    explicit AnsweringWindow(int windowId);
    ~AnsweringWindow();
    AnsweringWindow(const AnsweringWindow&) = delete;
    AnsweringWindow& operator=(const AnsweringWindow&) = delete;

private:
    int previous_;
};

class InProcessWindowChannel : public WindowChannel, public std::enable_shared_from_this<InProcessWindowChannel> {
public:
    // Two ends, each calling the other's handlers.
    static std::pair<std::shared_ptr<InProcessWindowChannel>, std::shared_ptr<InProcessWindowChannel>> makePair();

    QCoro::Task<Json> invokeMethod(QString method, Json args) override;
    void setMethodHandler(const QString& method, Handler handler) override;
    void removeMethodHandler(const QString& method) override;

    // How many calls this end has answered.
    int answeredCalls() const { return answered_; }

private:
    std::weak_ptr<InProcessWindowChannel> peer_;
    QHash<QString, Handler> handlers_;
    int answered_ = 0;
};
