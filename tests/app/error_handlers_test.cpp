#include "app/error_handlers.h"
#include "services/diagnostics/diagnostic_log.h"
#include "services/ime_message_filter/ime_message_filter.h"
#include "support/event_wait.h"
#include "support/helpers.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QVariantAnimation>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>

#include <memory>

namespace {

TEST(ErrorHandlers, WhatTheDiagnosticLogKeeps) {
    struct Row {
        QtMsgType type;
        const char* category;
        const char* message;
        const char* line;  // empty: not kept
    };
    const Row rows[] = {
        {QtCriticalMsg, "default", "index unreadable", "CriticalError: index unreadable\nsrc/x.cpp:12"},
        {QtFatalMsg, "default", "out of memory", "FatalError: out of memory\nsrc/x.cpp:12"},
        {QtWarningMsg, "qml", "TypeError: x is null", "QmlError: TypeError: x is null\nsrc/x.cpp:12"},
        {QtWarningMsg, "default", "Couldn't map an IME position to a document position",
         "ImeError: Couldn't map an IME position to a document position\nsrc/x.cpp:12"},
        {QtWarningMsg, "default", "a plain warning", ""},
        {QtDebugMsg, "qml", "debug output", ""},
        {QtInfoMsg, "default", "info output", ""},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(error_handlers::diagnosticLine(r.type, r.category, QString::fromUtf8(r.message), "src/x.cpp", 12),
                  QString::fromUtf8(r.line))
            << r.message;
    }
}

// A message handler that was there before ours: it must still see every
// message once, however often ours is installed.
int g_seenByPrevious = 0;
void previousHandler(QtMsgType, const QMessageLogContext&, const QString&) { ++g_seenByPrevious; }

TEST(ErrorHandlers, KeepErrorsRaiseTheImeTickAndStillPresentEveryMessage) {
    const QtMessageHandler before = qInstallMessageHandler(previousHandler);
    error_handlers::install();
    error_handlers::install();
    const int tick = ImeCorruptionTick::instance().value();
    g_seenByPrevious = 0;

    qCritical("settings file unreadable at %s", "/home/someone/x");
    qWarning("Couldn't map an IME position to a document position");
    qWarning("nothing to keep");
    EXPECT_EQ(g_seenByPrevious, 3) << "every message still goes the usual way, once";
    EXPECT_EQ(ImeCorruptionTick::instance().value(), tick + 1);
    const QStringList entries = DiagnosticLog::instance().entries();
    ASSERT_GE(entries.size(), 2);
    EXPECT_TRUE(entries[entries.size() - 2].contains(QStringLiteral("CriticalError: settings file unreadable at <path>")))
        << entries[entries.size() - 2].toStdString();
    EXPECT_TRUE(entries.last().contains(QStringLiteral("ImeError: ")));
    qInstallMessageHandler(before);
}

// What Qt said, before any handler of ours.
QStringList g_said;
QtMessageHandler g_underSpy = nullptr;
void spyHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    g_said << message;
    if (g_underSpy) g_underSpy(type, context, message);
}

// A C++ animation ends and a QML Timer starts before the animation timer's
// queued stop: Qt warns that its driver is not running. The warning is Qt's
// about itself, so it goes no further, and the timer and later animations run.
TEST(ErrorHandlers, QtsAnimationTimerWarningAboutItselfGoesNoFurtherAndAnimationsRunOn) {
    g_said.clear();
    g_underSpy = qInstallMessageHandler(spyHandler);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQml\nTimer { interval: 30; property int fired: 0; onTriggered: fired++ }", QUrl());
    std::unique_ptr<QObject> timer(component.create());
    ASSERT_TRUE(timer) << component.errorString().toStdString();
    QVariantAnimation fade;
    fade.setDuration(30);
    fade.setStartValue(0.0);
    fade.setEndValue(1.0);
    QObject::connect(&fade, &QVariantAnimation::finished, timer.get(), [&timer] { timer->setProperty("running", true); });
    fade.start();
    EXPECT_TRUE(eventsUntil([&timer] { return timer->property("fired").toInt() == 1; }, 20000)) << "the Timer fired";
    QVariantAnimation next;
    next.setDuration(30);
    next.setStartValue(0.0);
    next.setEndValue(1.0);
    next.start();
    EXPECT_TRUE(eventsUntil([&next] { return next.state() == QAbstractAnimation::Stopped; }, 20000))
        << "a later animation ends";
    qInstallMessageHandler(g_underSpy);

    const QString alarm = QStringLiteral("QUnifiedTimer::stopAnimationDriver: driver is not running");
    EXPECT_TRUE(g_said.contains(alarm)) << "Qt no longer warns so: its case can go";
    EXPECT_FALSE(error_handlers::passedOn(QtWarningMsg, alarm));
    for (const char* kept : {"QUnifiedTimer::stopAnimationDriver: driver is running", "a warning of our own"}) {
        EXPECT_TRUE(error_handlers::passedOn(QtWarningMsg, QString::fromUtf8(kept))) << kept;
    }
    EXPECT_TRUE(error_handlers::passedOn(QtCriticalMsg, alarm)) << "only the warning is Qt's false alarm";
}

TEST(ErrorHandlers, AnExceptionNobodyCaughtIsLoggedBeforeTheProcessEnds) {
    QTemporaryDir vault;
    QProcess p;
    p.start(helperPath(QStringLiteral("error_handler_helper")), {vault.path()});
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitStatus(), QProcess::CrashExit) << "the process still ends the way an uncaught failure ends it";
    QFile log(QDir(vault.path()).filePath(QStringLiteral("logs/storage.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("PlatformError: "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("the disk went away"))) << text.toStdString();
}

}  // namespace
