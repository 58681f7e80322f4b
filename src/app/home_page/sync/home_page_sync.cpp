#include "app/home_page/sync/home_page_sync.h"

#include "app/home_page/home_page_context.h"
#include "app/notes_app.h"
#include "core/derived/derived_service.h"
#include "core/sync/local_folder_sync_adapter.h"
#include "services/file_service/file_service.h"
#include "services/enc_store/vault_note_keys.h"
#include "core/sync/sync_files.h"
#include "core/sync/sync_apply.h"
#include "core/sync/conflict_records.h"
#include "core/history/note_history_service.h"
#include "core/sync/note_block_merge.h"
#include "core/sync/remote_rotation.h"
#include "core/sync/sync_controller.h"
#include "core/sync/sync_keychain.h"
#include "core/sync/vault_sync_config.h"
#include "core/sync/vault_sync_service.h"
#include "core/sync/wizard_password_verifier.h"
#include "core/tags/tag_service.h"
#include "core/vault/vault_identity.h"
#include "foundation/io/private_files.h"
#include "models/note_model.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/note_service/note_service.h"
#include "widgets/editor_pane/editor_pane_save_chain.h"
#include "widgets/editor_pane/editor_pane_state.h"
#include "ui/sync/conflict_dialogs.h"
#include "utils/bilingual.h"
#include "utils/coro.h"
#include "utils/errors.h"
#include "widgets/dialogs/confirm_dialog.h"
#include "widgets/dialogs/master_password_dialog.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLoggingCategory>
#include <QtCore/QPointer>

namespace tessik::detail_home_page_sync {
Q_LOGGING_CATEGORY(lcSync, "tessik.home.sync")

QString tr2(const char* en, const char* zh) { return bilingual(QString::fromUtf8(en), QString::fromUtf8(zh)); }

QString mkFingerprintOf(const QString& vaultDir) {
    QFile f(QDir(vaultDir).filePath(QStringLiteral("mk.json")));
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray text = QString::fromUtf8(f.readAll()).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}

bool writeText(const QString& file, const QByteArray& text) {
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const bool ok = f.write(text) == text.size();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return ok;
}

// Where a clone reads the vault it brings here: a WebDAV server or a sync
// folder, both addressed as "<vault id>/<file>" below their root.
struct CloneSource {
    std::function<QCoro::Task<void>(QString remote, QString localFile)> download;
    std::function<QCoro::Task<QStringList>(QString remoteFolder)> list;
    std::function<void()> close;

    static std::shared_ptr<CloneSource> ofWebDav(std::shared_ptr<WebDavClient> client) {
        auto s = std::make_shared<CloneSource>();
        s->download = [client](QString remote, QString file) { return client->downloadFile(std::move(remote), std::move(file)); };
        s->list = [client](QString folder) { return client->listDirectory(std::move(folder)); };
        s->close = [client] { client->close(); };
        return s;
    }
    static std::shared_ptr<CloneSource> ofFolder(const QString& root) {
        auto adapter = std::make_shared<LocalFolderSyncAdapter>(root);
        const auto split = [](const QString& remote) {
            const qsizetype slash = remote.indexOf(QLatin1Char('/'));
            return std::pair{remote.left(slash), remote.mid(slash + 1)};
        };
        auto s = std::make_shared<CloneSource>();
        s->download = [adapter, split](QString remote, QString file) {
            const auto [vault, path] = split(remote);
            return adapter->downloadFile(vault, path, std::move(file));
        };
        s->list = [adapter, split](QString folder) {
            const auto [vault, path] = split(folder);
            return adapter->listRemoteFiles(vault, path);
        };
        s->close = [] {};
        return s;
    }
};

}  // namespace tessik::detail_home_page_sync

namespace dhs = tessik::detail_home_page_sync;

HomePageSync::HomePageSync(HomePageContext& context, std::unique_ptr<HomePageSyncPeers> peers)
    : HomePagePart(context, QStringLiteral("sync")), peers_(std::move(peers)) {
    connect(this, &HomePageSync::conflictsChanged, this, [this] { peers_->refreshLayoutTiles(); });
    // Every change made here (the editor's, an action's, an outside client's,
    // the tags') goes up on its own 8 s after the last one.
    connect(&NoteService::instance(), &NoteService::localEdit, this, [this] { pushSoon(); });
    connect(&TagServiceV2::instance(), &TagServiceV2::saved, this, [this] { pushSoon(); });
}

void HomePageSync::pushSoon() {
    if (SyncController* sync = controller()) {
        if (VaultSyncService* service = sync->service()) service->schedulePushSoon();
    }
}

HomePageSync::~HomePageSync() { *alive_ = false; }

SyncActivityType HomePageSync::classifySyncMessage(const QString& message) { return sync_activity::classifyMessage(message); }

SyncController* HomePageSync::controller() const {
    return peers_->syncController();
}

std::shared_ptr<EncryptedRepo> HomePageSync::repo() const {
    return peers_->repo();
}

QQuickItem* HomePageSync::dialogContext() const {
    return peers_->dialogHost();
}

UnlockThrottle& HomePageSync::throttle() const { return views_.throttle ? *views_.throttle : UnlockThrottle::instance(); }

void HomePageSync::wire(SyncController& controller) {
    QPointer<HomePageSync> self(this);
    controller.onCloudNameNewer = [self](QString name, QDateTime when) -> QCoro::Task<void> {
        if (!self) return []() -> QCoro::Task<void> { co_return; }();
        return self->onCloudNamePulled(std::move(name), std::move(when));
    };
    controller.localMkJsonHash = [self]() -> QCoro::Task<QString> {
        if (!self) return []() -> QCoro::Task<QString> { co_return QString(); }();
        return self->localMkFingerprint();
    };
    controller.onMkJsonChanged = [self](QByteArray mk) -> QCoro::Task<bool> {
        if (!self) return []() -> QCoro::Task<bool> { co_return false; }();
        return self->onMkJsonChanged(std::move(mk));
    };
}

// ---- What a round calls --------------------------------------------------------------

namespace {
// "notes/<id>.json.enc" -> the id; empty for any other file.
QString noteIdOfDocument(const QString& relativePath) {
    if (!relativePath.startsWith(QLatin1String("notes/")) || !relativePath.endsWith(QLatin1String(".json.enc"))) return {};
    QString id = QFileInfo(relativePath).fileName();
    id.chop(int(qstrlen(".json.enc")));
    return id;
}

// "notes/attachments/<id>/<name>" -> the id; empty for any other file.
QString noteIdOfAttachment(const QString& relativePath) {
    static const QLatin1String folder("notes/attachments/");
    if (!relativePath.startsWith(folder)) return {};
    const QString rest = relativePath.mid(folder.size());
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    return slash > 0 ? rest.left(slash) : QString();
}
}  // namespace

void HomePageSync::noteSyncMessage(const QString& message) {
    const SyncActivityType type = classifySyncMessage(message);
    if (type != SyncActivityType::download && type != SyncActivityType::merge) return;
    const QString path = message.section(QLatin1Char(' '), 1, 1);
    if (const QString id = noteIdOfDocument(path); !id.isEmpty()) replacedNotes_.insert(id);
    if (const QString id = noteIdOfAttachment(path); !id.isEmpty()) attachmentsReplaced_.insert(id);
}

QCoro::Task<void> HomePageSync::beforeNoteReplaced(QString relativePath) {
    const QString id = noteIdOfDocument(relativePath);
    if (id.isEmpty()) co_return;
    QPointer<HomePageSync> self(this);
    try {
        co_await NoteService::instance().yieldNoteToOutsideWriter(id);
    } catch (const std::exception& e) {
        // The note store keeps the typing and retries; the round's check of
        // the file's stamp keeps a later save from being overwritten.
        qCInfo(dhs::lcSync) << "flush before a sync replacement failed:" << e.what();
    }
    if (!self) co_return;
    co_await keepReplacedVersion(id);
}

QCoro::Task<void> HomePageSync::afterNoteReplaced(QString relativePath) {
    const QString id = noteIdOfDocument(relativePath);
    if (id.isEmpty()) co_return;
    QPointer<HomePageSync> self(this);
    try {
        co_await NoteService::instance().adoptOutsideWrite(id);
    } catch (const std::exception& e) {
        qCInfo(dhs::lcSync) << "reload after a sync replacement failed:" << e.what();
        co_return;
    }
    if (!self) co_return;
    adoptedInRound_.insert(id);
    co_await keepDraftTyping(relativePath, id);
}

namespace tessik::detail_home_page_sync {

std::optional<QString> cachedNotePassword(const QString& id) { return FileService::instance().getCachedNpPassword(id); }

// The block document of a draft copy, when it has one.
std::optional<Json> draftDocOf(const QString& text) {
    const std::optional<Json> draft = json::parse(text.toUtf8());
    if (!draft || !draft->is_object()) return std::nullopt;
    const auto doc = draft->find("doc");
    if (doc == draft->end() || !doc->is_object()) return std::nullopt;
    return *doc;
}

}  // namespace tessik::detail_home_page_sync

QCoro::Task<void> HomePageSync::keepReplacedVersion(QString id) {
    replacedDocs_.remove(id);
    std::shared_ptr<EncryptedRepo> r = repo();
    const std::optional<QString> vault = context().vaultFolder();
    if (!r || !vault) co_return;
    QPointer<HomePageSync> self(this);
    std::optional<Json> doc;
    try {
        doc = co_await r->readPrimaryJson(id, std::nullopt, dhs::cachedNotePassword(id));
    } catch (const std::exception& e) {
        // A note behind a password this run does not hold, or a new one.
        qCInfo(dhs::lcSync) << "the version a round replaces was not read:" << e.what();
    }
    if (!self || !doc) co_return;
    replacedDocs_.insert(id, *doc);
    // The version the round replaces stays in the note's history here.
    if (NoteHistoryService* history = NoteHistoryService::current()) {
        try {
            co_await history->saveHistorySnapshot(*doc, id, QString::fromLatin1(NoteHistoryService::kBeforeSync), *vault, false);
        } catch (const std::exception& e) {
            qCInfo(dhs::lcSync) << "the history of a note a round replaces was not saved:" << e.what();
        }
    }
}

QCoro::Task<void> HomePageSync::keepDraftTyping(QString relativePath, QString id) {
    std::optional<Json> replaced;
    if (auto it = replacedDocs_.find(id); it != replacedDocs_.end()) {
        replaced = std::move(*it);
        replacedDocs_.erase(it);
    }
    std::shared_ptr<NoteEntry> entry;
    for (const std::shared_ptr<NoteEntry>& e : context().listedNotes()) {
        if (e->id() == id) entry = e;
    }
    std::shared_ptr<EncryptedRepo> r = repo();
    const std::optional<QString> vault = context().vaultFolder();
    if (!entry || !r || !vault) co_return;
    QPointer<HomePageSync> self(this);
    NoteService& store = NoteService::instance();
    const std::optional<QString> np = dhs::cachedNotePassword(id);
    try {
        const std::optional<QString> text = co_await store.tryReadDraftPayloadJson(entry, true, np);
        if (!self || !text) co_return;
        const std::optional<Json> typed = dhs::draftDocOf(*text);
        const std::optional<Json> now = co_await r->readPrimaryJson(id, std::nullopt, np);
        if (!self) co_return;
        auto repeats = [&typed](const std::optional<Json>& doc) {
            return doc && doc->contains("doc") && EditorPaneSaveChain::draftRepeatsStored(*typed, (*doc)["doc"]);
        };
        if (typed && now && !repeats(replaced) && !repeats(now)) {
            // Typing that never reached the note (a stop before the store
            // wrote it) is kept as the local side of a conflict, as a save
            // that lands during a round is.
            Json local = *now;
            local["doc"] = *typed;
            const std::optional<QByteArray> sealed = co_await r->noteKeys().encryptPrimaryJsonContent(id, local);
            if (!self) co_return;
            if (sealed) {
                const qint64 ts = context().services().clock->nowMs();
                const QString copy = QDir(*vault).filePath(QStringLiteral("conflicts/") + SyncApply::conflictCopyName(relativePath, ts));
                co_await sync_files::writeFile(copy, *sealed);
                co_await ConflictStore(*vault).recordConflict(relativePath, copy, ts);
                if (!self) co_return;
                qCInfo(dhs::lcSync) << "typing the draft copy held beside a replaced note was kept as a conflict copy";
            }
        }
        // What it held is in the vault or a conflict copy now; left, its
        // newer stamp would have the next opening write it over the note.
        co_await store.discardDraftCopy(entry);
    } catch (const std::exception& e) {
        qCInfo(dhs::lcSync) << "the draft copy of a replaced note was not looked at:" << e.what();
    }
}

QCoro::Task<std::optional<BlockMergeOutcome>> HomePageSync::handleBlockLevelMerge(QString relativePath, QString localFile,
                                                                                   QString remoteFile,
                                                                                   std::optional<QString> baseFile) {
    QPointer<HomePageSync> self(this);
    std::optional<BlockMergeOutcome> out;
    try {
        QCoro::Task<std::optional<BlockMergeOutcome>> merging =
            note_block_merge::mergeNoteFiles(repo(), relativePath, localFile, remoteFile, baseFile,
                                             context().services().clock->nowMs(), [self](const QString& id) {
                                                 return self && self->peers_->findMountedEditorState(id) != nullptr;
                                             });
        out = co_await std::move(merging);
    } catch (const std::exception& e) {
        qCInfo(dhs::lcSync) << "block merge failed:" << e.what();
        out.reset();
    }
    if (!self) co_return std::nullopt;
    if (out) autoMergedCount_ += out->autoMergedCount + out->identicalCount + out->resolvedConflictCount;
    co_return out;
}

QCoro::Task<void> HomePageSync::afterSync() {
    QPointer<HomePageSync> self(this);
    try {
        if (std::shared_ptr<EncryptedRepo> r = repo()) co_await r->loadIndex();
        if (!self) co_return;
        if (const std::optional<QString> dir = context().vaultFolder()) co_await TagServiceV2::instance().loadForVault(*dir);
        if (!self) co_return;
        co_await peers_->scanLibrary();
        if (!self) co_return;
        // An open pane of a note the round replaced shows the new document;
        // its next save would otherwise put the old one back. A pane that
        // took it during the round is not reloaded again: that would drop
        // what was typed since.
        const QSet<QString> replaced = std::exchange(replacedNotes_, {});
        const QSet<QString> adopted = std::exchange(adoptedInRound_, {});
        for (const QString& id : replaced) {
            if (adopted.contains(id)) continue;
            NoteService::instance().clearPrimaryJsonCache(id);
            EditorPaneState* pane = peers_->findMountedEditorState(id);
            if (!pane) continue;
            co_await pane->adoptOutsideEdit(id);
            if (!self) co_return;
        }
        // A pane that took its note during the round may have looked for
        // attachments (the page ink's blob) the round brought only later.
        for (const QString& id : std::exchange(attachmentsReplaced_, {})) {
            if (replaced.contains(id) && !adopted.contains(id)) continue;
            if (EditorPaneState* pane = peers_->findMountedEditorState(id)) pane->storedAttachmentsReplaced();
        }
        DerivedService& derived = DerivedService::instance();
        if (derived.isInitialized()) {
            auto rebuild = derived.rebuildAll();
            Q_UNUSED(rebuild)
        }
    } catch (const std::exception& e) {
        qCInfo(dhs::lcSync) << "after-sync refresh failed:" << e.what();
    }
    if (!self) co_return;
    co_await refreshConflictPaths();
    if (!self) co_return;
    if (autoMergedCount_ > 0) {
        const int count = autoMergedCount_;
        autoMergedCount_ = 0;
        context().showSnack(dhs::tr2("Auto-merged ", "已自动合并 ") + QString::number(count) + dhs::tr2(" change(s)", " 处更改"));
    }
}

QCoro::Task<QString> HomePageSync::localMkFingerprint() {
    const std::optional<QString> dir = context().vaultFolder();
    if (!dir) co_return QString();
    const QString folder = *dir;
    auto read = [folder] { return dhs::mkFingerprintOf(folder); };
    const QString hash = co_await coro::inBackground(std::move(read));
    co_return hash;
}

QCoro::Task<void> HomePageSync::onCloudNamePulled(QString name, QDateTime updatedAt) {
    const std::optional<QString> dir = context().vaultFolder();
    if (!dir) co_return;
    try {
        writeVaultLabel(*dir, name);
        if (updatedAt.isValid()) writeVaultLabelMeta(*dir, updatedAt);
    } catch (const std::exception& e) {
        qCInfo(dhs::lcSync) << "writing the cloud name failed:" << e.what();
    }
    // The header shows the label through the vault part, which the file alone does not tell.
    peers_->vaultLabelWritten();
}

QCoro::Task<std::optional<QString>> HomePageSync::askMasterPasswordDialog() {
    std::shared_ptr<EncryptedRepo> r = repo();
    const QString folder = context().vaultFolder().value_or(QString());
    std::weak_ptr<EncryptedRepo> weak = r;
    auto validate = [weak](QString password) -> QCoro::Task<std::optional<QString>> {
        return [](std::weak_ptr<EncryptedRepo> w, QString pw) -> QCoro::Task<std::optional<QString>> {
            std::shared_ptr<EncryptedRepo> held = w.lock();
            if (!held) co_return dhs::tr2("The vault is closed", "笔记库已关闭");
            const bool ok = co_await held->verifyVaultPassword(pw);
            if (ok) co_return std::nullopt;
            co_return dhs::tr2("Incorrect password. Please try again.", "密码错误，请重试。");
        }(weak, std::move(password));
    };
    const ThrottleState none;
    const std::optional<QString> typed = co_await askPassword(displayNameFor(folder), none, std::nullopt, validate);
    co_return typed;
}

QCoro::Task<bool> HomePageSync::onMkJsonChanged(QByteArray remoteMkJson) {
    QPointer<HomePageSync> self(this);
    const std::optional<QString> dir = context().vaultFolder();
    if (!context().isMounted() || !dir) co_return false;
    try {
        const QString keyguard = QDir(*dir).filePath(QStringLiteral(".keyguard"));
        private_files::makeFolders(keyguard);
        const QString mk = QDir(*dir).filePath(QStringLiteral("mk.json"));
        if (QFileInfo::exists(mk)) {
            const QString backup = QDir(keyguard).filePath(QStringLiteral("mk.json.pre_rotation"));
            QFile::remove(backup);
            QFile::copy(mk, backup);
        }
        const std::optional<QString> password = co_await askMasterPasswordDialog();
        if (!self || !password || password->isEmpty()) co_return false;
        SyncController* sync = controller();
        std::shared_ptr<EncryptedRepo> r = repo();
        if (!sync || !r) co_return false;
        const std::optional<RemoteKeyMaterial> remote = co_await sync->fetchKeyMaterial();
        if (!self) co_return false;
        RemoteKeyMaterial material;
        material.mkJson = remoteMkJson;
        if (remote) material.index = remote->index;
        const bool adopted = co_await remote_rotation::adoptRemotePassword(*r, std::move(material), *password);
        if (!self) co_return false;
        if (adopted) {
            if (SyncController* still = controller()) still->refreshRotationCodec();
            co_return true;
        }
        if (context().isMounted()) context().showSnack(dhs::tr2("Password incorrect or cancelled", "密码错误或已取消"));
    } catch (const std::exception& e) {
        qCWarning(dhs::lcSync) << "adopting the remote password failed:" << e.what();
    }
    co_return false;
}

// ---- Conflicts --------------------------------------------------------------------------

bool HomePageSync::hasConflict(const QString& file) const {
    SyncController* sync = controller();
    if (!sync) return false;
    if (sync->hasConflict(file)) return true;
    // A library entry names its note by the entry's file; its document, which
    // sync keeps, lies in "notes" under the note's id.
    const QString id = NoteEntry::idFromFile(file);
    return !id.isEmpty() && sync->hasConflict(QStringLiteral("notes/") + id + QStringLiteral(".json.enc"));
}

void HomePageSync::setShownConflicts(QSet<QString> paths) {
    if (paths == shownConflicts_) return;
    shownConflicts_ = std::move(paths);
    if (context().isMounted()) Q_EMIT conflictsChanged();
}

QCoro::Task<void> HomePageSync::refreshConflictPaths() {
    QPointer<HomePageSync> self(this);
    SyncController* sync = controller();
    if (!sync) {
        setShownConflicts({});
        co_return;
    }
    try {
        co_await sync->refreshConflictPaths();
    } catch (const std::exception& e) {
        qCInfo(dhs::lcSync) << "conflict refresh failed:" << e.what();
    }
    if (!self) co_return;
    if (SyncController* still = controller()) setShownConflicts(still->conflictPaths());
}

void HomePageSync::showConflictFor(const QString& file) {
    auto running = showConflictForNote(file);
    Q_UNUSED(running)
}

QCoro::Task<void> HomePageSync::showConflictForNote(QString file) {
    QPointer<HomePageSync> self(this);
    SyncController* sync = controller();
    const std::optional<QString> dir = context().vaultFolder();
    if (!sync || !sync->service() || !dir) co_return;
    std::optional<ConflictRecord> found = co_await sync->findConflictForNote(file);
    if (!self) co_return;
    const QString id = NoteEntry::idFromFile(file);
    if (!found && !id.isEmpty()) {
        SyncController* again = controller();
        if (!again) co_return;
        found = co_await again->findConflictForNote(QStringLiteral("notes/") + id + QStringLiteral(".json.enc"));
        if (!self) co_return;
    }
    if (!found) {
        context().showSnack(dhs::tr2("No conflicts to resolve", "没有待解决的冲突"));
        co_return;
    }
    std::optional<bool> resolved;
    if (views_.compare) {
        resolved = co_await views_.compare(*found);
    } else {
        QPointer<HomePageSync> owner(this);
        auto repoOf = [owner]() -> std::shared_ptr<EncryptedRepo> { return owner ? owner->repo() : nullptr; };
        const conflict_view::ConflictOps ops = conflict_view::ConflictOps::forVault(*dir);
        resolved = co_await showConflictCompareDialog(dialogContext(), *found, ops, repoOf, notePasswordOf());
    }
    if (!self || !resolved.value_or(false)) co_return;
    co_await refreshConflictPaths();
    if (self) context().showSnack(dhs::tr2("Conflict resolved", "冲突已解决"));
}

QString HomePageSync::titleOfNote(const QString& id) const {
    for (const std::shared_ptr<NoteEntry>& note : context().listedNotes()) {
        if (note && note->id() == id) {
            const QString title = note->title();
            return title.isEmpty() ? id : title;
        }
    }
    return id;
}

void HomePageSync::openConflictManager() {
    auto running = openConflictManagerFromSignalsBar();
    Q_UNUSED(running)
}

QCoro::Task<void> HomePageSync::openConflictManagerFromSignalsBar() {
    SyncController* sync = controller();
    const std::optional<QString> dir = context().vaultFolder();
    if (!sync || !sync->service() || !dir) {
        if (context().isMounted()) context().showSnack(dhs::tr2("No conflicts to resolve", "没有待解决的冲突"));
        co_return;
    }
    QPointer<HomePageSync> owner(this);
    auto repoOf = [owner]() -> std::shared_ptr<EncryptedRepo> { return owner ? owner->repo() : nullptr; };
    auto titleOf = [owner](QString id) { return owner ? owner->titleOfNote(id) : id; };
    auto changed = [owner] {
        if (!owner || !owner->context().isMounted()) return;
        auto refresh = owner->refreshConflictPaths();
        Q_UNUSED(refresh)
        owner->context().requestRebuild();
    };
    const conflict_view::ConflictOps ops = conflict_view::ConflictOps::forVault(*dir);
    co_await showConflictManagerDialog(dialogContext(), std::move(changed), ops, std::move(titleOf), std::move(repoOf),
                                       notePasswordOf());
}

std::function<QCoro::Task<std::optional<QString>>(QString, bool)> HomePageSync::notePasswordOf() {
    QPointer<HomePageSync> owner(this);
    return [owner](QString noteId, bool askAgain) -> QCoro::Task<std::optional<QString>> {
        if (!owner) co_return std::nullopt;
        co_return co_await owner->peers_->notePassword(std::move(noteId), askAgain);
    };
}

// ---- Dialogs ----------------------------------------------------------------------------

QCoro::Task<SyncResultChoice> HomePageSync::resultDialog(QString title, QString text, bool withContinue) {
    if (views_.resultDialog) {
        const SyncResultChoice given = co_await views_.resultDialog(title, text, withContinue);
        co_return given;
    }
    QQuickItem* context = dialogContext();
    if (!context) co_return SyncResultChoice::cancel;
    ConfirmDialogOptions options;
    options.title = title;
    options.text = text;
    options.maxWidth = 420;
    if (withContinue) {
        options.choices = {{QStringLiteral("cancel"), dhs::tr2("Cancel", "取消"), QStringLiteral("text")},
                           {QStringLiteral("continue"), dhs::tr2("Continue anyway", "仍然继续"), QStringLiteral("filled")}};
    } else {
        options.choices = {{QStringLiteral("ok"), dhs::tr2("OK", "确定"), QStringLiteral("filled")}};
        options.cancelId = QStringLiteral("ok");
    }
    const QString answer = co_await showConfirmDialog(context, std::move(options));
    if (answer == QLatin1String("continue")) co_return SyncResultChoice::proceed;
    co_return answer == QLatin1String("ok") ? SyncResultChoice::ok : SyncResultChoice::cancel;
}

QCoro::Task<std::optional<QString>> HomePageSync::askPassword(QString vaultName, ThrottleState throttleState,
                                                              std::optional<QString> hint,
                                                              std::function<QCoro::Task<std::optional<QString>>(QString)> validate) {
    if (views_.askPassword) {
        const std::optional<QString> given = co_await views_.askPassword(vaultName, throttleState, hint, validate);
        co_return given;
    }
    MasterPasswordDialogOptions options;
    options.vaultName = vaultName;
    options.initialThrottleState = throttleState;
    options.passwordHint = hint;
    options.onValidate = std::move(validate);
    QCoro::Task<MasterPasswordResult> shown = showMasterPasswordDialog(dialogContext(), MasterPasswordMode::unlock, std::move(options));
    const MasterPasswordResult result = co_await std::move(shown);
    co_return result.password;
}

// ---- Clone ------------------------------------------------------------------------------

void HomePageSync::syncFromCloud() {
    auto running = openCloudSyncWizard(peers_->vaultsRoot());
    Q_UNUSED(running)
}

QCoro::Task<void> HomePageSync::openCloudSyncWizard(QString parentDir, bool skipCredentials) {
    QPointer<HomePageSync> self(this);
    const AppSettings settings = context().app().settings();
    std::optional<QString> saved;
    if (skipCredentials) {
        const QString key = SyncKeychain::webdavKey(settings.webdavUrl.value_or(QString()).trimmed(),
                                                    settings.webdavUser.value_or(QString()).trimmed());
        try {
            saved = co_await SyncKeychain::instance().readPassword(key);
        } catch (const std::exception& e) {
            qCInfo(dhs::lcSync) << "reading the saved WebDAV password failed:" << e.what();
        }
        if (!self) co_return;
    }
    const bool skip = sync_secrets::shouldSkipSyncCredentialStep(skipCredentials, saved);
    std::optional<CloudSyncWizardResult> result;
    if (views_.wizard) {
        result = co_await views_.wizard(parentDir, saved, settings.webdavUrl, settings.webdavUser, skip);
    } else {
        CloudSyncWizardDeps deps;
        deps.pinFor = [self](QString url) { return self ? self->context().app().settings().webdavPinFor(url) : QByteArray(); };
        deps.trustCertificate = [self](QString url, QByteArray sha) {
            if (!self) return;
            AppSettings next = self->context().app().settings();
            next.webdavCertPins.insert(AppSettings::webdavPinKey(url), QString::fromLatin1(sha));
            self->context().app().updateFullSettings(next);
        };
        result = co_await showCloudSyncWizard(dialogContext(), parentDir, saved, settings.webdavUrl, settings.webdavUser,
                                              skip, std::move(deps));
    }
    if (!self || !result || !context().isMounted()) co_return;
    co_await handleCloudSyncResult(std::move(*result));
}

bool HomePageSync::onlySystemEntries(const QString& folder) {
    static const QSet<QString> system{QStringLiteral(".DS_Store"), QStringLiteral("Thumbs.db"), QStringLiteral("desktop.ini"),
                                      QStringLiteral(".localized")};
    const QStringList entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& e : entries) {
        if (!system.contains(e)) return false;
    }
    return true;
}

QCoro::Task<void> HomePageSync::cleanupWizardArtifacts(QString folder, bool safeToClean) {
    if (!safeToClean) {
        qCInfo(dhs::lcSync) << "clone left the folder as it was: it held the user's files";
        co_return;
    }
    auto clean = [folder] {
        const QDir dir(folder);
        for (const char* file : {"mk.json", "index.json.enc", "resource_registry_v1.json"}) QFile::remove(dir.filePath(QString::fromLatin1(file)));
        for (const char* sub : {"notes", ".trash", ".keyguard", ".sync"}) {
            QDir d(dir.filePath(QString::fromLatin1(sub)));
            if (d.exists() && !d.removeRecursively()) qCInfo(dhs::lcSync) << "could not remove" << d.path();
        }
    };
    co_await coro::inBackground(std::move(clean));
}

QCoro::Task<void> HomePageSync::handleCloudSyncResult(CloudSyncWizardResult result) {
    QPointer<HomePageSync> self(this);
    const bool preset = result.provider == QLatin1String("jianguoyun");
    const bool folder = result.provider == QLatin1String("local_folder");
    // 1. The account (or the sync folder) becomes the app's sync account.
    AppSettings next = context().app().settings();
    if (folder) {
        next.syncProvider = QStringLiteral("local_folder");
        next.localFolderPath = result.externalFolder;
    } else if (preset) {
        next.syncProvider = QStringLiteral("jianguoyun");
        next.jianguoyunUser = result.username;
    } else {
        next.syncProvider = QStringLiteral("webdav");
        next.webdavUrl = result.url;
        next.webdavUser = result.username;
        next.webdavSkipCertVerification = false;
    }
    context().app().updateFullSettings(next);
    // 2. Its password goes to the keychain.
    if (!folder && !result.password.isEmpty()) {
        const QString key = preset ? SyncKeychain::jianguoyunKey(result.username)
                                   : SyncKeychain::webdavKey(result.url.trimmed(), result.username.trimmed());
        try {
            co_await SyncKeychain::instance().savePassword(key, result.password);
        } catch (const std::exception& e) {
            qCWarning(dhs::lcSync) << "saving the WebDAV password failed:" << e.what();
        }
        if (!self) co_return;
    }
    // 3. The local folder, and whether a failure may clean it.
    const QString local = result.localPath;
    bool safe = false;
    if (!QFileInfo::exists(local)) {
        if (!private_files::makeFolders(local)) {
            if (context().isMounted()) context().showSnack(dhs::tr2("Failed to create directory: ", "创建目录失败：") + local);
            co_return;
        }
        safe = true;
    } else if (!QFileInfo(local).isDir()) {
        if (context().isMounted()) {
            context().showSnack(dhs::tr2("Failed to create directory: ", "创建目录失败：") +
                             dhs::tr2("a file of that name exists", "同名文件已存在"));
        }
        co_return;
    } else {
        safe = onlySystemEntries(local);
    }
    const QDir dir(local);
    const QString syncDir = dir.filePath(QStringLiteral(".sync"));
    const QString mkFile = dir.filePath(QStringLiteral("mk.json"));
    const QString vaultId = result.vault.vaultId;
    // 4. The key file, unless an earlier attempt left it.
    std::shared_ptr<dhs::CloneSource> client = folder ? dhs::CloneSource::ofFolder(result.externalFolder) : [&] {
        const QString root = SyncController::syncRootOf(preset ? SyncController::kJianguoyunUrl : result.url);
        return dhs::CloneSource::ofWebDav(
            views_.cloneClient ? views_.cloneClient(root, result.username, result.password)
                               : std::make_shared<WebDavClient>(root, result.username, result.password,
                                                                context().app().settings().webdavPinFor(result.url)));
    }();
    bool keyFailed = false;
    if (!QFileInfo::exists(mkFile)) {
        try {
            co_await client->download(vaultId + QStringLiteral("/mk.json"), mkFile);
        } catch (const std::exception& e) {
            qCInfo(dhs::lcSync) << "downloading mk.json failed:" << e.what();
            QFile::remove(mkFile);
            keyFailed = true;
        }
        if (!self) co_return;
    }
    // 5. An encrypted vault cannot be linked without it.
    if (keyFailed && result.vault.isEncrypted) {
        client->close();
        if (context().isMounted()) {
            context().showSnack(dhs::tr2("Failed to download key file (mk.json) from cloud. Cannot link encrypted vault. "
                                      "Please ensure the original device has completed at least one sync.",
                                      "无法从云端下载密钥文件（mk.json），无法关联加密库。请确认原设备至少完成过一次同步。"),
                             std::chrono::seconds(5));
        }
        co_return;
    }
    // 6. The password is checked against the cloud before anything is cloned.
    std::optional<QString> typed;
    if (result.vault.isEncrypted) {
        private_files::makeFolders(syncDir);
        clone_check::Download downloadMeta = [client, vaultId](QString file) {
            return client->download(vaultId + QStringLiteral("/vault_meta.enc"), std::move(file));
        };
        clone_check::ListNotes listNotes = [client, vaultId]() { return client->list(vaultId + QStringLiteral("/notes")); };
        const CloudClonePreflight preflight = co_await clone_check::preflightCloudClone(
            std::move(downloadMeta), std::move(listNotes), QDir(syncDir).filePath(QStringLiteral("preflight_meta.tmp")));
        if (!self) {
            client->close();
            co_return;
        }
        if (preflight == CloudClonePreflight::blockUnknown || preflight == CloudClonePreflight::blockMissingMeta) {
            client->close();
            co_await cleanupWizardArtifacts(local, safe);
            if (!self) co_return;
            if (preflight == CloudClonePreflight::blockUnknown) {
                co_await resultDialog(dhs::tr2("Can't confirm cloud vault state", "无法确认云端库状态"),
                                      dhs::tr2("Something went wrong connecting to the cloud, so this vault can't be cloned "
                                               "safely right now. Please check your connection and try again. No local vault "
                                               "was created.",
                                               "连接云端时出错，暂时无法安全克隆此库。请检查网络后重试。未创建本地库。"));
            } else {
                co_await resultDialog(dhs::tr2("Can't clone this cloud vault", "无法克隆此云端库"),
                                      dhs::tr2("This cloud vault is missing its sync metadata, so the password can't be "
                                               "verified and its notes can't be decrypted. Please open the vault on the "
                                               "original device and let it sync once, then try again. No local vault was "
                                               "created.",
                                               "此云端库缺少同步元数据，无法验证密码，也无法解密其笔记。请在原设备上打开此库并"
                                               "完成一次同步后重试。未创建本地库。"));
            }
            co_return;
        }
        const bool empty = preflight == CloudClonePreflight::confirmEmptyVault;
        if (empty) {
            const SyncResultChoice go = co_await resultDialog(
                dhs::tr2("This cloud vault is empty", "此云端库为空"),
                dhs::tr2("This cloud vault has no notes yet, so the password can't be verified here. If the password is "
                         "wrong, the local vault will be encrypted with the wrong password and won't be able to receive "
                         "notes from the original device later. Make sure the password is correct before continuing.",
                         "此云端库还没有笔记，因此无法在此验证密码。若密码错误，本地库将以错误的密码加密，之后无法接收原设备的笔记。"
                         "请在继续前确认密码正确。"),
                true);
            if (!self) {
                client->close();
                co_return;
            }
            if (go != SyncResultChoice::proceed) {
                client->close();
                co_await cleanupWizardArtifacts(local, safe);
                co_return;
            }
        }
        const ThrottleState state = co_await throttle().getState(local);
        const std::optional<QString> hint = readVaultPasswordHint(local);
        if (!self) {
            client->close();
            co_return;
        }
        UnlockThrottle* counter = &throttle();
        auto validate = [client, mkFile, syncDir, vaultId, empty, local, counter](QString password) {
            return [](std::shared_ptr<dhs::CloneSource> c, QString mk, QString sync, QString id, bool confirmedEmpty,
                      QString path, UnlockThrottle* t, QString pw) -> QCoro::Task<std::optional<QString>> {
                clone_check::DownloadRemote download = [c](QString remote, QString file) {
                    return c->download(std::move(remote), std::move(file));
                };
                const QString wrong = dhs::tr2("Incorrect password. Please try again.", "密码错误，请重试。");
                const std::optional<QString> answer = co_await clone_check::verifyVaultPasswordViaCloudMeta(
                    std::move(download), mk, pw, sync, id, wrong, confirmedEmpty);
                if (answer) co_await t->recordFail(path);
                else co_await t->recordSuccess(path);
                co_return answer;
            }(client, mkFile, syncDir, vaultId, empty, local, counter, std::move(password));
        };
        typed = co_await askPassword(result.vault.displayName, state, hint, std::move(validate));
        if (!self) {
            client->close();
            co_return;
        }
        if (!typed || typed->isEmpty()) {
            client->close();
            co_await cleanupWizardArtifacts(local, safe);
            if (!self) co_return;
            co_await resultDialog(dhs::tr2("Cancelled", "已取消"),
                                  dhs::tr2("No vault was cloned. Local directory cleaned up, no leftover files.",
                                           "未克隆任何库。本地目录已清理，没有残留文件。"));
            co_return;
        }
    }
    // 7-9. The label, the vault id and the sync configuration.
    client->close();
    try {
        writeVaultLabel(local, sanitizeVaultDisplayName(result.vault.displayName));
    } catch (const std::exception& e) {
        qCInfo(dhs::lcSync) << "writing the label failed:" << e.what();
    }
    private_files::makeFolders(syncDir);
    if (!dhs::writeText(QDir(syncDir).filePath(QStringLiteral("active_vault_id")), vaultId.toUtf8())) {
        qCInfo(dhs::lcSync) << "writing active_vault_id failed";
    }
    VaultSyncConfig config;
    config.enabled = true;
    config.intervalSeconds = 300;
    config.conflictPolicy = QStringLiteral("keep_both");
    config.syncReminders = false;
    try {
        co_await config.save(local);
    } catch (const std::exception& e) {
        qCInfo(dhs::lcSync) << "writing the sync configuration failed:" << e.what();
    }
    if (!self) co_return;
    // 10-11. The vault opens with the password just checked.
    if (!peers_->hasVault()) co_return;
    if (typed) peers_->setSessionPassword(local, *typed);
    const bool opened = co_await peers_->reinitForVault(local, true);
    if (!self) co_return;
    if (opened) {
        if (context().isMounted()) {
            context().showSnack(dhs::tr2("Sync \"", "同步「") + result.vault.displayName + dhs::tr2("\" to local", "」到本地"));
            context().requestRebuild();
        }
        co_return;
    }
    if (peers_->hasVault()) peers_->clearSessionPasswordFor(local);
    co_await cleanupWizardArtifacts(local, safe);
    if (!self || !context().isMounted()) co_return;
    co_await resultDialog(dhs::tr2("Failed to open cloud vault", "打开云端库失败"),
                          dhs::tr2("Password incorrect or operation cancelled. No local vault was created. Please re-open "
                                   "the wizard and enter the correct vault password.",
                                   "密码错误或操作已取消。未创建本地库。请重新打开向导并输入正确的库密码。"));
}
