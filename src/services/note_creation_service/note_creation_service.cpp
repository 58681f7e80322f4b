#include "services/note_creation_service/note_creation_service.h"

#include "models/primary_note_doc.h"
#include "foundation/crypto/crypto_core.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/signal_service/signal_service.h"
#include "utils/bilingual.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QDateTime>
#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QPromise>
#include <QtCore/QRegularExpression>
#include <QtCore/QUuid>

namespace {

QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

Json indentAttrs(const char* firstKey, Json firstValue, qsizetype indentChars) {
    Json attrs = Json::object();
    attrs[firstKey] = std::move(firstValue);
    attrs["indent"] = indentChars / 2;
    return attrs;
}

}  // namespace

NoteCreationService& NoteCreationService::instance() {
    static NoteCreationService service;
    return service;
}

QCoro::Task<NoteCreationResult> NoteCreationService::createInMemory(QString kind, QStringList tags, QString title,
                                                                   std::shared_ptr<EncryptedRepo> repo) {
    if (!repo) repo = EncryptedRepo::to();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const QString id = newId();
    SecureBytes dek = crypto_core::randKey();
    Json wraps = Json::object();
    wraps["mk"] = repo->wrapWithMk(dek).toJson();
    IndexRecord record = IndexRecord::make(id, kind, title, tags, false, false, false, now, now, std::move(wraps));

    NoteMeta meta(title, tags);
    meta.kind = migrateKind(kind);
    meta.enc = true;
    meta.alg = QStringLiteral("aes-gcm");
    meta.createdMs = now;
    meta.updatedMs = now;
    const QString file = QDir(repo->layout().notesDir).filePath(id + QStringLiteral(".md.enc"));
    auto entry = std::make_shared<NoteEntry>(file, std::move(meta), QString(), QDateTime::fromMSecsSinceEpoch(now));
    co_return NoteCreationResult{std::move(entry), std::move(record), std::move(dek)};
}

InitialDoc NoteCreationService::blocksFromContent(const QString& content) {
    static const QRegularExpression todo(QStringLiteral("^(\\s*)- \\[([ xX])\\]\\s+(.*)$"));
    static const QRegularExpression heading(QStringLiteral("^(#{1,6})\\s+(.*)$"));
    static const QRegularExpression ordered(QStringLiteral("^(\\s*)(\\d+)\\.\\s+(.*)$"));
    static const QRegularExpression unordered(QStringLiteral("^(\\s*)[-*+]\\s+(.*)$"));
    static const QRegularExpression quote(QStringLiteral("^>\\s*(.*)$"));

    // Text pasted from Windows keeps its list and task lines.
    QString text = content;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));

    InitialDoc out;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QString id = newId();
        const QString trimmed = line.trimmed();
        Json block;
        QRegularExpressionMatch m;
        if ((m = todo.match(line)).hasMatch()) {
            const bool checked = m.captured(2).trimmed().toLower() == QLatin1String("x");
            block = primary_note::textBlock(id, QStringLiteral("todo_item"), m.captured(3),
                                            indentAttrs("checked", checked, m.captured(1).size()));
        } else if ((m = heading.match(trimmed)).hasMatch()) {
            Json attrs = Json::object();
            attrs["level"] = m.captured(1).size();
            block = primary_note::textBlock(id, QStringLiteral("heading"), m.captured(2), std::move(attrs));
        } else if ((m = ordered.match(line)).hasMatch()) {
            block = primary_note::textBlock(id, QStringLiteral("list_item"), m.captured(3),
                                            indentAttrs("list_type", "ordered", m.captured(1).size()));
        } else if ((m = unordered.match(line)).hasMatch()) {
            block = primary_note::textBlock(id, QStringLiteral("list_item"), m.captured(2),
                                            indentAttrs("list_type", "unordered", m.captured(1).size()));
        } else if ((m = quote.match(trimmed)).hasMatch()) {
            block = primary_note::textBlock(id, QStringLiteral("blockquote"), m.captured(1));
        } else {
            block = primary_note::textBlock(id, QStringLiteral("paragraph"), line);
        }
        out.root.push_back(json::toStd(id));
        out.blocks[json::toStd(id)] = std::move(block);
    }
    return out;
}

QCoro::Task<void> NoteCreationService::persistToStorage(NoteCreationResult result) {
    PersistOptions defaults;
    co_await persistToStorage(std::move(result), std::move(defaults));
}

QCoro::Task<void> NoteCreationService::persistToStorage(NoteCreationResult result, PersistOptions options) {
    auto promise = std::make_shared<QPromise<std::exception_ptr>>();
    promise->start();
    const quint64 key = ++nextPersist_;
    inflight_.insert(key, promise->future());
    const QString noteId = result.record.id;
    inflightByNote_.insert(noteId, key);

    std::exception_ptr failure;
    try {
        co_await doPersist(result, options);
    } catch (...) {
        failure = std::current_exception();
    }
    inflight_.remove(key);
    if (inflightByNote_.value(noteId) == key) inflightByNote_.remove(noteId);
    if (failure) {
        failed_.insert(noteId, Unpersisted{result, options});
    } else {
        failed_.remove(noteId);
    }
    promise->addResult(failure);
    promise->finish();
    if (failure) {
        const QString why = failureMessage(failure);
        qWarning().noquote() << "[NoteCreation] persist failed for" << result.record.id << ":" << why;
        SignalService::instance().post(SignalService::SignalType::error,
                                       bilingual(QStringLiteral("Note persist failed: "), QStringLiteral("笔记持久化失败: ")) +
                                           why);
        std::rethrow_exception(failure);
    }
}

QCoro::Task<void> NoteCreationService::doPersist(const NoteCreationResult& result, const PersistOptions& options) {
    const IndexRecord& record = result.record;
    InitialDoc blocks;
    if (options.initialDoc) {
        blocks = *options.initialDoc;
    } else if (options.initialContent && !options.initialContent->isEmpty()) {
        blocks = blocksFromContent(*options.initialContent);
    } else {
        const QString b = newId();
        blocks.root.push_back(json::toStd(b));
        blocks.blocks[json::toStd(b)] = primary_note::textBlock(b, QStringLiteral("paragraph"), QString());
    }

    primary_note::FirstDocument first;
    first.noteId = record.id;
    first.title = record.title;
    first.kind = record.kind;
    first.createdMs = record.created;
    first.root = std::move(blocks.root);
    first.blocks = std::move(blocks.blocks);
    first.tags = record.tags;
    first.metaOverrides = options.metaOverrides;
    QString text = json::dumpString(primary_note::firstDocument(first));

    QByteArray sealed;
    if (text.size() <= EncryptedRepo::kInlineSealLimit) {
        sealed = crypto_core::encryptTextWithDek(result.dek, text);
    } else {
        sealed = co_await crypto_core::encryptStringInBackground(result.dek, std::move(text));
    }

    std::shared_ptr<EncryptedRepo> repo = EncryptedRepo::to();
    // The key was wrapped by the vault the note was made in; another vault
    // could not open it.
    const QString notesDir = repo->layout().notesDir;
    if (QFileInfo(result.entry->file()).absolutePath() != QFileInfo(notesDir).absoluteFilePath()) {
        throw StateError(QStringLiteral("The vault changed before the new note was saved"),
                         QStringLiteral("新笔记保存前笔记库已切换"), QStringLiteral("vault_changed"));
    }
    const QString path = repo->layout().noteFile(record.id, QStringLiteral(".json.enc"));
    if (options.deferIndexSave) {
        // A batch: its notes reach the disk together, before the index save
        // that ends the batch lists them.
        co_await repo->writeDurableWithIndex(path, sealed);
    } else {
        co_await repo->atomicSavePublic(path, sealed);
    }
    repo->insertIndexRecord(record);
    if (!options.deferIndexSave) co_await repo->saveIndexPublic();
}

QCoro::Task<void> NoteCreationService::ensurePersisted(QString noteId) {
    if (inflightByNote_.contains(noteId) && inflight_.contains(inflightByNote_.value(noteId))) {
        QFuture<std::exception_ptr> running = inflight_.value(inflightByNote_.value(noteId));
        std::exception_ptr failure = co_await running;
        if (failure) std::rethrow_exception(failure);
        co_return;
    }
    if (!failed_.contains(noteId)) co_return;
    Unpersisted again = failed_.value(noteId);
    co_await persistToStorage(std::move(again.result), std::move(again.options));
}

QList<std::shared_ptr<NoteEntry>> NoteCreationService::unpersistedEntries() const {
    QList<std::shared_ptr<NoteEntry>> out;
    for (const Unpersisted& u : failed_) out.push_back(u.result.entry);
    return out;
}

QCoro::Task<void> NoteCreationService::awaitInflightPersists() {
    const QList<QFuture<std::exception_ptr>> running = inflight_.values();
    std::exception_ptr first;
    for (QFuture<std::exception_ptr> f : running) {
        std::exception_ptr failure = co_await f;
        if (failure && !first) first = failure;
    }
    if (first) std::rethrow_exception(first);
}
