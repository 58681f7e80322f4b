#include "platform/file_reveal.h"
#include "platform/url_launcher.h"
#include "support/coro.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>

namespace {

// With a bus that no file manager answers on, the revealer waits for the bus
// client to give up (a real suspension), then opens the file's folder instead.
TEST(DesktopFileRevealer, OpensTheFolderWhenNoFileManagerAnswers) {
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    const bool hadBus = qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir.filePath(QStringLiteral("no-bus")).toUtf8());
    auto launcher = std::make_unique<MemoryUrlLauncher>();
    MemoryUrlLauncher* urls = launcher.get();
    UrlLauncher::setInstance(std::move(launcher));
    const auto restore = qScopeGuard([&] {
        UrlLauncher::setInstance(nullptr);
        if (hadBus) qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
        else qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    });

    DesktopFileRevealer revealer;
    runSync(revealer.reveal(QDir(dir.path()).filePath(QStringLiteral("note.md"))));

    EXPECT_EQ(urls->opened(), QList<QUrl>{QUrl::fromLocalFile(dir.path())});
}

}  // namespace
