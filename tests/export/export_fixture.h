#pragma once
// What the export tests share: loaders over an in-memory vault, the events of
// a run collected into a list, and documents written out as JSON, so a
// converted note compares with an expected document kept beside the test.
#include "export/converters/draft_to_export_converter.h"
#include "export/converters/resource_resolver.h"
#include "export/export_context.h"
#include "export/export_service.h"
#include "export/models/export_document.h"
#include "support/coro.h"
#include "support/helpers.h"
#include "support/json_text.h"
#include "utils/json.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>
#include <functional>
#include <stdexcept>
#include <optional>
#include <variant>

namespace export_fixture {

inline QString fixturePath(const QString& name) { return testSourcePath(QStringLiteral("export/fixtures/") + name); }

inline QByteArray fixtureBytes(const QString& name) {
    QFile f(fixturePath(name));
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("missing fixture " + name.toStdString());
    return f.readAll();
}

inline Json fixtureJson(const QString& name) {
    const QByteArray bytes = fixtureBytes(name);
    return parseJson(std::string_view(bytes.constData(), size_t(bytes.size())));
}

// Notes and their attachments, as the home page's loaders would give them.
struct FakeVault {
    QHash<QString, Json> primary;
    QHash<QString, QString> markdown;
    QHash<QString, IndexRecord> records;
    QHash<QString, QByteArray> attachments;  // "noteId:resourceId"
    QStringList loadedDrafts;                // note ids in the order asked for
    QStringList resolved;                    // "noteId:resourceId" in the order asked for
    std::function<void(const QString& noteId)> onDraftLoad;

    void addRecord(const QString& id, const QString& title, qint64 created = 1'700'000'000'000) {
        IndexRecord r;
        r.id = id;
        r.title = title;
        r.created = created;
        r.updated = created + 60'000;
        records.insert(id, r);
    }
};

inline ExportContext contextFor(const std::shared_ptr<FakeVault>& vault, QStringList noteIds, ExportFormat format) {
    ExportContextBuilder b;
    b.noteIds = std::move(noteIds);
    b.format = format;
    b.vaultPath = QStringLiteral("/vaults/Work");
    b.vaultName = QStringLiteral("Work");
    b.loadDraftJson = [vault](QString id) -> QCoro::Task<std::optional<Json>> {
        vault->loadedDrafts.append(id);
        if (vault->onDraftLoad) vault->onDraftLoad(id);
        if (auto it = vault->primary.constFind(id); it != vault->primary.constEnd()) co_return *it;
        co_return std::nullopt;
    };
    b.loadMarkdown = [vault](QString id) -> QCoro::Task<std::optional<QString>> {
        if (auto it = vault->markdown.constFind(id); it != vault->markdown.constEnd()) co_return *it;
        co_return std::nullopt;
    };
    b.resolveResource = [vault](QString noteId, QString resourceId) -> QCoro::Task<std::optional<QByteArray>> {
        const QString key = noteId + u':' + resourceId;
        vault->resolved.append(key);
        if (auto it = vault->attachments.constFind(key); it != vault->attachments.constEnd()) co_return *it;
        co_return std::nullopt;
    };
    b.getMetadata = [vault](QString id) -> QCoro::Task<std::optional<IndexRecord>> {
        if (auto it = vault->records.constFind(id); it != vault->records.constEnd()) co_return *it;
        co_return std::nullopt;
    };
    b.listAttachments = [](QString) -> QCoro::Task<QStringList> { co_return QStringList(); };
    return b.build();
}

inline QCoro::Task<QList<ExportProgress>> collectEvents(QCoro::AsyncGenerator<ExportProgress> events) {
    QList<ExportProgress> out;
    auto it = co_await events.begin();
    while (it != events.end()) {
        out.append(*it);
        co_await ++it;
    }
    co_return out;
}

inline QList<ExportProgress> runAll(ExportService& service, const ExportContext& context) {
    return coro::waitFor(collectEvents(service.runExport(context)));
}

// "Preparing", "Processing 0/3 Title: Loading note..." and so on.
inline QString describe(const ExportProgress& event) {
    if (std::holds_alternative<ExportProgressPreparing>(event)) return QStringLiteral("Preparing");
    if (const auto* p = std::get_if<ExportProgressProcessing>(&event)) {
        return QStringLiteral("Processing %1/%2 %3: %4").arg(p->current).arg(p->total).arg(p->noteTitle, p->message);
    }
    if (const auto* c = std::get_if<ExportProgressCompleted>(&event)) {
        return QStringLiteral("Completed %1 artifacts, %2 failures").arg(c->result.artifacts.size()).arg(c->result.failures.size());
    }
    if (const auto* e = std::get_if<ExportProgressError>(&event)) return QStringLiteral("Error: ") + e->message;
    return QStringLiteral("Cancelled");
}

inline QStringList describeAll(const QList<ExportProgress>& events) {
    QStringList out;
    for (const ExportProgress& e : events) out.append(describe(e));
    return out;
}

inline Json runJson(const ExportTextRun& run) {
    Json spans = Json::array();
    for (const ExportSpan& s : run.spans) spans.push_back(s.toJson());
    Json out = Json::object();
    out["text"] = json::toStd(run.text);
    out["spans"] = std::move(spans);
    return out;
}

// The document as the expected fixtures write it: blocks with their type's
// member name, resources with what the resolver found out about them.
inline Json documentJson(const ExportDocument& doc) {
    Json blocks = Json::array();
    for (const ExportBlock& b : doc.blocks) {
        Json j = Json::object();
        j["id"] = json::toStd(b.id);
        j["type"] = json::toStd(export_types::name(b.type));
        j["level"] = b.level;
        if (b.listNumber) j["listNumber"] = *b.listNumber;
        j["run"] = runJson(b.run);
        j["attrs"] = b.attrs;
        blocks.push_back(std::move(j));
    }
    Json resources = Json::object();
    for (const auto& [id, r] : doc.resources) {
        Json j = Json::object();
        j["mime"] = json::toStd(r.mimeType());
        j["width"] = r.width() ? Json(*r.width()) : Json();
        j["height"] = r.height() ? Json(*r.height()) : Json();
        j["fileName"] = json::toStd(r.suggestedFileName());
        j["bytes"] = r.data().size();
        resources[json::toStd(id)] = std::move(j);
    }
    Json out = Json::object();
    out["noteId"] = json::toStd(doc.noteId);
    out["blocks"] = std::move(blocks);
    out["resources"] = std::move(resources);
    out["decorations"] = Json::array();
    for (const Json& d : doc.decorations) out["decorations"].push_back(d);
    out["editor"] = Json::array({doc.editorMarginLeftPx, doc.editorMarginTopPx, doc.editorPageWidthPx, doc.editorPageHeightPx});
    return out;
}

// The attachments the fixture note every_block.primary.json names.
inline std::shared_ptr<FakeVault> everyBlockVault() {
    auto vault = std::make_shared<FakeVault>();
    const QString n = QStringLiteral("n1:");
    vault->attachments.insert(n + QStringLiteral("photo.png"), fixtureBytes(QStringLiteral("photo.png")));
    vault->attachments.insert(n + QStringLiteral("photo"), fixtureBytes(QStringLiteral("photo.jpg")));
    vault->attachments.insert(n + QStringLiteral("anim%20file"), fixtureBytes(QStringLiteral("anim.gif")));
    vault->attachments.insert(n + QStringLiteral("lossy.webp"), fixtureBytes(QStringLiteral("lossy.webp")));
    vault->attachments.insert(n + QStringLiteral("lossless.webp"), fixtureBytes(QStringLiteral("lossless.webp")));
    vault->attachments.insert(n + QStringLiteral("../../alpha.webp"), fixtureBytes(QStringLiteral("alpha.webp")));
    vault->attachments.insert(n + QStringLiteral("report.pdf"), fixtureBytes(QStringLiteral("report.pdf")));
    vault->attachments.insert(n + QStringLiteral("cell pic.png"), fixtureBytes(QStringLiteral("photo.png")));
    vault->attachments.insert(n + QStringLiteral("cover.png"), fixtureBytes(QStringLiteral("photo.png")));
    vault->attachments.insert(n + QStringLiteral("ink-page"), QByteArrayLiteral("QVINK-page"));
    vault->attachments.insert(n + QStringLiteral("strokes-1"), QByteArrayLiteral("QVINK-strokes"));
    return vault;
}

// The fixture note converted as an export run would: resources resolved, the
// page ink loaded, the ink canvas left undrawn.
inline ExportDocument everyBlockDocument(const QString& title = QStringLiteral("Every block")) {
    auto vault = everyBlockVault();
    const ExportContext context = contextFor(vault, {QStringLiteral("n1")}, ExportFormat::markdownFolder);
    auto resolver = std::make_shared<ResourceResolver>(context.resolveResource);
    DraftToExportConverter converter(resolver, true);
    const Json primary = fixtureJson(QStringLiteral("every_block.primary.json"));
    ExportMetadata meta;
    meta.title = title;
    meta.coverImageId = QStringLiteral("cover.png");
    meta.tags = QStringList{QStringLiteral("plan"), QStringLiteral("计划")};
    meta.created = QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30));
    meta.updated = QDateTime(QDate(2024, 5, 2), QTime(8, 0, 0));
    return coro::waitFor(converter.convert(primary, true, meta, QStringLiteral("n1"), true));
}

}  // namespace export_fixture
