#include "core/window_manager/main_window_calls.h"

#include "models/primary_note_doc.h"
#include "services/enc_store/enc_store_errors.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/vault_layout.h"
#include "services/enc_store/vault_note_keys.h"
#include "services/file_service/file_service.h"
#include "services/note_resolver/note_resolver.h"
#include "services/note_service/note_service.h"
#include "utils/platform_utils.h"

#include <QtCore/QDebug>
#include <QtCore/QTimer>

#include <limits>

namespace detail_main_window_calls {

// Collects the handlers a service installs, so they can run behind checks.
class Recorder : public WindowChannel {
public:
    QHash<QString, Handler> handlers;
    QCoro::Task<Json> invokeMethod(QString, Json) override { co_return Json(); }
    void setMethodHandler(const QString& method, Handler handler) override { handlers.insert(method, handler); }
    void removeMethodHandler(const QString& method) override { handlers.remove(method); }
};

ArgumentError badArgument(const char* key) {
    return ArgumentError(QStringLiteral("Missing or invalid argument \"%1\"").arg(QLatin1String(key)),
                         QStringLiteral("参数“%1”缺失或无效").arg(QLatin1String(key)), QStringLiteral("bad_argument"));
}

StateError otherNotesAttachment() {
    return StateError(QStringLiteral("This window may read only its own note's attachments"),
                      QStringLiteral("此窗口只能读取其所属笔记的附件"), QStringLiteral("other_note"));
}

bool isNotePasswordFailure(const AppError& e) {
    return e.code() == enc_errors::kNpBadPassword || e.code() == enc_errors::kNpRequired ||
           e.en().contains(QLatin1String("NP_BAD_PASSWORD")) || e.zh().contains(QStringLiteral("需要二次密码"));
}

std::optional<QString> optionalText(const Json& args, const char* key) {
    if (!args.is_object()) return std::nullopt;
    return json::optStr(args.value(key, Json()));
}

}  // namespace detail_main_window_calls

using namespace detail_main_window_calls;

StateError main_window_calls_errors::notePasswordNotCached() {
    return StateError(
        QStringLiteral("This note needs its second password, which the main window has not cached.\n"
                       "Open the note in the main window and enter its password there, then open the separate "
                       "window again."),
        QStringLiteral("笔记需要二次密码，但主窗口未缓存密码。\n请在主窗口打开此笔记并输入二次密码后，再尝试在独立窗口打开。"),
        QStringLiteral("np_not_cached"));
}

MainWindowCalls::MainWindowCalls(NoteService& notes, FileService& files, Hooks hooks)
    : notes_(notes), files_(files), hooks_(std::move(hooks)) {
    Recorder recorder;
    notes_.servePrimaryJsonRequests(recorder);
    files_.serveWindowRequests(recorder);
    delegates_ = recorder.handlers;
    if (!hooks_.resolveNoteId) {
        hooks_.resolveNoteId = [](const QString& title) { return NoteResolver::instance().resolveToId(title); };
    }
}

QString MainWindowCalls::noteIdArg(const Json& args) {
    const std::optional<QString> id = optionalText(args, "note_id");
    if (!id || !vault_names::isSafePathPart(*id)) throw badArgument("note_id");
    return *id;
}

void MainWindowCalls::requireVault() const { files_.repo(); }

bool MainWindowCalls::isWebLink(const QString& url) {
    const std::optional<QUrl> parsed = launchableUrl(url);
    return parsed && (parsed->scheme() == QLatin1String("http") || parsed->scheme() == QLatin1String("https"));
}

int MainWindowCalls::parseSlideIndex(const Json& value) {
    if (value.is_number_integer()) {
        const qint64 v = value.get<qint64>();
        if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()) return static_cast<int>(v);
        return 0;
    }
    if (value.is_string()) {
        bool ok = false;
        const int v = json::toQ(value.get<std::string>()).trimmed().toInt(&ok);
        return ok ? v : 0;
    }
    return 0;
}

void MainWindowCalls::install(WindowChannel& incoming) {
    static const char* const methods[] = {"ping",           "decrypt_note",      "encrypt_note",
                                          "primary_json_exists", "read_primary_json", "read_attachment",
                                          "write_primary_json",  "resolve_note_id",   "resolve_note_title",
                                          "open_link",      "navigate_to_note",  "focus_main_window",
                                          "slide_index_changed", "presentation_window_closed"};
    for (const char* m : methods) {
        const QString method = QLatin1String(m);
        incoming.setMethodHandler(method, [this, method](Json args) { return handle(method, std::move(args)); });
    }
}

QCoro::Task<Json> MainWindowCalls::handle(QString method, Json args) {
    // Read before the first suspension, while the call names its window.
    const int caller = answeringWindowId();
    if (method == QLatin1String("ping")) co_return Json("pong");
    if (method == QLatin1String("decrypt_note")) co_return co_await decryptNote(std::move(args));
    if (method == QLatin1String("encrypt_note")) co_return co_await encryptNote(std::move(args));
    if (method == QLatin1String("primary_json_exists")) co_return co_await primaryJsonExists(std::move(args));
    if (method == window_methods::kReadPrimaryJson || method == window_methods::kWritePrimaryJson ||
        method == window_methods::kReadAttachment) {
        const QString noteId = noteIdArg(args);
        if (method != window_methods::kReadAttachment) requireVault();
        if (method == window_methods::kReadAttachment) {
            const std::optional<QString> res = optionalText(args, "resource_id");
            if (!res || res->isEmpty() || res->contains(QLatin1Char('/')) || res->contains(QLatin1Char('\\')) ||
                res->contains(QLatin1String(".."))) {
                throw badArgument("resource_id");
            }
            // A window opened for one note reads that note's attachments only.
            if (caller >= 0 && hooks_.attachmentNoteOf) {
                if (const std::optional<QString> own = hooks_.attachmentNoteOf(caller); own && *own != noteId) {
                    throw detail_main_window_calls::otherNotesAttachment();
                }
            }
        }
        WindowChannel::Handler delegate = delegates_.value(method);
        Json answer = co_await delegate(std::move(args));
        co_return answer;
    }
    if (method == QLatin1String("resolve_note_id")) {
        const QString title = optionalText(args, "title").value_or(QString());
        const std::optional<QString> id = hooks_.resolveNoteId(title);
        co_return id ? Json(json::toStd(*id)) : Json();
    }
    if (method == QLatin1String("resolve_note_title")) {
        const QString id = noteIdArg(args);
        const std::optional<QString> title = hooks_.noteTitle ? hooks_.noteTitle(id) : std::nullopt;
        co_return title ? Json(json::toStd(*title)) : Json();
    }
    if (method == QLatin1String("open_link")) co_return co_await openLink(std::move(args));
    if (method == QLatin1String("navigate_to_note")) {
        const QString id = optionalText(args, "note_id").value_or(QString());
        if (id.isEmpty()) co_return Json();
        if (!vault_names::isSafePathPart(id)) throw badArgument("note_id");
        if (hooks_.navigateToNote) hooks_.navigateToNote(id);
        co_return Json();
    }
    if (method == QLatin1String("focus_main_window")) {
        try {
            if (hooks_.focusMainWindow) hooks_.focusMainWindow();
        } catch (const std::exception& e) {
            qDebug().noquote() << "[MainWindowCalls] focus failed:" << e.what();
        }
        co_return Json();
    }
    if (method == QLatin1String("slide_index_changed")) {
        const QString id = optionalText(args, "note_id").value_or(QString());
        if (!id.isEmpty() && hooks_.applyConsoleIndex) {
            hooks_.applyConsoleIndex(id, parseSlideIndex(args.is_object() ? args.value("index", Json()) : Json()));
        }
        co_return Json();
    }
    if (method == QLatin1String("presentation_window_closed")) {
        const QString id = optionalText(args, "note_id").value_or(QString());
        if (!id.isEmpty() && hooks_.presentationClosed) hooks_.presentationClosed(id);
        co_return Json();
    }
    throw WindowCallError(QStringLiteral("Unknown method: ") + method, QStringLiteral("未知方法：") + method,
                          QStringLiteral("no_handler"));
}

QCoro::Task<Json> MainWindowCalls::primaryJsonExists(Json args) {
    const QString id = noteIdArg(args);
    requireVault();
    co_return Json(files_.repo()->primaryJsonExists(id));
}

QCoro::Task<Json> MainWindowCalls::decryptNote(Json args) {
    const QString id = noteIdArg(args);
    requireVault();
    std::optional<QString> np = optionalText(args, "np_password");
    if (!np) np = files_.getCachedNpPassword(id);
    std::shared_ptr<EncryptedRepo> repo = files_.repo();
    try {
        std::optional<Json> document = co_await repo->readPrimaryJson(id, std::nullopt, np);
        if (document) co_return Json(json::toStd(NoteService::serialize(primary_note::readMeta(*document), QString())));
    } catch (const AppError& e) {
        if (isNotePasswordFailure(e)) throw main_window_calls_errors::notePasswordNotCached();
        qDebug().noquote() << "[MainWindowCalls] primary document unreadable, trying the text:" << e.code();
    }
    try {
        const QString plain = co_await repo->noteKeys().readPlain(id, np);
        co_return Json(json::toStd(plain));
    } catch (const AppError& e) {
        if (isNotePasswordFailure(e)) throw main_window_calls_errors::notePasswordNotCached();
        throw;
    }
}

QCoro::Task<Json> MainWindowCalls::encryptNote(Json args) {
    const QString id = noteIdArg(args);
    const std::optional<QString> content = optionalText(args, "content");
    if (!content) throw badArgument("content");
    requireVault();
    // The Markdown of the editor window's source mode; a front matter, when
    // there is one, carries metadata the main window keeps itself.
    const QString body = NoteService::splitFrontMatter(*content).meta ? NoteService::splitFrontMatter(*content).body
                                                                       : *content;
    // Answered only once the note store has written the note: the caller
    // counts its save as done on this answer.
    co_await notes_.apiReplaceContent(body, id);
    co_return Json();
}

QCoro::Task<Json> MainWindowCalls::openLink(Json args) {
    const QString url = optionalText(args, "url").value_or(QString());
    if (url.isEmpty()) co_return Json();
    Hooks hooks = hooks_;
    // The call returns without waiting for the opening.
    QTimer::singleShot(0, [hooks, url] {
        try {
            if (url.startsWith(QLatin1String("att://"))) {
                if (hooks.openAttachmentLink) hooks.openAttachmentLink(url);
            } else if (url.startsWith(QLatin1String("http"), Qt::CaseInsensitive)) {
                // Only web links reach the system's handler, and only through
                // the launcher that refuses anything that is not one.
                if (isWebLink(url)) safeLaunchUrl(url);
            } else if (hooks.openWikiLink) {
                hooks.openWikiLink(url);
            }
        } catch (const std::exception& e) {
            qDebug().noquote() << "[MainWindowCalls] open_link failed:" << e.what();
        }
    });
    co_return Json();
}
