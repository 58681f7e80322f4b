#include "ui/sync/conflict_dialogs.h"

#include "core/history/note_history_service.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/vault_note_keys.h"
#include "services/enc_store/vault_note_passwords.h"
#include "services/note_service/note_service.h"
#include "utils/bilingual.h"
#include "utils/coro.h"
#include "utils/errors.h"
#include "widgets/dialogs/confirm_dialog.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>

namespace tessik::detail_conflict_dialogs {

QString t(const char* en, const char* zh) { return dialogText(en, zh); }

std::optional<qint64> updatedMs(const std::optional<Json>& doc) {
    if (!doc || !doc->is_object()) return std::nullopt;
    const auto meta = doc->find("meta");
    if (meta == doc->end() || !meta->is_object()) return std::nullopt;
    const auto at = meta->find("updated_at");
    if (at == meta->end() || !at->is_number()) return std::nullopt;
    return at->is_number_integer() ? at->get<qint64>() : qint64(at->get<double>());
}

const Json* docPart(const std::optional<Json>& doc, const char* key) {
    if (!doc || !doc->is_object()) return nullptr;
    const auto d = doc->find("doc");
    if (d == doc->end() || !d->is_object()) return nullptr;
    const auto part = d->find(key);
    return part == d->end() ? nullptr : &*part;
}

int countBlocks(const std::optional<Json>& doc) {
    const Json* root = docPart(doc, "root");
    return root && root->is_array() ? int(root->size()) : 0;
}

std::optional<QString> extractTitle(const std::optional<Json>& doc) {
    const Json* root = docPart(doc, "root");
    const Json* blocks = docPart(doc, "blocks");
    if (!root || !root->is_array() || root->empty() || !blocks || !blocks->is_object()) return std::nullopt;
    const Json& first = root->front();
    if (!first.is_string()) return std::nullopt;
    const auto block = blocks->find(first.get<std::string>());
    if (block == blocks->end() || !block->is_object()) return std::nullopt;
    const auto content = block->find("content");
    if (content == block->end() || !content->is_object()) return std::nullopt;
    const auto text = content->find("text");
    if (text == content->end() || !text->is_string()) return std::nullopt;
    return json::toQ(text->get<std::string>());
}

QCoro::Task<bool> askUseCloud(QPointer<DialogController> dialog) {
    QQuickWindow* window = dialog ? dialog->window() : nullptr;
    if (!window) co_return false;
    ConfirmDialogOptions options;
    options.title = t("Use Cloud Version", "使用云端版本");
    options.text = t("Are you sure you want to replace your local version with the cloud version? This action cannot be undone.",
                     "确定要使用云端版本替换本地版本吗？此操作无法撤销。");
    options.choices = {{QStringLiteral("cancel"), t("Cancel", "取消"), QStringLiteral("text")},
                       {QStringLiteral("confirm"), t("Confirm", "确认"), QStringLiteral("filled")}};
    const QString answer = co_await showConfirmDialog(window->contentItem(), std::move(options));
    co_return answer == QLatin1String("confirm");
}

QString noLocalLeft() {
    return t("No local version is left for this conflict, so nothing was restored",
             "此冲突已没有本地版本，未恢复任何内容");
}

QVariantMap statMap(const std::optional<conflict_view::FileStat>& s) {
    if (!s) return {};
    return {{QStringLiteral("modified"), conflict_view::formatTime(s->modified)},
            {QStringLiteral("size"), conflict_view::formatSize(s->size)}};
}

// The store's coroutines read the store: each runs on a copy kept in its frame.
QCoro::Task<QList<ConflictRecord>> loadFrom(ConflictStore store) {
    const QList<ConflictRecord> records = co_await store.loadConflicts();
    co_return records;
}
// Putting the local version back replaces the note's file: an open editor
// hands over its typing first and shows the kept version after.
QCoro::Task<void> useVersionIn(ConflictStore store, QString path) {
    QString noteId;
    for (const ConflictRecord& r : co_await store.loadConflicts()) {
        if (r.conflictPath != path) continue;
        if (r.originalPath.startsWith(QLatin1String("notes/")) && r.originalPath.endsWith(QLatin1String(".json.enc"))) {
            noteId = QFileInfo(r.originalPath).fileName().chopped(int(qstrlen(".json.enc")));
        }
        break;
    }
    NoteService& notes = NoteService::instance();
    if (!noteId.isEmpty()) co_await notes.yieldNoteToOutsideWriter(noteId);
    co_await store.useConflictVersion(std::move(path));
    if (!noteId.isEmpty()) co_await notes.adoptOutsideWrite(noteId);
}
QCoro::Task<void> resolveIn(ConflictStore store, QString path) { co_await store.resolveConflict(std::move(path)); }

}  // namespace tessik::detail_conflict_dialogs

namespace dcd = tessik::detail_conflict_dialogs;

// ---- Shared --------------------------------------------------------------------

std::optional<conflict_view::FileStat> conflict_view::statOf(const QString& file) {
    const QFileInfo info(file);
    if (!info.exists() || !info.isFile()) return std::nullopt;
    return FileStat{info.size(), info.lastModified()};
}

QString conflict_view::formatSize(qint64 bytes) {
    if (bytes < 1024) return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < 1048576) return QString::number(double(bytes) / 1024.0, 'f', 1) + QStringLiteral(" KB");
    return QString::number(double(bytes) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
}

QString conflict_view::formatTime(const QDateTime& time) {
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString conflict_view::noteIdOf(const QString& originalPath) {
    QString base = QFileInfo(originalPath).fileName();
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    if (dot > 0) base.truncate(dot);
    if (base.endsWith(QLatin1String(".json"))) base.chop(5);
    return base;
}

QString conflict_view::humanDuration(qint64 ms, bool chinese) {
    const qint64 m = ms / 60000;
    const qint64 h = m / 60;
    const qint64 d = h / 24;
    if (m < 60) return QString::number(m) + (chinese ? QStringLiteral(" 分钟") : QStringLiteral("m"));
    if (h < 24) {
        QString out = QString::number(h) + (chinese ? QStringLiteral(" 小时") : QStringLiteral("h"));
        if (m % 60 > 0) out += QLatin1Char(' ') + QString::number(m % 60) + (chinese ? QStringLiteral(" 分") : QStringLiteral("m"));
        return out;
    }
    QString out = QString::number(d) + (chinese ? QStringLiteral(" 天") : QStringLiteral("d"));
    if (h % 24 > 0) out += QLatin1Char(' ') + QString::number(h % 24) + (chinese ? QStringLiteral(" 小时") : QStringLiteral("h"));
    return out;
}

conflict_view::Recommendation conflict_view::recommend(const std::optional<Json>& local, const std::optional<Json>& cloud,
                                                       const std::optional<QString>& localText,
                                                       const std::optional<QString>& cloudText, bool chinese) {
    const std::optional<qint64> l = dcd::updatedMs(local);
    const std::optional<qint64> c = dcd::updatedMs(cloud);
    const int nL = dcd::countBlocks(local);
    const int nC = dcd::countBlocks(cloud);
    qint64 delta = 0;
    Side newer = Side::none;
    if (l && c) {
        delta = std::abs(*l - *c);
        newer = *l > *c ? Side::local : Side::cloud;
    }
    const auto pick = [chinese](const char* en, const char* zh) {
        return chinese ? QString::fromUtf8(zh) : QString::fromUtf8(en);
    };
    if (newer != Side::none && delta / 1000 > 60) {
        const QString span = humanDuration(delta, chinese);
        if (newer == Side::local) {
            return {Side::local, chinese ? QStringLiteral("本地版本比云端新 ") + span
                                         : QStringLiteral("Local version is ") + span + QStringLiteral(" newer than cloud")};
        }
        return {Side::cloud, chinese ? QStringLiteral("云端版本比本地新 ") + span
                                     : QStringLiteral("Cloud version is ") + span + QStringLiteral(" newer than local")};
    }
    if (nL > 0 && nC > 0) {
        if (double(nL) >= 1.3 * double(nC)) {
            return {Side::local, chinese ? QStringLiteral("本地版本有 %1 个块，云端 %2 个 — 您本地可能添加了内容").arg(nL).arg(nC)
                                         : QStringLiteral("Local has %1 blocks vs cloud's %2 — you may have added content locally")
                                               .arg(nL)
                                               .arg(nC)};
        }
        if (double(nC) >= 1.3 * double(nL)) {
            return {Side::cloud,
                    chinese ? QStringLiteral("云端版本有 %1 个块，本地 %2 个 — 其他设备可能添加了内容").arg(nC).arg(nL)
                            : QStringLiteral("Cloud has %1 blocks vs local's %2 — content may have been added from another device")
                                  .arg(nC)
                                  .arg(nL)};
        }
    }
    const DiffStats stats = computeDiffStats(computeLcsDiff(localText.value_or(QString()), cloudText.value_or(QString())));
    if (newer != Side::none && stats.added + stats.removed < 5) {
        return {newer, pick("Versions differ slightly — recommending the newer one", "两个版本差异很小，已建议较新方")};
    }
    return {Side::none, pick("Significant differences — please choose manually", "差异较大，请手动选择")};
}

conflict_view::ConflictOps conflict_view::ConflictOps::forVault(const QString& vaultDir) {
    ConflictOps ops;
    ops.vaultDir = vaultDir;
    ops.loadConflicts = [vaultDir]() { return dcd::loadFrom(ConflictStore(vaultDir)); };
    ops.useConflictVersion = [vaultDir](QString path) { return dcd::useVersionIn(ConflictStore(vaultDir), std::move(path)); };
    ops.resolveConflict = [vaultDir](QString path) { return dcd::resolveIn(ConflictStore(vaultDir), std::move(path)); };
    return ops;
}

// ---- Compare -------------------------------------------------------------------------

ConflictCompareDialogState::ConflictCompareDialogState(ConflictRecord conflict, conflict_view::ConflictOps ops, Deps deps,
                                                       QObject* parent)
    : DialogController(DialogTheme::current(), parent),
      conflict_(std::move(conflict)),
      ops_(std::move(ops)),
      deps_(std::move(deps)) {
    if (!deps_.timers) deps_.timers = TimerSource::system();
    if (!deps_.confirmUseCloud) {
        QPointer<DialogController> self(this);
        deps_.confirmUseCloud = [self] { return dcd::askUseCloud(self); };
    }
    const auto put = [this](const char* key, const char* en, const char* zh) { texts_[QString::fromLatin1(key)] = dcd::t(en, zh); };
    put("title", "Conflict Comparison", "冲突比较");
    put("cancel", "Cancel", "取消");
    put("keepLocal", "Keep Local Version", "保留本地版本");
    put("useCloud", "Use Cloud Version", "使用云端版本");
    put("apply", "Apply Recommendation", "采纳建议");
    put("rawBanner", "Cannot decrypt file, showing raw data", "无法解密文件内容，显示原始数据");
    put("locked", "This note has its own password. Enter it to compare the two versions.",
        "此笔记设有独立密码，输入密码后才能比较两个版本。");
    put("unlock", "Enter Note Password", "输入笔记密码");
    put("local", "Local Version", "本地版本");
    put("cloud", "Cloud Version", "云端版本");
    put("recommended", "Recommended", "建议保留");
    put("notFound", "File not found", "文件不存在");
    put("differences", "Differences", "差异对比");
    put("identical", "Both versions are identical", "两个版本内容相同");
    QPointer<ConflictCompareDialogState> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self || self->loadStarted_) return;
            auto running = self->load();
            Q_UNUSED(running)
        },
        Qt::QueuedConnection);
}

QString ConflictCompareDialogState::heading() const {
    QString name = title_.value_or(QString());
    if (name.isEmpty()) name = QFileInfo(conflict_.originalPath).fileName();
    return texts_.value(QStringLiteral("title")).toString() + QStringLiteral(": ") + name;
}

QString ConflictCompareDialogState::recommendedSide() const {
    if (!recommendation_) return {};
    switch (recommendation_->side) {
    case conflict_view::Side::local: return QStringLiteral("local");
    case conflict_view::Side::cloud: return QStringLiteral("cloud");
    case conflict_view::Side::none: break;
    }
    return QStringLiteral("none");
}

QString ConflictCompareDialogState::statText(const std::optional<conflict_view::FileStat>& stat) {
    if (!stat) return {};
    return conflict_view::formatTime(stat->modified) + QStringLiteral("  ·  ") + conflict_view::formatSize(stat->size);
}

std::optional<QString> ConflictCompareDialogState::readFileText(const QString& file) {
    QFile f(file);
    if (!f.exists() || !f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QString text = QString::fromUtf8(f.readAll());
    if (text.size() <= kPlainCap) return text;
    return text.left(kPlainCap) + QStringLiteral("\n\n... (") + dcd::t("Content truncated", "内容已截断") + QStringLiteral(")");
}

QCoro::Task<void> ConflictCompareDialogState::load(bool askAgain) {
    loadStarted_ = true;
    loading_ = true;
    error_.reset();
    raw_ = false;
    locked_ = false;
    localDoc_.reset();
    cloudDoc_.reset();
    localText_.reset();
    cloudText_.reset();
    title_.reset();
    recommendation_.reset();
    diffView_.clear();
    stats_ = {};
    Q_EMIT changed();
    std::weak_ptr<bool> alive = alive_;
    const QString cloudFile = QDir(ops_.vaultDir).filePath(conflict_.originalPath);
    const QString localFile = conflict_.conflictPath;
    try {
        noteId_ = conflict_view::noteIdOf(conflict_.originalPath);
        localStat_ = conflict_view::statOf(localFile);
        cloudStat_ = conflict_view::statOf(cloudFile);
        if (conflict_.originalPath.endsWith(QLatin1String(".json.enc"))) {
            co_await loadEncrypted(askAgain);
            if (alive.expired()) co_return;
        } else {
            loadPlain();
        }
        if (locked_) {
            // Nothing known of either version: no diff and no advice.
            loading_ = false;
            Q_EMIT changed();
            co_return;
        }
        const bool chinese = interfaceIsChinese();
        const std::optional<Json> l = localDoc_;
        const std::optional<Json> c = cloudDoc_;
        const std::optional<QString> lt = localText_;
        const std::optional<QString> ct = cloudText_;
        // The diff compares every line with every line: off the UI thread.
        struct Computed {
            conflict_view::Recommendation rec;
            QList<DiffLineData> lines;
        };
        auto work = [l, c, lt, ct, chinese] {
            Computed out;
            out.rec = conflict_view::recommend(l, c, lt, ct, chinese);
            if (lt || ct) out.lines = computeLcsDiff(lt.value_or(QString()), ct.value_or(QString()));
            return out;
        };
        const Computed computed = co_await coro::inBackground(std::move(work));
        if (alive.expired()) co_return;
        recommendation_ = computed.rec;
        stats_ = computeDiffStats(computed.lines);
        diffView_.clear();
        for (const DiffLineData& line : computed.lines) {
            const QString kind = line.type == DiffLineType::added     ? QStringLiteral("added")
                                 : line.type == DiffLineType::removed ? QStringLiteral("removed")
                                                                      : QStringLiteral("same");
            diffView_ << QVariantMap{{QStringLiteral("kind"), kind}, {QStringLiteral("text"), line.text}};
        }
    } catch (const std::exception& e) {
        if (alive.expired()) co_return;
        error_ = failureMessage(e);
    }
    loading_ = false;
    Q_EMIT changed();
}

QCoro::Task<void> ConflictCompareDialogState::loadEncrypted(bool askAgain) {
    std::weak_ptr<bool> alive = alive_;
    bool fallBack = false;
    // A note with a password of its own opens with that password only; its
    // sealed files are no "raw data" to show in its place.
    bool ownPassword = false;
    try {
        std::shared_ptr<EncryptedRepo> repo = deps_.repo ? deps_.repo() : nullptr;
        if (!repo || !repo->masterKey()) {
            fallBack = true;
        } else {
            ownPassword = repo->notePasswords().noteHasNp(noteId_);
            std::optional<QString> password;
            if (ownPassword && deps_.notePassword) {
                QCoro::Task<std::optional<QString>> asked = deps_.notePassword(noteId_, askAgain);
                password = co_await std::move(asked);
                if (alive.expired()) co_return;
            }
            if (ownPassword && !password) {
                locked_ = true;
                co_return;
            }
            const QString cloudFile = QDir(ops_.vaultDir).filePath(conflict_.originalPath);
            QCoro::Task<std::optional<Json>> localRead =
                repo->noteKeys().decryptPrimaryJsonFile(noteId_, conflict_.conflictPath, password);
            QCoro::Task<std::optional<Json>> cloudRead = repo->noteKeys().decryptPrimaryJsonFile(noteId_, cloudFile, password);
            const std::optional<Json> local = co_await std::move(localRead);
            const std::optional<Json> cloud = co_await std::move(cloudRead);
            if (alive.expired()) co_return;
            if (!local && !cloud && ownPassword) {
                // A password that no longer opens it (changed on another device).
                locked_ = true;
                co_return;
            }
            if (!local && !cloud) {
                fallBack = true;
            } else {
                localDoc_ = local;
                cloudDoc_ = cloud;
                localText_ = local ? extractTextFromDraft(*local) : QStringLiteral("[Cannot decrypt local file]");
                cloudText_ = cloud ? extractTextFromDraft(*cloud) : QStringLiteral("[Cannot decrypt cloud file]");
                title_ = local ? dcd::extractTitle(local) : dcd::extractTitle(cloud);
            }
        }
    } catch (const std::exception&) {
        if (ownPassword) locked_ = true;
        else fallBack = true;
    }
    if (alive.expired() || locked_) co_return;
    if (fallBack) {
        raw_ = true;
        localDoc_.reset();
        cloudDoc_.reset();
        loadPlain();
    }
}

void ConflictCompareDialogState::loadPlain() {
    localText_ = readFileText(conflict_.conflictPath);
    cloudText_ = readFileText(QDir(ops_.vaultDir).filePath(conflict_.originalPath));
    if (localText_) {
        const QString first = localText_->section(QLatin1Char('\n'), 0, 0);
        if (first.startsWith(QLatin1String("# "))) title_ = first.mid(2).trimmed();
    }
}

QCoro::Task<void> ConflictCompareDialogState::saveHistorySnapshot() {
    NoteHistoryService* history = NoteHistoryService::current();
    if (!history || !localDoc_ || noteId_.isEmpty()) co_return;
    try {
        const bool saved = co_await history->saveHistorySnapshot(*localDoc_, noteId_, QStringLiteral("conflict_resolve"),
                                                                 ops_.vaultDir, false);
        Q_UNUSED(saved)
    } catch (const std::exception& e) {
        qInfo("[Conflict] history snapshot failed: %s", e.what());
    }
}

QCoro::Task<void> ConflictCompareDialogState::keepLocal() {
    if (!isOpen() || resolving_) co_return;
    // Without the copy nothing could be put back: say so, and the conflict stays.
    if (!QFileInfo::exists(conflict_.conflictPath)) {
        showSnack(dcd::noLocalLeft());
        co_return;
    }
    resolving_ = true;
    Q_EMIT changed();
    co_await resolve(true);
}

QCoro::Task<void> ConflictCompareDialogState::resolve(bool keepLocalCopy) {
    std::weak_ptr<bool> alive = alive_;
    co_await saveHistorySnapshot();
    if (alive.expired()) co_return;
    std::optional<QString> failure;
    try {
        if (keepLocalCopy) {
            co_await ops_.useConflictVersion(conflict_.conflictPath);
        } else {
            co_await ops_.resolveConflict(conflict_.conflictPath);
        }
    } catch (const std::exception& e) {
        failure = failureMessage(e);
    }
    if (alive.expired()) co_return;
    resolving_ = false;
    if (failure) {
        showSnack(dcd::t("Error", "错误") + QStringLiteral(": ") + *failure);
        co_return;
    }
    result_ = true;
    finish();
}

QCoro::Task<void> ConflictCompareDialogState::useCloud() {
    if (!isOpen() || resolving_) co_return;
    std::weak_ptr<bool> alive = alive_;
    resolving_ = true;
    Q_EMIT changed();
    const bool yes = co_await deps_.confirmUseCloud();
    if (alive.expired()) co_return;
    if (!yes) {
        resolving_ = false;
        Q_EMIT changed();
        co_return;
    }
    co_await resolve(false);
}

void ConflictCompareDialogState::keepLocalVersion() {
    if (loading_) return;
    auto running = keepLocal();
    Q_UNUSED(running)
}

void ConflictCompareDialogState::useCloudVersion() {
    if (loading_) return;
    auto running = useCloud();
    Q_UNUSED(running)
}

void ConflictCompareDialogState::applyRecommendation() {
    if (!recommendation_) return;
    if (recommendation_->side == conflict_view::Side::local) keepLocalVersion();
    else if (recommendation_->side == conflict_view::Side::cloud) useCloudVersion();
}

void ConflictCompareDialogState::unlock() {
    if (!locked_ || loading_ || resolving_) return;
    auto running = load(true);
    Q_UNUSED(running)
}

void ConflictCompareDialogState::cancel() {
    if (!isOpen()) return;
    result_ = false;
    finish();
}

void ConflictCompareDialogState::outsideTapped() {
    if (!isOpen() || resolving_) return;
    result_.reset();
    finish();
}

void ConflictCompareDialogState::showSnack(const QString& text) {
    snackText_ = text;
    snackTimer_ = deps_.timers->startSingleShot(std::chrono::seconds(4), [this] {
        snackText_.clear();
        Q_EMIT changed();
    });
    Q_EMIT changed();
}

// ---- Manager -----------------------------------------------------------------------

ConflictManagerDialogState::ConflictManagerDialogState(std::function<void()> onResolved, conflict_view::ConflictOps ops,
                                                       std::function<QString(QString)> titleOf, Deps deps, QObject* parent)
    : DialogController(DialogTheme::current(), parent),
      onResolved_(std::move(onResolved)),
      ops_(std::move(ops)),
      titleOf_(std::move(titleOf)),
      deps_(std::move(deps)) {
    if (!deps_.timers) deps_.timers = TimerSource::system();
    if (!deps_.confirmUseCloud) {
        QPointer<DialogController> self(this);
        deps_.confirmUseCloud = [self] { return dcd::askUseCloud(self); };
    }
    const auto put = [this](const char* key, const char* en, const char* zh) { texts_[QString::fromLatin1(key)] = dcd::t(en, zh); };
    put("title", "Sync Conflicts", "同步冲突");
    put("close", "Close", "关闭");
    put("retry", "Retry", "重试");
    put("empty", "No conflicts to resolve", "没有待解决的冲突");
    put("conflictTime", "Conflict time", "冲突时间");
    put("local", "Local Version", "本地版本");
    put("cloud", "Cloud Version", "云端版本");
    put("modified", "Modified", "修改时间");
    put("size", "Size", "文件大小");
    put("keepLocal", "Keep Local Version", "保留本地版本");
    put("compare", "Compare", "对比查看");
    put("useCloud", "Use Cloud Version", "使用云端版本");
    QPointer<ConflictManagerDialogState> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self) return;
            auto running = self->reload();
            Q_UNUSED(running)
        },
        Qt::QueuedConnection);
}

QVariantList ConflictManagerDialogState::items() const {
    QVariantList out;
    for (const ConflictRecord& r : conflicts_) {
        const QString id = conflict_view::noteIdOf(r.originalPath);
        QVariantMap item{{QStringLiteral("title"), titleOf_ ? titleOf_(id) : id},
                         {QStringLiteral("path"), r.originalPath},
                         {QStringLiteral("time"), conflict_view::formatTime(QDateTime::fromMSecsSinceEpoch(r.timestamp))}};
        const auto stat = stats_.constFind(r.conflictPath);
        item[QStringLiteral("hasStats")] = stat != stats_.constEnd();
        if (stat != stats_.constEnd()) {
            item[QStringLiteral("local")] = dcd::statMap(stat->first);
            item[QStringLiteral("cloud")] = dcd::statMap(stat->second);
        }
        out << item;
    }
    return out;
}

QCoro::Task<void> ConflictManagerDialogState::reload() {
    std::weak_ptr<bool> alive = alive_;
    loading_ = true;
    error_.reset();
    Q_EMIT changed();
    std::optional<QString> failure;
    QList<ConflictRecord> open;
    decltype(stats_) stats;
    try {
        const QList<ConflictRecord> all = co_await ops_.loadConflicts();
        for (const ConflictRecord& r : all) {
            if (r.resolved) continue;
            open << r;
            stats.insert(r.conflictPath, {conflict_view::statOf(r.conflictPath),
                                          conflict_view::statOf(QDir(ops_.vaultDir).filePath(r.originalPath))});
        }
    } catch (const std::exception& e) {
        failure = failureMessage(e);
    }
    if (alive.expired() || !isOpen()) co_return;
    if (failure) {
        error_ = failure;
    } else {
        conflicts_ = open;
        stats_ = stats;
    }
    loading_ = false;
    Q_EMIT changed();
}

QCoro::Task<void> ConflictManagerDialogState::keepLocal(int index) {
    if (index < 0 || index >= conflicts_.size() || busy_) co_return;
    std::weak_ptr<bool> alive = alive_;
    const ConflictRecord r = conflicts_.at(index);
    if (!QFileInfo::exists(r.conflictPath)) {
        showSnack(dcd::noLocalLeft());
        co_return;
    }
    busy_ = true;
    Q_EMIT changed();
    std::optional<QString> failure;
    try {
        co_await ops_.useConflictVersion(r.conflictPath);
        if (!alive.expired()) co_await reload();
        if (!alive.expired() && onResolved_) onResolved_();
    } catch (const std::exception& e) {
        failure = failureMessage(e);
    }
    if (alive.expired()) co_return;
    busy_ = false;
    showSnack(failure ? dcd::t("Error", "错误") + QStringLiteral(": ") + *failure : dcd::t("Original file kept", "已保留原文件"));
}

QCoro::Task<void> ConflictManagerDialogState::useCloud(int index) {
    if (index < 0 || index >= conflicts_.size() || busy_) co_return;
    std::weak_ptr<bool> alive = alive_;
    const ConflictRecord r = conflicts_.at(index);
    busy_ = true;
    Q_EMIT changed();
    const bool yes = co_await deps_.confirmUseCloud();
    if (alive.expired()) co_return;
    if (!yes) {
        busy_ = false;
        Q_EMIT changed();
        co_return;
    }
    std::optional<QString> failure;
    try {
        co_await ops_.resolveConflict(r.conflictPath);
        if (!alive.expired()) co_await reload();
        if (!alive.expired() && onResolved_) onResolved_();
    } catch (const std::exception& e) {
        failure = failureMessage(e);
    }
    if (alive.expired()) co_return;
    busy_ = false;
    showSnack(failure ? dcd::t("Error", "错误") + QStringLiteral(": ") + *failure
                      : dcd::t("Cloud version applied", "已应用云端版本"));
}

QCoro::Task<void> ConflictManagerDialogState::compare(int index) {
    if (index < 0 || index >= conflicts_.size() || busy_ || !deps_.compare) co_return;
    std::weak_ptr<bool> alive = alive_;
    const ConflictRecord r = conflicts_.at(index);
    busy_ = true;
    Q_EMIT changed();
    const std::optional<bool> resolved = co_await deps_.compare(r);
    if (alive.expired()) co_return;
    busy_ = false;
    Q_EMIT changed();
    if (resolved.value_or(false)) {
        co_await reload();
        if (!alive.expired() && onResolved_) onResolved_();
    }
}

void ConflictManagerDialogState::retry() {
    auto running = reload();
    Q_UNUSED(running)
}

void ConflictManagerDialogState::keepLocalAt(int index) {
    auto running = keepLocal(index);
    Q_UNUSED(running)
}

void ConflictManagerDialogState::useCloudAt(int index) {
    auto running = useCloud(index);
    Q_UNUSED(running)
}

void ConflictManagerDialogState::compareAt(int index) {
    auto running = compare(index);
    Q_UNUSED(running)
}

void ConflictManagerDialogState::close() {
    if (!isOpen()) return;
    finish();
}

void ConflictManagerDialogState::showSnack(const QString& text) {
    snackText_ = text;
    snackTimer_ = deps_.timers->startSingleShot(std::chrono::seconds(4), [this] {
        snackText_.clear();
        Q_EMIT changed();
    });
    Q_EMIT changed();
}

// ---- Showing ------------------------------------------------------------------------

QCoro::Task<std::optional<bool>> showConflictCompareDialog(QQuickItem* context, ConflictRecord conflict,
                                                           conflict_view::ConflictOps ops,
                                                           std::function<std::shared_ptr<EncryptedRepo>()> repo,
                                                           decltype(ConflictCompareDeps::notePassword) notePassword) {
    ConflictCompareDeps deps;
    deps.repo = std::move(repo);
    deps.notePassword = std::move(notePassword);
    auto* dialog = new ConflictCompareDialogState(std::move(conflict), std::move(ops), std::move(deps));
    DialogPresentation how;
    how.dismissOnOutsideTap = true;
    const std::optional<bool> none;
    const std::optional<bool> answer = co_await runDialog<std::optional<bool>>(
        context, dialog, QStringLiteral("ui/sync/ConflictCompareDialog.qml"), how, none);
    co_return answer;
}

QCoro::Task<void> showConflictManagerDialog(QQuickItem* context, std::function<void()> onResolved,
                                            conflict_view::ConflictOps ops, std::function<QString(QString)> titleOf,
                                            std::function<std::shared_ptr<EncryptedRepo>()> repo,
                                            decltype(ConflictCompareDeps::notePassword) notePassword) {
    ConflictManagerDeps deps;
    QPointer<QQuickItem> where(context);
    deps.compare = [where, ops, repo, notePassword](ConflictRecord r) -> QCoro::Task<std::optional<bool>> {
        return showConflictCompareDialog(where.data(), std::move(r), ops, repo, notePassword);
    };
    auto* dialog = new ConflictManagerDialogState(std::move(onResolved), std::move(ops), std::move(titleOf), std::move(deps));
    DialogPresentation how;
    how.dismissOnOutsideTap = true;
    const bool ended = co_await runDialog<bool>(context, dialog, QStringLiteral("ui/sync/ConflictManagerDialog.qml"), how, true);
    Q_UNUSED(ended)
}
