#pragma once
// The binding loops QML reports while it lives: Qt writes them to the
// message log only, never to the engine's warnings.
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QtGlobal>

class BindingLoopLog {
public:
    BindingLoopLog() {
        current() = this;
        previous() = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& ctx, const QString& text) {
            if (type == QtWarningMsg && current() && text.contains(QLatin1String("Binding loop"))) current()->loops << text;
            if (previous()) previous()(type, ctx, text);
        });
    }
    ~BindingLoopLog() {
        qInstallMessageHandler(previous());
        current() = nullptr;
    }
    BindingLoopLog(const BindingLoopLog&) = delete;
    BindingLoopLog& operator=(const BindingLoopLog&) = delete;

    QStringList loops;

private:
    static BindingLoopLog*& current() {
        static BindingLoopLog* log = nullptr;
        return log;
    }
    static QtMessageHandler& previous() {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
};
