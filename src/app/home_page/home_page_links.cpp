#include "app/home_page/home_page_links.h"

#include "app/home_page/home_page_context.h"
#include "core/secure_temp_manager/secure_temp_manager.h"
#include "models/note_model.h"
#include "platform/url_launcher.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/file_service/file_service.h"
#include "services/note_resolver/note_resolver.h"
#include "services/note_service/note_service.h"
#include "utils/bilingual.h"
#include "utils/errors.h"
#include "utils/platform_utils.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringDecoder>
#include <QtCore/QUrl>

#include <cctype>

namespace tessik::detail_home_page_links {

// A URI component decoded as a script engine's decodeURIComponent does:
// none for a "%" not followed by two hex digits or bytes that are not UTF-8.
std::optional<QString> decodeComponent(const QString& text) {
    const QByteArray raw = text.toUtf8();
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] != '%') continue;
        if (i + 2 >= raw.size() || !isxdigit(uchar(raw[i + 1])) || !isxdigit(uchar(raw[i + 2]))) return std::nullopt;
        i += 2;
    }
    const QByteArray bytes = QByteArray::fromPercentEncoding(raw);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString out = utf8.decode(bytes);
    if (utf8.hasError()) return std::nullopt;
    return out;
}

}  // namespace tessik::detail_home_page_links

HomePageLinks::HomePageLinks(HomePageContext& context, std::unique_ptr<HomePageLinksPeers> peers)
    : HomePagePart(context, QStringLiteral("links")), peers_(std::move(peers)) {}

HomePageLinks::~HomePageLinks() { *alive_ = false; }

std::optional<HomePageLinks::WikiTarget> HomePageLinks::splitWikiTarget(const QString& text) {
    const QString target = text.trimmed();
    if (target.isEmpty()) return std::nullopt;
    const qsizetype hash = target.indexOf(QLatin1Char('#'));
    // A leading "#" is part of the title.
    if (hash <= 0) return WikiTarget{target, std::nullopt};
    WikiTarget t{target.left(hash).trimmed(), target.mid(hash + 1).trimmed()};
    if (t.place->isEmpty()) t.place.reset();
    return t;
}

bool HomePageLinks::isAttachmentLink(const QString& text) {
    return text.startsWith(QLatin1String("att:"), Qt::CaseInsensitive) ||
           text.startsWith(QLatin1String("attachment:"), Qt::CaseInsensitive);
}

std::optional<QString> HomePageLinks::attachmentResourceId(const QString& uri) {
    const QUrl url(uri);
    QString id;
    const QString path = url.path(QUrl::FullyEncoded);
    if (!url.authority().isEmpty() && (path.isEmpty() || path == u"/")) {
        id = url.authority(QUrl::FullyEncoded);
    } else if (!path.isEmpty() && path != u"/") {
        id = path.startsWith(QLatin1Char('/')) ? path.mid(1) : path;
    } else {
        static const QRegularExpression scheme(QStringLiteral("^(att|attachment):?//?"));
        id = QString(uri).remove(scheme);
    }
    if (id.isEmpty()) return std::nullopt;
    const QString decoded = tessik::detail_home_page_links::decodeComponent(id).value_or(id);
    if (decoded.isEmpty()) return std::nullopt;
    return decoded;
}

void HomePageLinks::snack(const QString& text) {
    peers_->showTabsSnack(text);
}

void HomePageLinks::openLink(const QString& text) {
    if (text.startsWith(QLatin1String("http"), Qt::CaseInsensitive)) {
        safeLaunchUrl(text);
    } else if (isAttachmentLink(text)) {
        openAttachmentLink(text);
    } else {
        onWikiLinkTap(text);
    }
}

std::shared_ptr<NoteEntry> HomePageLinks::findTarget(const QString& title) const {
    const NoteResolver& resolver = NoteResolver::instance();
    if (const std::optional<QString> id = resolver.resolveToId(title)) {
        if (std::shared_ptr<NoteEntry> e = resolver.entry(*id)) return e;
    }
    // An id is honoured only for a note the user can see listed now.
    try {
        for (const auto& e : peers_->explorerNotes()) {
            if (e && e->id() == title) return e;
        }
    } catch (const std::exception&) {
    }
    return nullptr;
}

QCoro::Task<void> HomePageLinks::onWikiLinkTap(QString target) {
    const std::optional<WikiTarget> link = splitWikiTarget(target);
    if (!link) co_return;
    QPointer<HomePageLinks> self = this;
    if (!peers_->hasTabs()) co_return;
    const std::shared_ptr<NoteEntry> entry = findTarget(link->title);
    if (!entry) {
        QList<std::pair<QString, QString>> buttons;
        buttons.append({bilingual(QStringLiteral("Cancel"), QStringLiteral("取消")), QStringLiteral("cancel")});
        buttons.append({bilingual(QStringLiteral("Create"), QStringLiteral("创建")), QStringLiteral("create")});
        auto asking = peers_->ask(bilingual(QStringLiteral("Note Does Not Exist"), QStringLiteral("笔记不存在")),
                                bilingual(QStringLiteral("Create a new note named \"%1\"?"),
                                          QStringLiteral("是否新建名为 \"%1\" 的笔记？"))
                                    .arg(link->title),
                                std::move(buttons));
        const std::optional<QString> answer = co_await std::move(asking);
        if (!self || answer != QStringLiteral("create")) co_return;
        co_await createAndSwitchTo(link->title);
        co_return;
    }
    const std::shared_ptr<NoteEntry> current = context().currentNote();
    const bool isCurrent = current && current->sameFile(*entry);
    if (isCurrent && !link->place) {
        snack(bilingual(QStringLiteral("Already in current note"), QStringLiteral("已在当前笔记中")));
        co_return;
    }
    if (link->place) peers_->setPendingScrollBlockId(link->place);
    if (isCurrent) {
        peers_->scrollToBlockId(*link->place);
    } else {
        co_await peers_->openNoteInTab(entry);
    }
}

QCoro::Task<void> HomePageLinks::createAndSwitchTo(QString title) {
    const std::shared_ptr<EncryptedRepo> repo = FileService::instance().repo();
    if (!repo) throw StateError(QStringLiteral("FileService not initialized"));
    if (!repo->isUnlocked()) {
        snack(bilingual(QStringLiteral("Please unlock the vault first"), QStringLiteral("请先解锁仓库")));
        co_return;
    }
    QPointer<HomePageLinks> self = this;
    NoteMeta meta(title);
    meta.pinned = false;
    meta.kind = NoteKind::note;
    meta.setTags({bilingual(QStringLiteral("Wikilink"), QStringLiteral("双链"))});
    meta.createdMs = context().services().clock->nowMs();
    const QString plain = NoteService::serialize(meta, QString());
    auto creating = repo->createNote(QStringLiteral("note"), meta.tags(), title, plain);
    const IndexRecord record = co_await std::move(creating);
    co_await repo->loadIndex();
    if (!self) co_return;
    const std::optional<QString> root = context().vaultFolder();
    std::shared_ptr<NoteEntry> entry = NoteEntry::fromIndexRecord(record, root.value_or(QString()));
    entry->setLoadedBody(QString());
    entry->unmask();
    co_await peers_->scanLibrary();
    if (!self) co_return;
    // The scan lists its own entry for the note; that is the one to edit.
    for (const auto& e : context().listedNotes()) {
        if (e && e->sameFile(*entry)) entry = e;
    }
    if (peers_->hasTabs()) {
        co_await peers_->openNoteInTab(entry);
        if (!self) co_return;
    }
    snack(bilingual(QStringLiteral("Created and switched to \"%1\""), QStringLiteral("已创建并跳转至 \"%1\"")).arg(title));
}

QCoro::Task<void> HomePageLinks::openAttachmentLink(QString uri) {
    const std::shared_ptr<NoteEntry> current = context().currentNote();
    if (!current) co_return;
    QPointer<HomePageLinks> self = this;
    try {
        const std::optional<QString> resourceId = attachmentResourceId(uri);
        if (!resourceId) co_return;
        auto resolving = FileService::instance().resolveResource(current->id(), *resourceId);
        const std::optional<file_service::ResolvedResource> resource = co_await std::move(resolving);
        // A note locked with its own password gives nothing: no message.
        if (!self || !resource) co_return;
        // The id's last part names the copy; the manager keeps it one safe
        // segment ("..", "/" and control characters cannot leave its folder).
        const QString name = resourceId->section(QLatin1Char('/'), -1);
        auto writing = SecureTempManager::instance().writeTrackedFile(name, resource->bytes);
        const QString file = co_await std::move(writing);
        co_await SecureTempManager::instance().setStrictPermissions(file);
        if (!self) co_return;
        // The default application through the desktop's launcher, never a shell.
        if (!UrlLauncher::instance().open(QUrl::fromLocalFile(file))) {
            throw IoError(bilingual(QStringLiteral("No application opens this file"), QStringLiteral("没有可打开此文件的应用")));
        }
    } catch (const std::exception& e) {
        if (self && context().isMounted()) {
            snack(bilingual(QStringLiteral("Open failed: "), QStringLiteral("打开失败: ")) + QString::fromUtf8(e.what()));
        }
    }
}
