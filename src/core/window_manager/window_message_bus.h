#pragma once
// Messages every window of the application sees ("settings_changed",
// "main_window_closing", …). This is the part the main window's shell posts
// through; the shared message file and its polling come with the windows
// subsystem, which replaces the in-process delivery below.
#include "utils/json.h"

#include <QtCore/QObject>
#include <QtCore/QString>

struct WindowMessage {
    QString type;
    Json data = Json::object();
    int fromWindowId = 0;
    // Milliseconds since the epoch; stamped by broadcast when 0.
    qint64 timestamp = 0;
};

class WindowMessageBus : public QObject {
    Q_OBJECT

public:
    static WindowMessageBus& instance();
    // Tests put another bus in place; null restores the process one.
    static void setInstanceForTests(WindowMessageBus* bus);

    using QObject::QObject;

    // Failures are logged and swallowed.
    virtual void broadcast(WindowMessage message);
    // Starts delivering messages of other windows on `received`; later calls
    // do nothing.
    virtual void startListening();
    virtual void stopListening();
    bool isListening() const { return listening_; }

Q_SIGNALS:
    void broadcasted(const WindowMessage& message);
    void received(const WindowMessage& message);

protected:
    bool listening_ = false;
};

Q_DECLARE_METATYPE(WindowMessage)
