#pragma once
// One export run: which notes, in which format and with which options, the
// vault's folder and name, the run's cancel flag, and the five loaders
// through which the export reads the vault without knowing it. The home
// page supplies loaders that read the open vault; they never fail by
// contract, and the service still takes an error of one as that note's.
#include "export/models/export_options.h"
#include "export/models/export_types.h"
#include "services/enc_store/index_record.h"
#include "utils/errors.h"
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <optional>

// Raised by a writer that finds its run cancelled.
class CancelledException : public AppError {
public:
    CancelledException() : AppError(QStringLiteral("Export was cancelled"), {}, QStringLiteral("export_cancelled")) {}
};

// Set once by the progress dialog, read by the run between its steps.
class CancelToken {
public:
    bool isCancelled() const { return cancelled_; }
    void cancel() { cancelled_ = true; }
    void throwIfCancelled() const {
        if (cancelled_) throw CancelledException();
    }

private:
    bool cancelled_ = false;
};

namespace export_loaders {
// The note's primary note JSON, or the editor's draft payload without one.
using LoadDraftJson = std::function<QCoro::Task<std::optional<Json>>(QString noteId)>;
using LoadMarkdown = std::function<QCoro::Task<std::optional<QString>>(QString noteId)>;
// The bytes of one attachment of the note.
using ResolveResource = std::function<QCoro::Task<std::optional<QByteArray>>(QString noteId, QString resourceId)>;
using GetMetadata = std::function<QCoro::Task<std::optional<IndexRecord>>(QString noteId)>;
using ListAttachments = std::function<QCoro::Task<QStringList>(QString noteId)>;
}  // namespace export_loaders

struct ExportContext {
    QStringList noteIds;
    ExportFormat format = ExportFormat::markdownFolder;
    ExportOptions options;
    QString vaultPath;
    QString vaultName;
    // Shared by every context made from this one by forSingleNote.
    std::shared_ptr<CancelToken> cancelToken = std::make_shared<CancelToken>();
    export_loaders::LoadDraftJson loadDraftJson;
    export_loaders::LoadMarkdown loadMarkdown;
    export_loaders::ResolveResource resolveResource;
    export_loaders::GetMetadata getMetadata;
    export_loaders::ListAttachments listAttachments;

    // The same run for that one note, with the same cancel token.
    ExportContext forSingleNote(const QString& noteId) const;
};

// Makes contexts and checks that every required piece is there.
class ExportContextBuilder {
public:
    std::optional<QStringList> noteIds;
    std::optional<ExportFormat> format;
    ExportOptions options;
    std::optional<QString> vaultPath;
    std::optional<QString> vaultName;
    export_loaders::LoadDraftJson loadDraftJson;
    export_loaders::LoadMarkdown loadMarkdown;
    export_loaders::ResolveResource resolveResource;
    export_loaders::GetMetadata getMetadata;
    export_loaders::ListAttachments listAttachments;

    // A context with a new cancel token; ArgumentError naming the first
    // piece that is missing. An empty vault path or name passes.
    ExportContext build() const;
};
