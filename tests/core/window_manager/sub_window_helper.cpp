// A sub-window without a view: started with the sub-window arguments and
// the ticket on its standard input, it reaches the main window the way an
// editor window does and reports back what it saw.
//
// TESSIK_HELPER_MODE "roundtrip" (default): ping, read the note through the
// note store, write it, decrypt it, register the note, report, then answer
// calls until the main window says "close". "connect_only": exit 0 when the
// main window accepted the connection, 3 when it refused it. "attachments":
// read "slide.png" of its own note and of TESSIK_HELPER_OTHER_NOTE, and
// "../slide.png" of its own, then report what came back. "linger": report
// its pid, close its line and go on running until it is killed, as a window
// does whose tear-down outlasts its connection.
// TESSIK_HELPER_UID: switch to that user before connecting.
#include "core/window_manager/main_window_ipc.h"
#include "core/window_manager/sub_window_args.h"
#include "core/window_manager/window_registry.h"
#include "models/primary_note_doc.h"
#include "services/file_service/file_service.h"
#include "services/note_service/note_service.h"
#include "services/window_channel/local_window_channel.h"
#include "utils/coro.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

QString firstText(const std::optional<Json>& document) {
    if (!document) return QStringLiteral("<none>");
    const Json& doc = (*document)["doc"];
    const std::string first = doc["root"][0].get<std::string>();
    return json::toQ(doc["blocks"][first]["content"]["text"].get<std::string>());
}

QCoro::Task<Json> roundtrip(const SubWindowArgs& args, std::shared_ptr<WindowLink> link) {
    MainWindowIPC ipc(link);
    co_await ipc.ensureReady();
    Json report = Json::object();
    NoteService& store = NoteService::instance();
    report["read"] = json::toStd(firstText(co_await store.tryReadPrimaryJson(args.noteId)));

    auto entry = std::make_shared<NoteEntry>(args.notePath, NoteMeta(QStringLiteral("Written by a sub-window")),
                                             QString());
    Json doc = Json::object();
    doc["root"] = Json::array({"s1"});
    doc["blocks"] = Json::object();
    doc["blocks"]["s1"] = primary_note::textBlock(QStringLiteral("s1"), QStringLiteral("paragraph"),
                                                  QStringLiteral("from sub-window"));
    report["wrote"] = co_await store.writePrimaryJsonSilent(doc, entry, args.noteId);
    report["decrypted"] = json::toStd(co_await ipc.decryptNote(args.noteId));
    co_await WindowRegistry::instance().registerNote(args.noteId, args.windowId);
    co_return report;
}

QCoro::Task<Json> readAttachments(const SubWindowArgs& args, std::shared_ptr<WindowLink> link) {
    const QString other = QString::fromUtf8(qgetenv("TESSIK_HELPER_OTHER_NOTE"));
    auto read = [link](QString noteId, QString name) -> QCoro::Task<Json> {
        const std::optional<QByteArray> bytes = co_await FileService::readAttachmentThroughMainWindow(*link, noteId, name);
        co_return bytes ? Json(json::toStd(QString::fromUtf8(*bytes))) : Json();
    };
    Json report = Json::object();
    report["own"] = co_await read(args.noteId, QStringLiteral("slide.png"));
    report["other"] = co_await read(other, QStringLiteral("slide.png"));
    report["pathLike"] = co_await read(args.noteId, QStringLiteral("../slide.png"));
    co_return report;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::optional<SubWindowArgs> args;
    try {
        args = sub_window_args::parse(app.arguments().mid(1));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bad arguments: %s\n", e.what());
        return 2;
    }
    if (!args) return 2;
    const std::optional<WindowTicket> ticket = WindowTicket::readFromStdin();
    if (!ticket) return 4;
    if (const QByteArray uid = qgetenv("TESSIK_HELPER_UID"); !uid.isEmpty()) {
        if (::setgid(uid.toUInt()) != 0 || ::setuid(uid.toUInt()) != 0) return 5;
    }
    std::shared_ptr<WindowLink> link;
    try {
        link = WindowLink::connectToMainWindow(*ticket, args->windowId, 3000);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 3;
    }
    if (qgetenv("TESSIK_HELPER_MODE") == "connect_only") return 0;

    NoteService::instance().setMainWindowChannel(link);
    NoteService::instance().answerFlushRequests(*link);
    link->setMethodHandler(QStringLiteral("close"), [&app](Json) -> QCoro::Task<Json> {
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
        co_return Json();
    });
    QObject::connect(link.get(), &WindowLink::disconnected, &app, &QCoreApplication::quit);
    QTimer::singleShot(30000, &app, [&app] { app.exit(6); });

    auto run = [&]() -> QCoro::Task<void> {
        if (qgetenv("TESSIK_HELPER_MODE") == "linger") {
            Json sent = Json{{"window_id", args->windowId}, {"report", {{"pid", ::getpid()}}}};
            co_await link->invokeMethod(QStringLiteral("report"), std::move(sent));
            link->close();
            // Ended by the test; by the alarm's default action if it never is.
            ::alarm(60);
            for (;;) ::pause();
        }
        Json report;
        try {
            // Not a conditional expression: g++ 12 runs both awaits of one.
            if (qgetenv("TESSIK_HELPER_MODE") == "attachments") {
                report = co_await readAttachments(*args, link);
            } else {
                report = co_await roundtrip(*args, link);
            }
        } catch (const std::exception& e) {
            report = Json{{"error", e.what()}};
        }
        Json sent = Json{{"window_id", args->windowId}, {"report", report}};
        co_await link->invokeMethod(QStringLiteral("report"), sent);
    };
    run();
    return app.exec();
}
