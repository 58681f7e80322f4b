// Whole-note operations for callers without an open editor: the Agent API
// and its tools, note actions, slides and canvases, imports. They write
// primary documents through the repository directly; before they touch a
// note they write what its editor has pending and afterwards forget the
// store's view of it, so a pending editor save never lands on top of them.
#include "utils/input_sanitizer.h"
#include "models/primary_json_inject.h"
#include "models/tag_lookup.h"
#include "models/primary_note_doc.h"
#include "foundation/crypto/crypto_core.h"
#include "services/enc_store/enc_store_errors.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/vault_attachments.h"
#include "services/enc_store/vault_file_writes.h"
#include "services/enc_store/vault_trash.h"
#include "services/enc_store/primary_json_write.h"
#include "services/note_creation_service/note_creation_service.h"
#include "services/note_service/note_service.h"
#include "utils/bilingual.h"
#include "utils/coro.h"
#include "utils/errors.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QUuid>

#include <chrono>
#include <vector>

namespace {

constexpr int kPrepareGroup = 4;
constexpr int kWriteGroup = 8;

qint64 nowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

QStringList tagIdsFor(const QStringList& names) {
    QStringList ids;
    TagLookup* lookup = TagLookup::current();
    for (const QString& name : names) {
        const QString cleaned = InputSanitizer::sanitizeTagName(name);
        if (cleaned.isEmpty()) continue;
        ids << (lookup ? lookup->ensureTagSync(cleaned) : cleaned);
    }
    return ids;
}

Json tagDescriptions(const QStringList& ids) {
    Json out = Json::array();
    TagLookup* lookup = TagLookup::current();
    for (const QString& id : ids) {
        Json t = Json::object();
        t["id"] = json::toStd(id);
        const std::optional<QString> name = lookup ? lookup->tagName(id) : std::nullopt;
        t["name"] = json::toStd(name.value_or(id));
        out.push_back(std::move(t));
    }
    return out;
}

std::optional<qint64> parseDueDate(const QString& text) {
    QDateTime when = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!when.isValid()) when = QDateTime::fromString(text, Qt::ISODate);
    if (!when.isValid()) {
        const QDate day = QDate::fromString(text, Qt::ISODate);
        if (day.isValid()) when = day.startOfDay();
    }
    if (!when.isValid()) return std::nullopt;
    return when.toMSecsSinceEpoch();
}

// The style override as the style model reads and writes it; nullopt when
// nothing is left.
std::optional<Json> styleOverrideJson(const std::optional<Json>& styleOverride,
                                      const std::optional<QString>& paperStyle) {
    if (!styleOverride && !paperStyle) return std::nullopt;
    Json merged = Json::object();
    if (styleOverride && styleOverride->is_object()) {
        for (auto it = styleOverride->begin(); it != styleOverride->end(); ++it) merged[it.key()] = it.value();
    }
    if (paperStyle) merged["paper_style"] = json::toStd(*paperStyle);
    std::optional<NoteStyleOverride> style = NoteStyleOverride::fromJson(merged);
    if (!style) return std::nullopt;
    Json out = style->toJson();
    if (!out.is_object() || out.empty()) return std::nullopt;
    return out;
}

StateError noteNotFound(const QString& id) {
    return StateError(QStringLiteral("Note not found: ") + id, QStringLiteral("未找到笔记：") + id,
                      QStringLiteral("note_not_found"));
}

// One note of a batch, read from its input object.
struct BatchInput {
    QString title;
    QString content;
    QString kind = QStringLiteral("journal");
    bool pinned = false;
    std::optional<QString> headerPreset, subtitle, coverImageId, dueDate, taskStatus, taskPriority, paperStyle;
    std::optional<bool> dropCap;
};

std::optional<QString> optText(const Json& o, const char* key) {
    auto it = o.find(key);
    if (it == o.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) {
        throw TypeError(QStringLiteral("\"%1\" must be a text").arg(QLatin1String(key)),
                        QStringLiteral("“%1”必须是文本").arg(QLatin1String(key)));
    }
    return json::toQ(it->get<std::string>());
}

std::optional<bool> optBool(const Json& o, const char* key) {
    auto it = o.find(key);
    if (it == o.end() || it->is_null()) return std::nullopt;
    if (!it->is_boolean()) {
        throw TypeError(QStringLiteral("\"%1\" must be true or false").arg(QLatin1String(key)),
                        QStringLiteral("“%1”必须是布尔值").arg(QLatin1String(key)));
    }
    return it->get<bool>();
}

}  // namespace

QString NoteService::defaultTitle(const QDateTime& when) { return when.toString(QStringLiteral("yyyy-MM-dd HH:mm")); }

// ---- Keeping the editor's pending save out of the way --------------------------

int NoteService::addOpenEditor(OpenEditorFlush flush, OpenEditorReload reload) {
    openEditors_.insert(++nextEditorToken_, std::move(flush));
    if (reload) openEditorReloads_.insert(nextEditorToken_, std::move(reload));
    return nextEditorToken_;
}

QCoro::Task<void> NoteService::reloadOpenEditors(QString noteId) {
    const QList<OpenEditorReload> editors = openEditorReloads_.values();
    for (const OpenEditorReload& reload : editors) co_await reload(noteId);
}

QCoro::Task<void> NoteService::yieldNoteToOutsideEdit(QString noteId) {
    // Typing the editor has not handed over yet would be lost to the reload
    // that follows the outside edit.
    const QList<OpenEditorFlush> editors = openEditors_.values();
    for (const OpenEditorFlush& flush : editors) co_await flush(noteId);
    if (hasPendingPrimaryJson(noteId)) co_await flushPrimaryJson(noteId);
    // A timer-fired write of the note may still be running.
    const QList<QFuture<FlushOutcome>> running = inflightWrites_.values();
    for (QFuture<FlushOutcome> f : running) co_await f;
}

QCoro::Task<std::optional<Json>> NoteService::beginOutsideEdit(QString noteId) {
    co_await yieldNoteToOutsideEdit(noteId);
    std::shared_ptr<EncryptedRepo> r = repo();
    std::optional<Json> document = co_await r->readPrimaryJson(noteId);
    co_return document;
}

QCoro::Task<void> NoteService::finishOutsideEdit(QString noteId, Json document,
                                                 std::function<void(IndexRecord&)> mutateRecord) {
    std::shared_ptr<EncryptedRepo> r = repo();
    EncryptedRepo::PrimaryWrite options;
    options.mutateMeta = std::move(mutateRecord);
    co_await r->writePrimaryJson(noteId, std::move(document), std::move(options));
    forgetNoteAfterOutsideEdit(noteId);
    Q_EMIT primaryJsonReplaced(noteId);
    Q_EMIT localEdit(noteId);
    co_await reloadOpenEditors(noteId);
}

QCoro::Task<void> NoteService::adoptOutsideWrite(QString noteId) {
    forgetNoteAfterOutsideEdit(noteId);
    Q_EMIT primaryJsonReplaced(noteId);
    co_await reloadOpenEditors(noteId);
}

void NoteService::forgetNoteAfterOutsideEdit(const QString& noteId) {
    saveTimers_.erase(noteId);
    if (pendingPrimaryJson_.remove(noteId) > 0) {
        // Recorded while the outside edit ran, from the document before it;
        // the draft file still holds it.
        qWarning().noquote() << "[NoteService] dropped an editor save made from the note before an outside edit:"
                             << noteId;
    }
    retryDelayMs_.remove(noteId);
    protectedCacheIds_.remove(noteId);
    clearPrimaryJsonCache(noteId);
    cleanupDebounceState(noteId);
}

// ---- Creation ----------------------------------------------------------------------

QCoro::Task<Json> NoteService::apiCreateNote(std::optional<QStringList> tagNames, std::optional<QString> title,
                                             ApiCreateOptions options) {
    std::shared_ptr<EncryptedRepo> r = repo();
    if (!r->isUnlocked()) throw enc_errors::vaultNotUnlocked();

    const QString cleanTitle =
        !title || title->isEmpty() ? defaultTitle(clock_->nowLocal()) : InputSanitizer::sanitizeTitle(*title);
    const std::optional<QString> subtitle =
        options.subtitle ? std::optional<QString>(InputSanitizer::sanitizeSubtitle(*options.subtitle)) : std::nullopt;
    const QStringList tagIds = tagIdsFor(tagNames.value_or(QStringList()));

    NoteCreationResult created =
        co_await NoteCreationService::instance().createInMemory(options.kind, tagIds, cleanTitle, r);
    if (!options.content.isEmpty()) created.entry->setBody(options.content, nowMs());

    Json overrides = Json::object();
    if (options.pinned) overrides["pinned"] = true;
    if (options.headerPreset) overrides["header_preset_id"] = json::toStd(*options.headerPreset);
    if (subtitle) overrides["subtitle"] = json::toStd(*subtitle);
    if (options.dropCap) overrides["drop_cap_enabled"] = *options.dropCap;
    if (options.coverImageId) overrides["cover_image_id"] = json::toStd(*options.coverImageId);
    if (options.dueDate) {
        if (std::optional<qint64> due = parseDueDate(*options.dueDate)) overrides["dueDateMs"] = *due;
    }
    if (options.taskStatus) overrides["taskStatus"] = json::toStd(*options.taskStatus);
    if (options.taskPriority) overrides["taskPriority"] = json::toStd(*options.taskPriority);
    // The library lists notes from their index records: they carry the same flags.
    created.record.pinned = options.pinned;
    if (overrides.contains("dueDateMs")) created.record.dueDateMs = overrides["dueDateMs"].get<qint64>();
    created.record.taskStatus = options.taskStatus;
    created.record.taskPriority = options.taskPriority;
    if (std::optional<Json> style = styleOverrideJson(options.styleOverride, options.paperStyle)) {
        overrides["style_override"] = std::move(*style);
    }

    PersistOptions persist;
    persist.deferIndexSave = options.deferIndexSave;
    persist.metaOverrides = std::move(overrides);
    if (!options.content.isEmpty()) {
        MarkdownBlocksResult blocks = MarkdownToBlocks::convert(options.content, options.resolveWikiLink);
        persist.initialDoc = InitialDoc{std::move(blocks.blocks), std::move(blocks.root)};
    }
    const QString id = created.record.id;
    const qint64 createdMs = created.record.created;
    co_await NoteCreationService::instance().persistToStorage(std::move(created), std::move(persist));
    Q_EMIT localEdit(id);

    Json out = Json::object();
    out["id"] = json::toStd(id);
    out["title"] = json::toStd(cleanTitle);
    out["tags"] = tagDescriptions(tagIds);
    out["kind"] = json::toStd(options.kind);
    out["createdMs"] = createdMs;
    co_return out;
}

QCoro::Task<Json> NoteService::apiCreateNoteBatch(Json notes, WikiLinkResolver resolveWikiLink) {
    std::shared_ptr<EncryptedRepo> r = repo();
    if (!r->isUnlocked()) throw enc_errors::vaultNotUnlocked();
    if (!notes.is_array()) throw TypeError(QStringLiteral("Notes must be a list"), QStringLiteral("笔记必须是列表"));

    // Wrong types in "title" or "tags" refuse the whole batch before any tag is made.
    for (const Json& n : notes) {
        if (!n.is_object()) continue;
        if (n.contains("title") && !n["title"].is_null() && !n["title"].is_string()) {
            throw TypeError(QStringLiteral("\"title\" must be a text"), QStringLiteral("“title”必须是文本"));
        }
        if (n.contains("tags") && !n["tags"].is_null()) {
            bool ok = n["tags"].is_array();
            for (const Json& t : ok ? n["tags"] : Json::array()) ok = ok && t.is_string();
            if (!ok) throw TypeError(QStringLiteral("\"tags\" must be a list of texts"), QStringLiteral("“tags”必须是文本列表"));
        }
    }

    struct Prep {
        QString title;
        IndexRecord record;
        QString path;
        QByteArray sealedText;
        Json result;
        std::optional<QString> error;
    };
    const int count = static_cast<int>(notes.size());
    std::vector<QStringList> tagIds(count);
    for (int i = 0; i < count; ++i) {
        const Json& n = notes[i];
        QStringList names;
        if (n.is_object() && n.contains("tags") && n["tags"].is_array()) {
            for (const Json& t : n["tags"]) names << json::toQ(t.get<std::string>());
        }
        tagIds[i] = tagIdsFor(names);
    }

    std::vector<Prep> preps(count);
    const QString notesDir = r->layout().notesDir;
    for (int start = 0; start < count; start += kPrepareGroup) {
        const int end = std::min(count, start + kPrepareGroup);
        // Sealing of a group runs on workers at the same time.
        // Tasks, not bare futures: a failure keeps its type and its message.
        std::vector<QCoro::Task<QByteArray>> seals;
        std::vector<int> sealedIdx;
        for (int i = start; i < end; ++i) {
            Prep& p = preps[i];
            const Json& n = notes[i];
            try {
                if (!n.is_object()) throw TypeError(QStringLiteral("A note must be an object"), QStringLiteral("笔记必须是对象"));
                BatchInput in;
                const std::optional<QString> title = optText(n, "title");
                p.title = title.value_or(QString());
                in.content = optText(n, "content").value_or(QString());
                in.kind = optText(n, "kind").value_or(QStringLiteral("journal"));
                in.pinned = optBool(n, "pinned").value_or(false);
                in.headerPreset = optText(n, "headerPreset");
                in.subtitle = optText(n, "subtitle");
                in.dropCap = optBool(n, "dropCap");
                in.coverImageId = optText(n, "coverImageId");
                in.dueDate = optText(n, "dueDate");
                in.taskStatus = optText(n, "taskStatus");
                in.taskPriority = optText(n, "taskPriority");
                in.paperStyle = optText(n, "paperStyle");

                const QString cleanTitle = !title || title->isEmpty() ? defaultTitle(clock_->nowLocal())
                                                                      : InputSanitizer::sanitizeTitle(*title);
                p.title = cleanTitle;
                NoteCreationResult created =
                    co_await NoteCreationService::instance().createInMemory(in.kind, tagIds[i], cleanTitle, r);
                const qint64 createdMs = created.record.created;

                MarkdownBlocksResult blocks;
                if (!in.content.isEmpty()) {
                    blocks = MarkdownToBlocks::convert(in.content, resolveWikiLink);
                } else {
                    const QString b = QUuid::createUuid().toString(QUuid::WithoutBraces);
                    blocks.root.push_back(json::toStd(b));
                    blocks.blocks[json::toStd(b)] = primary_note::textBlock(b, QStringLiteral("paragraph"), QString());
                }

                Json meta = Json::object();
                meta["title"] = json::toStd(cleanTitle);
                meta["created_at"] = createdMs;
                meta["updated_at"] = createdMs;
                meta["status"] = "active";
                meta["pinned"] = in.pinned;
                meta["kind"] = json::toStd(in.kind);
                if (in.headerPreset) meta["header_preset_id"] = json::toStd(*in.headerPreset);
                if (in.subtitle) meta["subtitle"] = json::toStd(InputSanitizer::sanitizeSubtitle(*in.subtitle));
                if (in.dropCap) meta["drop_cap_enabled"] = *in.dropCap;
                if (in.coverImageId) meta["cover_image_id"] = json::toStd(*in.coverImageId);
                if (in.dueDate) {
                    if (std::optional<qint64> due = parseDueDate(*in.dueDate)) meta["dueDateMs"] = *due;
                }
                if (in.taskStatus) meta["taskStatus"] = json::toStd(*in.taskStatus);
                if (in.taskPriority) meta["taskPriority"] = json::toStd(*in.taskPriority);
                if (in.paperStyle) {
                    Json style = Json::object();
                    style["paper_style"] = json::toStd(*in.paperStyle);
                    meta["style_override"] = std::move(style);
                }
                meta["sort_hints"] = Json::object();
                meta["flags"] = Json::object();

                primary_note::FirstDocument first;
                first.noteId = created.record.id;
                first.title = cleanTitle;
                first.kind = in.kind;
                first.createdMs = createdMs;
                first.root = std::move(blocks.root);
                first.blocks = std::move(blocks.blocks);
                first.tags = tagIds[i];
                Json document = primary_note::firstDocument(first);
                document["meta"] = std::move(meta);

                p.record = created.record;
                p.record.pinned = in.pinned;
                if (meta.contains("dueDateMs")) p.record.dueDateMs = meta["dueDateMs"].get<qint64>();
                p.record.taskStatus = in.taskStatus;
                p.record.taskPriority = in.taskPriority;
                p.path = QDir(notesDir).filePath(created.record.id + QStringLiteral(".json.enc"));
                p.result = Json::object();
                p.result["id"] = json::toStd(created.record.id);
                p.result["title"] = json::toStd(cleanTitle);
                p.result["tags"] = tagDescriptions(tagIds[i]);
                p.result["kind"] = json::toStd(in.kind);
                p.result["createdMs"] = createdMs;
                p.result["status"] = 201;

                SecureBytes dek = created.dek;
                const QString text = json::dumpString(document);
                auto seal = [dek, text] { return crypto_core::encryptTextWithDek(dek, text); };
                seals.push_back(coro::inBackground(std::move(seal)));
                sealedIdx.push_back(i);
            } catch (const std::exception& e) {
                p.path.clear();
                p.error = failureMessage(e);
            }
        }
        for (size_t k = 0; k < seals.size(); ++k) {
            Prep& p = preps[sealedIdx[k]];
            try {
                p.sealedText = co_await std::move(seals[k]);
            } catch (const std::exception& e) {
                p.path.clear();
                p.error = failureMessage(e);
            }
        }
    }

    auto writeOne = [](std::shared_ptr<EncryptedRepo> repo, QString path,
                       QByteArray data) -> QCoro::Task<std::optional<QString>> {
        try {
            co_await repo->fileWrites().atomicSavePublic(std::move(path), std::move(data));
            co_return std::nullopt;
        } catch (const std::exception& e) {
            co_return failureMessage(e);
        }
    };
    std::vector<int> toWrite;
    for (int i = 0; i < count; ++i) {
        if (!preps[i].error) toWrite.push_back(i);
    }
    for (size_t start = 0; start < toWrite.size(); start += kWriteGroup) {
        const size_t end = std::min(toWrite.size(), start + kWriteGroup);
        std::vector<QCoro::Task<std::optional<QString>>> writes;
        for (size_t k = start; k < end; ++k) {
            Prep& p = preps[toWrite[k]];
            writes.push_back(writeOne(r, p.path, p.sealedText));
        }
        for (size_t k = start; k < end; ++k) {
            std::optional<QString> err = co_await std::move(writes[k - start]);
            if (err) preps[toWrite[k]].error = err;
        }
    }

    Json results = Json::array();
    int successes = 0;
    for (Prep& p : preps) {
        if (!p.error) {
            r->insertIndexRecord(p.record);
            results.push_back(p.result);
            ++successes;
        } else {
            Json failed = Json::object();
            failed["title"] = json::toStd(p.title);
            failed["error"] = json::toStd(*p.error);
            failed["status"] = 500;
            results.push_back(std::move(failed));
        }
    }
    if (successes > 0) {
        co_await r->saveIndexPublic();
        Q_EMIT localEdit(QString());
    }
    Json out = Json::object();
    out["results"] = std::move(results);
    out["successCount"] = successes;
    co_return out;
}

// ---- Content ------------------------------------------------------------------------

QCoro::Task<void> NoteService::editContent(ContentEdit edit, QString markdown, QString noteId,
                                           WikiLinkResolver resolveWikiLink) {
    co_await yieldNoteToOutsideEdit(noteId);
    std::shared_ptr<EncryptedRepo> r = repo();
    std::optional<Json> document = co_await r->readPrimaryJson(noteId);
    if (!document) throw noteNotFound(noteId);
    MarkdownBlocksResult added = MarkdownToBlocks::convert(markdown, resolveWikiLink);

    Json doc = document->contains("doc") && (*document)["doc"].is_object() ? (*document)["doc"] : Json::object();
    Json root = Json::array();
    Json blocks = Json::object();
    if (edit != ContentEdit::replace) {
        if (doc.contains("root") && doc["root"].is_array()) root = doc["root"];
        if (doc.contains("blocks") && doc["blocks"].is_object()) blocks = doc["blocks"];
    }
    if (edit == ContentEdit::prepend) {
        Json merged = added.root;
        for (const Json& id : root) merged.push_back(id);
        root = std::move(merged);
    } else {
        for (const Json& id : added.root) root.push_back(id);
    }
    for (auto it = added.blocks.begin(); it != added.blocks.end(); ++it) blocks[it.key()] = it.value();
    doc["root"] = std::move(root);
    doc["blocks"] = std::move(blocks);
    (*document)["doc"] = std::move(doc);
    if (document->contains("meta") && (*document)["meta"].is_object()) (*document)["meta"]["updated_at"] = nowMs();

    co_await r->writePrimaryJson(noteId, std::move(*document));
    forgetNoteAfterOutsideEdit(noteId);
    Q_EMIT primaryJsonReplaced(noteId);
    Q_EMIT localEdit(noteId);
    co_await reloadOpenEditors(noteId);
}

QCoro::Task<void> NoteService::apiAppendToNote(QString markdown, QString noteId, WikiLinkResolver resolveWikiLink) {
    co_await editContent(ContentEdit::append, std::move(markdown), std::move(noteId), std::move(resolveWikiLink));
}

QCoro::Task<void> NoteService::apiPrependToNote(QString markdown, QString noteId, WikiLinkResolver resolveWikiLink) {
    co_await editContent(ContentEdit::prepend, std::move(markdown), std::move(noteId), std::move(resolveWikiLink));
}

QCoro::Task<void> NoteService::apiReplaceContent(QString markdown, QString noteId, WikiLinkResolver resolveWikiLink) {
    co_await editContent(ContentEdit::replace, std::move(markdown), std::move(noteId), std::move(resolveWikiLink));
}

QCoro::Task<void> NoteService::apiDeleteNote(QString noteId) {
    // The trashed copy holds the editor's last edit, so its draft is no
    // longer needed and does not outlive the note.
    co_await yieldNoteToOutsideEdit(noteId);
    std::shared_ptr<EncryptedRepo> r = repo();
    co_await r->trash().moveToTrash(noteId);
    forgetNoteAfterOutsideEdit(noteId);
    deleteDraftFilesOfNote(noteId, r->layout().notesDir);
    Q_EMIT primaryJsonReplaced(noteId);
    Q_EMIT localEdit(noteId);
    co_await reloadOpenEditors(noteId);
}

// ---- Decks and canvases ---------------------------------------------------------

QCoro::Task<std::pair<QString, Json>> NoteService::createNoteForBlock(QString title) {
    ApiCreateOptions options;
    options.kind = QStringLiteral("note");
    const Json created = co_await apiCreateNote(std::nullopt, title, options);
    const QString id = json::toQ(created["id"].get<std::string>());
    std::shared_ptr<EncryptedRepo> r = repo();
    std::optional<Json> document = co_await r->readPrimaryJson(id);
    if (!document) {
        throw StateError(QStringLiteral("Note not found after creation: ") + id,
                         QStringLiteral("创建后未找到笔记：") + id, QStringLiteral("note_not_found"));
    }
    co_return std::make_pair(id, std::move(*document));
}

QCoro::Task<QString> NoteService::apiCreateDeckNote(Json deckData, QString title) {
    std::pair<QString, Json> made = co_await createNoteForBlock(title);
    const QString id = made.first;
    Json document = std::move(made.second);
    std::shared_ptr<EncryptedRepo> r = repo();
    injectDeckIntoPrimaryJson(QStringLiteral("append"), deckData, document, nowUs(), nowMs());
    EncryptedRepo::PrimaryWrite write;
    write.mutateMeta = [](IndexRecord& rec) { rec.isDeck = true; };
    co_await r->writePrimaryJson(id, std::move(document), std::move(write));
    Q_EMIT localEdit(id);
    co_return id;
}

QCoro::Task<QString> NoteService::apiCreateCanvasNote(Json canvasData, QString title) {
    std::pair<QString, Json> made = co_await createNoteForBlock(title);
    const QString id = made.first;
    Json document = std::move(made.second);
    std::shared_ptr<EncryptedRepo> r = repo();
    injectCanvasIntoPrimaryJson(QStringLiteral("append"), canvasData, document, nowUs(), nowMs());
    co_await r->writePrimaryJson(id, std::move(document));
    Q_EMIT localEdit(id);
    co_return id;
}

bool patchDeckDataInPrimaryJson(Json& document, const Json& deckData, qint64 nowMs) {
    if (!document.is_object() || !document.contains("doc")) return false;
    Json& doc = document["doc"];
    if (!doc.is_object() || !doc.contains("blocks") || !doc["blocks"].is_object()) return false;
    for (auto it = doc["blocks"].begin(); it != doc["blocks"].end(); ++it) {
        Json& block = it.value();
        if (!block.is_object() || !block.contains("type") || block["type"] != "deck") continue;
        if (!block.contains("content") || !block["content"].is_object()) block["content"] = Json::object();
        block["content"]["deck_data"] = deckData;
        if (document.contains("meta") && document["meta"].is_object()) document["meta"]["updated_at"] = nowMs;
        return true;
    }
    return false;
}

bool patchDeckDataInPrimaryJson(Json& document, const Json& deckData, qint64 nowMs, const QString& blockKey) {
    if (!document.is_object() || !document.contains("doc")) return false;
    Json& doc = document["doc"];
    if (!doc.is_object() || !doc.contains("blocks") || !doc["blocks"].is_object()) return false;
    Json& blocks = doc["blocks"];
    const std::string key = json::toStd(blockKey);
    if (!blocks.contains(key)) return false;
    Json& block = blocks[key];
    if (!block.is_object() || !block.contains("type") || block["type"] != "deck") return false;
    if (!block.contains("content") || !block["content"].is_object()) block["content"] = Json::object();
    block["content"]["deck_data"] = deckData;
    if (document.contains("meta") && document["meta"].is_object()) document["meta"]["updated_at"] = nowMs;
    return true;
}

QCoro::Task<NoteService::DeckBlockWrite> NoteService::writeDeckBlock(Json deckData, QString noteId, QString blockKey,
                                                                     std::optional<Json> expected) {
    DeckBlockWrite out;
    try {
        co_await yieldNoteToOutsideEdit(noteId);
        std::optional<Json> document = co_await tryReadPrimaryJson(noteId);
        if (!document) {
            out.failure = bilingual(QStringLiteral("The note could not be read."), QStringLiteral("无法读取笔记。"));
            co_return out;
        }
        const Json* stored = nullptr;
        const std::string key = json::toStd(blockKey);
        if ((*document).contains("doc") && (*document)["doc"].is_object() && (*document)["doc"].contains("blocks") &&
            (*document)["doc"]["blocks"].is_object() && (*document)["doc"]["blocks"].contains(key)) {
            const Json& block = (*document)["doc"]["blocks"][key];
            if (block.is_object() && block.contains("content") && block["content"].is_object() &&
                block["content"].contains("deck_data")) {
                stored = &block["content"]["deck_data"];
            }
        }
        std::optional<Json> before = stored ? std::optional<Json>(*stored) : std::nullopt;
        if (!patchDeckDataInPrimaryJson(*document, deckData, nowMs(), blockKey)) {
            out.failure = bilingual(QStringLiteral("The note no longer holds this deck."),
                                    QStringLiteral("笔记中已没有这份演示文稿。"));
            co_return out;
        }
        std::shared_ptr<EncryptedRepo> r = repo();
        Json written = *document;
        co_await r->writePrimaryJson(noteId, std::move(written));
        forgetNoteAfterOutsideEdit(noteId);
        cachePut(noteId, std::move(*document));
        Q_EMIT localEdit(noteId);
        out.written = true;
        if (expected && before && *before != *expected && *before != deckData) out.replaced = std::move(before);
        co_return out;
    } catch (const std::exception& e) {
        qWarning().noquote() << "[NoteService] deck write failed for" << noteId << ":" << e.what();
        out.failure = failureMessage(std::current_exception());
        co_return out;
    }
}

QCoro::Task<bool> NoteService::updateDeckData(Json deckData, QString noteId) {
    try {
        co_await yieldNoteToOutsideEdit(noteId);
        std::optional<Json> document = co_await tryReadPrimaryJson(noteId);
        if (!document) co_return false;
        if (!patchDeckDataInPrimaryJson(*document, deckData, nowMs())) co_return false;
        std::shared_ptr<EncryptedRepo> r = repo();
        Json written = *document;
        co_await r->writePrimaryJson(noteId, std::move(written));
        forgetNoteAfterOutsideEdit(noteId);
        cachePut(noteId, std::move(*document));
        Q_EMIT localEdit(noteId);
        co_return true;
    } catch (const std::exception& e) {
        qWarning().noquote() << "[NoteService] deck update failed for" << noteId << ":" << e.what();
        co_return false;
    }
}

QCoro::Task<std::optional<QString>> NoteService::saveDeckAttachment(QByteArray bytes, QString fileName,
                                                                   QString noteId) {
    try {
        std::shared_ptr<EncryptedRepo> r = repo();
        const QString path = co_await r->attachments().saveAttachment(std::move(bytes), noteId, fileName);
        Q_EMIT localEdit(noteId);
        QString name = QFileInfo(path).fileName();
        if (name.endsWith(QLatin1String(".enc"))) name.chop(4);
        co_return name;
    } catch (const std::exception& e) {
        qWarning().noquote() << "[NoteService] deck image save failed for" << noteId << ":" << e.what();
        co_return std::nullopt;
    }
}

static bool isDeckImageName(const QString& name) {
    const QString lower = name.toLower();
    for (const char* ext : {".png", ".jpg", ".jpeg", ".gif", ".webp", ".bmp", ".heic"}) {
        if (lower.endsWith(QLatin1String(ext))) return true;
    }
    return false;
}

QCoro::Task<QStringList> NoteService::listDeckAttachments(QString noteId) {
    try {
        std::shared_ptr<EncryptedRepo> r = repo();
        const QStringList names = co_await r->attachments().listAttachmentNames(noteId);
        QStringList out;
        for (const QString& n : names) {
            if (isDeckImageName(n)) out << n;
        }
        co_return out;
    } catch (const std::exception& e) {
        qDebug().noquote() << "[NoteService] deck image listing failed for" << noteId << ":" << e.what();
        co_return QStringList();
    }
}

QPair<QString, QString> deckImageExtAndMime(const QString& fileName, bool forceJpeg) {
    if (forceJpeg) return {QStringLiteral("jpg"), QStringLiteral("image/jpeg")};
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot < 0 || dot == fileName.size() - 1 ? QStringLiteral("png") : fileName.mid(dot + 1).toLower();
    static const QHash<QString, QString> mimes{
        {QStringLiteral("png"), QStringLiteral("image/png")},   {QStringLiteral("jpg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("jpeg"), QStringLiteral("image/jpeg")}, {QStringLiteral("gif"), QStringLiteral("image/gif")},
        {QStringLiteral("webp"), QStringLiteral("image/webp")}, {QStringLiteral("bmp"), QStringLiteral("image/bmp")},
        {QStringLiteral("heic"), QStringLiteral("image/heic")}};
    return {ext, mimes.value(ext, QStringLiteral("image/png"))};
}
