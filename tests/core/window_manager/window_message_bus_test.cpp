#include "core/window_manager/window_message_bus.h"
#include "core/window_manager/window_store.h"
#include "support/json_text.h"
#include "support/coro.h"

#include <gtest/gtest.h>

#include <QtTest/QTest>

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QDateTime>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <atomic>
#include <thread>

namespace {

QByteArray contents(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void overwrite(const QString& file, const QByteArray& bytes) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray element(const char* type, qint64 ts, int from = 0) {
    return QStringLiteral(R"({"type":"%1","data":{},"timestamp":%2,"from_window_id":%3})")
        .arg(QLatin1String(type))
        .arg(ts)
        .arg(from)
        .toUtf8();
}

// A bus on a driven clock that records what it receives.
struct Window {
    explicit Window(const QString& support, std::shared_ptr<ManualTimerSource> t)
        : timers(std::move(t)), bus(WindowMessageBus::Options{support, timers->clock(), timers}) {
        QObject::connect(&bus, &WindowMessageBus::received,
                         [this](const WindowMessage& m) { received.append(m); });
    }
    WindowMessage send(const char* type, int from = 0, Json data = Json::object()) {
        std::optional<WindowMessage> stored =
            runSync(bus.broadcast(WindowMessage(QString::fromLatin1(type), std::move(data), from, *timers->clock())));
        EXPECT_TRUE(stored.has_value());
        return stored.value_or(WindowMessage());
    }
    void poll() { runSync(bus.pollMessages()); }
    QStringList types() const {
        QStringList out;
        for (const WindowMessage& m : received) out << m.type;
        return out;
    }
    std::shared_ptr<ManualTimerSource> timers;
    WindowMessageBus bus;
    QList<WindowMessage> received;
};

class WindowMessageBusTest : public ::testing::Test {
protected:
    QTemporaryDir support;
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    qint64 now() const { return timers->clock()->nowMs(); }
};

}  // namespace

TEST_F(WindowMessageBusTest, BroadcastWritesTheExactFormatAndStartsFromBlankFiles) {
    Window w(support.path(), timers);
    const QString file = w.bus.filePath();
    EXPECT_EQ(contents(file), QByteArray("[]"));
    for (const QByteArray& blank : {QByteArray(""), QByteArray("  \n\t")}) {
        overwrite(file, blank);
        w.bus.startListening();
        w.poll();
        EXPECT_TRUE(w.received.isEmpty());
        w.bus.stopListening();
        Json data = Json::object();
        data["note_id"] = "n-1";
        w.send("note_updated", 3, data);
        EXPECT_EQ(contents(file), QStringLiteral(R"([{"type":"note_updated","data":{"note_id":"n-1"},"timestamp":%1,)"
                                                 R"("from_window_id":3}])")
                                      .arg(now())
                                      .toUtf8());
    }
}

TEST_F(WindowMessageBusTest, OnlyBroadcastsPruneAndTheFiveMinuteEdgeStays) {
    Window w(support.path(), timers);
    const QString file = w.bus.filePath();
    overwrite(file, "[" + element("edge", now() - 300000) + "," + element("old", now() - 300001) + "]");
    w.send("new");
    const QList<WindowMessage> left = WindowMessageBus::parse(contents(file));
    ASSERT_EQ(left.size(), 2);
    EXPECT_EQ(left[0].type, QStringLiteral("edge"));
    EXPECT_EQ(left[1].type, QStringLiteral("new"));
}

TEST_F(WindowMessageBusTest, ListenersGetEachNewMessageOnceInFileOrder) {
    Window sender(support.path(), timers);
    sender.send("before_listening");
    Window listener(support.path(), timers);
    timers->advance(std::chrono::milliseconds(5));
    listener.bus.startListening();
    sender.bus.startListening();
    timers->advance(std::chrono::milliseconds(5));
    sender.send("one", 2);
    sender.send("two", 0);
    listener.poll();
    sender.poll();
    EXPECT_EQ(listener.types(), (QStringList{"one", "two"}));
    // The sender hears itself.
    EXPECT_EQ(sender.types(), (QStringList{"one", "two"}));
    EXPECT_EQ(listener.bus.lastSeenMs(), listener.received.last().timestamp);
    listener.poll();
    EXPECT_EQ(listener.received.size(), 2);

    // The timer polls once a second while listening, and not after stopping.
    sender.send("three");
    timers->advance(std::chrono::milliseconds(1000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return listener.received.size() == 3; }, 5000));
    listener.bus.stopListening();
    sender.send("four");
    timers->advance(std::chrono::milliseconds(3000));
    QCoreApplication::processEvents();
    EXPECT_EQ(listener.types(), (QStringList{"one", "two", "three"}));
}

TEST_F(WindowMessageBusTest, AMessageBuiltEarlierButAppendedLaterIsStillDelivered) {
    Window listener(support.path(), timers);
    Window other(support.path(), timers);
    listener.bus.startListening();
    const QString file = listener.bus.filePath();
    // Window A builds its message now; window B, whose clock runs ahead,
    // appends a later-stamped one first, and the listener sees it.
    WindowMessage late(QStringLiteral("built_first"), Json::object(), 5, *timers->clock());
    overwrite(file, "[" + element("stamped_later", now() + 500, 6) + "]");
    listener.poll();
    ASSERT_EQ(listener.types(), QStringList{"stamped_later"});
    const std::optional<WindowMessage> stored = runSync(other.bus.broadcast(late));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->timestamp, now() + 501);
    listener.poll();
    EXPECT_EQ(listener.types(), (QStringList{"stamped_later", "built_first"}));
}

TEST_F(WindowMessageBusTest, BadElementsAreSkippedAndDroppedByTheNextBroadcast) {
    Window w(support.path(), timers);
    const QString file = w.bus.filePath();
    w.bus.startListening();
    const QByteArray bad[] = {R"({"type":"x","data":[],"timestamp":1,"from_window_id":0})",
                              R"({"type":7,"data":{},"timestamp":1,"from_window_id":0})",
                              R"({"type":"x","data":{},"timestamp":"1","from_window_id":0})",
                              R"({"type":"x","data":{},"timestamp":1})", "null", "12"};
    QByteArray text = "[" + element("good", now() + 1);
    for (const QByteArray& b : bad) text += "," + b;
    text += "]";
    overwrite(file, text);
    w.poll();
    EXPECT_EQ(w.types(), QStringList{"good"});
    w.send("next");
    const QList<WindowMessage> kept = WindowMessageBus::parse(contents(file));
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(parseJson(contents(file).toStdString()).size(), 2u);
    w.poll();
    EXPECT_EQ(w.types(), (QStringList{"good", "next"}));

    // A file that is no array at all is started afresh by a broadcast.
    overwrite(file, "{\"broken\":");
    w.poll();
    w.send("fresh");
    EXPECT_EQ(WindowMessageBus::parse(contents(file)).size(), 1);
}

// Another window is slow to write (a busy disk) and its lock file looks far
// older than any write takes: it is waited for, not overrun, so neither
// message is lost while its sender believes it stored.
TEST_F(WindowMessageBusTest, AWindowSlowToWriteIsWaitedForNotOverrun) {
    Window w(support.path(), timers);
    const QString file = w.bus.filePath();
    const WindowMessage slowMessage(QStringLiteral("slow"), Json::object(), 3, *timers->clock());
    std::atomic<bool> holding{false};
    std::thread slow([&] {
        window_store::changeLocked(file, [&](const QByteArray& current) -> std::optional<QByteArray> {
            holding = true;
            QThread::msleep(300);
            Json array = Json::array();
            for (const WindowMessage& m : WindowMessageBus::parse(current)) array.push_back(m.toJson());
            array.push_back(slowMessage.toJson());
            return json::dump(array);
        });
    });
    while (!holding) QThread::msleep(1);
    QFile lock(file + QStringLiteral(".lock"));
    ASSERT_TRUE(lock.open(QIODevice::ReadWrite));
    ASSERT_TRUE(lock.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    lock.close();

    const std::optional<WindowMessage> stored =
        runSync(w.bus.broadcast(WindowMessage(QStringLiteral("ours"), Json::object(), 0, *timers->clock())));
    slow.join();
    ASSERT_TRUE(stored.has_value());
    QStringList inFile;
    for (const WindowMessage& m : WindowMessageBus::parse(contents(file))) inFile << m.type;
    EXPECT_EQ(inFile, (QStringList{"slow", "ours"}));
}
