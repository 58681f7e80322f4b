#include "import/notes_package_reader.h"

#include "core/backup/zip_archive.h"
#include "core/validation/v2_schema_validator.h"
#include "import/archive_checks.h"
#include "import/plain_text_import.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/index_record.h"
#include "services/enc_store/vault_attachments.h"
#include "utils/bilingual.h"
#include "utils/coro.h"
#include "utils/errors.h"

#include <QtCore/QDebug>
#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QStringDecoder>

namespace tessik::detail_notes_package_reader {

QString notPackage() {
    return bilingual(QStringLiteral("Not a valid notes package (ZIP/qvn/nbk)"), QStringLiteral("不是有效的笔记包（ZIP/qvn/nbk）"));
}
QString failed(const QString& why) { return bilingual(QStringLiteral("Import failed: "), QStringLiteral("导入失败：")) + why; }

// What the worker read of the package: the index and the entries notes use.
struct Unpacked {
    QString refusal;  // a whole-package reason, shown as it is
    QString error;    // shown after "Import failed: "
    int formatVersion = 1;
    Json items = Json::array();
    QHash<QString, QByteArray> files;      // by entry name
    QList<QString> attachmentNames;        // entry names under notes/attachments/, in archive order
};

std::optional<QString> strictUtf8(const QByteArray& bytes) {
    QStringDecoder d(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = d.decode(bytes);
    if (d.hasError()) return std::nullopt;
    return text;
}

Unpacked unpackFrom(const zip_archive::Reader& reader) {
    Unpacked out;
    try {
        QList<zip_archive::EntryInfo> files;
        for (const auto& e : reader.entries())
            if (!e.isDirectory || e.isSymlink) files << e;
        if (std::optional<QString> refused = archive_checks::refusal(reader.entries(), archive_checks::Names::slashOnly)) {
            out.refusal = *refused;
            return out;
        }
        const zip_archive::EntryInfo* index = nullptr;
        for (const auto& e : files)
            if (e.name == QLatin1String("index.partial.json")) index = &e;
        if (!index) {
            out.refusal = bilingual(QStringLiteral("Missing index.partial.json in package"), QStringLiteral("包内缺少 index.partial.json"));
            return out;
        }
        const std::optional<QString> indexText = strictUtf8(reader.readAll(*index));
        const std::optional<Json> parsed = indexText ? json::parse(*indexText) : std::nullopt;
        if (!parsed || !parsed->is_object()) {
            out.error = bilingual(QStringLiteral("index.partial.json is not a JSON object"), QStringLiteral("index.partial.json 不是 JSON 对象"));
            return out;
        }
        const Json& doc = *parsed;
        const Json version = doc.contains("format_version") ? doc.at("format_version") : Json();
        if (!version.is_null() && !version.is_number_integer()) {
            out.error = bilingual(QStringLiteral("format_version is not a number"), QStringLiteral("format_version 不是数字"));
            return out;
        }
        out.formatVersion = version.is_number_integer() ? version.get<int>() : 1;
        const Json items = doc.contains("items") ? doc.at("items") : Json();
        if (!items.is_null() && !items.is_array()) {
            out.error = bilingual(QStringLiteral("items is not a list"), QStringLiteral("items 不是列表"));
            return out;
        }
        if (items.is_array()) out.items = items;
        for (const auto& e : files) {
            if (!e.name.startsWith(QLatin1String("notes/"))) continue;
            out.files.insert(e.name, reader.readAll(e));
            if (e.name.startsWith(QLatin1String("notes/attachments/"))) out.attachmentNames << e.name;
        }
    } catch (const std::exception& e) {
        out.error = failureMessage(e);
    }
    return out;
}

template <typename Source>
Unpacked unpack(const Source& source) {
    try {
        const zip_archive::Reader reader(source);
        return unpackFrom(reader);
    } catch (const std::exception& e) {
        Unpacked out;
        out.error = failureMessage(e);
        return out;
    }
}

}  // namespace tessik::detail_notes_package_reader

namespace dnpr = tessik::detail_notes_package_reader;

bool notes_package_reader::hasSignature(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = f.read(5);
    return head.size() >= 5 && head.startsWith(QByteArrayLiteral("PK\x03\x04"));
}

notes_package_reader::Inspection notes_package_reader::inspect(const QByteArray& zip) {
    const dnpr::Unpacked u = dnpr::unpack(zip);
    return Inspection{u.refusal, u.error, u.formatVersion, int(u.items.size()), int(u.files.size())};
}

QString notes_package_reader::completionText(const NotesPackageResult& r) {
    QString text = bilingual(QStringLiteral("Import complete: %1 notes").arg(r.imported),
                             QStringLiteral("导入完成：%1 条").arg(r.imported));
    if (!r.skipped.isEmpty()) {
        text += bilingual(QStringLiteral("; %1 skipped: ").arg(r.skipped.size()), QStringLiteral("；跳过 %1 条：").arg(r.skipped.size())) +
                r.skipped.join(bilingual(QStringLiteral("; "), QStringLiteral("；")));
    }
    return text;
}

QCoro::Task<NotesPackageResult> importNotesPackage(std::shared_ptr<EncryptedRepo> repo, QString path) {
    NotesPackageResult result;
    if (!notes_package_reader::hasSignature(path)) {
        result.failure = dnpr::notPackage();
        co_return result;
    }
    dnpr::Unpacked package;
    try {
        auto reading = [path] { return dnpr::unpack(path); };
        auto worker = coro::inBackground(reading);
        package = co_await std::move(worker);
    } catch (const std::exception& e) {
        package.error = failureMessage(e);
    }
    if (!package.refusal.isEmpty()) {
        result.failure = package.refusal;
        co_return result;
    }
    if (!package.error.isEmpty()) {
        result.failure = dnpr::failed(package.error);
        co_return result;
    }
    if (package.items.empty()) {
        result.failure = bilingual(QStringLiteral("No note entries in package"), QStringLiteral("包内没有任何笔记条目"));
        co_return result;
    }
    // Every record is read before a note is made: a broken index adds nothing.
    QList<IndexRecord> records;
    try {
        for (const Json& item : package.items) records << IndexRecord::fromJson(item);
    } catch (const std::exception& e) {
        result.failure = dnpr::failed(failureMessage(e));
        co_return result;
    }
    if (!repo) {
        result.failure = dnpr::failed(bilingual(QStringLiteral("No vault opened"), QStringLiteral("尚未打开任何笔记库")));
        co_return result;
    }
    try {
        auto listing = repo->list();
        co_await std::move(listing);
        for (const IndexRecord& record : records) {
            const QString base = QStringLiteral("notes/") + record.id;
            const QString jsonName = base + QStringLiteral(".json");
            const QString mdName = base + QStringLiteral(".md");
            std::optional<QString> newId;
            if (package.formatVersion >= 2 && package.files.contains(jsonName)) {
                const std::optional<QString> text = dnpr::strictUtf8(package.files.value(jsonName));
                std::optional<Json> document = text ? json::parse(*text) : std::nullopt;
                if (!document || !document->is_object()) {
                    result.skipped << record.title + QStringLiteral(": ") +
                                          bilingual(QStringLiteral("the note is not valid JSON"), QStringLiteral("笔记不是有效的 JSON"));
                    continue;
                }
                // Checked as it will be stored: with the id it gets here.
                (*document)["note_id"] = json::toStd(QStringLiteral("00000000-0000-4000-8000-000000000000"));
                const ValidationResult checked = V2SchemaValidator::instance().validate(*document);
                if (!checked.isValid()) {
                    const ValidationError first = checked.errorsOnly().value(0);
                    result.skipped << record.title + QStringLiteral(": ") +
                                          bilingual(QStringLiteral("the note document is invalid (%1)").arg(first.code),
                                                    QStringLiteral("笔记文档无效（%1）").arg(first.code));
                    continue;
                }
                auto creating = repo->createNote(record.kind, record.tags, record.title);
                const IndexRecord made = co_await std::move(creating);
                newId = made.id;
                (*document)["note_id"] = json::toStd(made.id);
                auto writing = repo->writePrimaryJson(made.id, *document);
                co_await std::move(writing);
            } else if (package.files.contains(mdName)) {
                const std::optional<QString> text = dnpr::strictUtf8(package.files.value(mdName));
                if (!text) throw ArgumentError(QStringLiteral("%1 is not valid UTF-8").arg(mdName), QStringLiteral("%1 不是有效的 UTF-8").arg(mdName));
                auto creating = repo->createNote(record.kind, record.tags, record.title,
                                                 text->isEmpty() ? std::nullopt : std::optional<QString>(*text));
                const IndexRecord made = co_await std::move(creating);
                newId = made.id;
            } else if (package.formatVersion < 2 && package.files.contains(mdName + QStringLiteral(".enc"))) {
                result.notices << bilingual(
                    QStringLiteral("Encrypted note package (*.md.enc) detected. Please use \"Export (Portable)\" in source vault."),
                    QStringLiteral("检测到加密笔记包（*.md.enc）。请在源库使用「导出（可移植）」再试。"));
                continue;
            } else {
                continue;
            }
            const IndexRecord source = record;
            auto updating = repo->updateIndexMeta(*newId, [source](IndexRecord& r) {
                r.title = source.title;
                r.aliases = source.aliases;
                r.kind = source.kind;
                r.tags = source.tags;
                r.pinned = source.pinned;
                r.hidden = source.hidden;
                r.created = source.created;
                r.updated = source.updated;
                r.trashed = false;
            });
            co_await std::move(updating);
            const QString prefix = QStringLiteral("notes/attachments/") + record.id + QLatin1Char('/');
            for (const QString& name : package.attachmentNames) {
                if (!name.startsWith(prefix) || name.size() == prefix.size()) continue;
                const QString last = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
                try {
                    auto saving = repo->attachments().saveAttachment(package.files.value(name), *newId, sanitizeAttachmentName(last));
                    co_await std::move(saving);
                } catch (const std::exception& e) {
                    qWarning().noquote() << "[Import] package attachment not stored:" << name << e.what();
                }
            }
            ++result.imported;
        }
    } catch (const std::exception& e) {
        result.failure = dnpr::failed(failureMessage(e));
    }
    co_return result;
}
