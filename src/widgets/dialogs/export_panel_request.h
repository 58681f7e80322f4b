#pragma once
// What the export panel is opened with, and what it reaches outside itself.
// Apart from the panel's header: the views' type registrations include that
// one with the editor's, whose list-break rule is a type of another layout.
#include "core/app_settings/app_settings.h"
#include "export/export_context.h"
#include "export/export_service.h"
#include "utils/clock.h"

#include <functional>
#include <optional>

struct ExportPanelRequest {
    QStringList noteIds;
    std::optional<QString> noteTitle;
    std::optional<QString> paperColorHex;
    std::optional<QString> inkColorHex;
    std::optional<QString> editorFontFamily;
    std::optional<double> editorFontSize;
    std::optional<double> editorLineHeight;
    std::optional<double> decorationFontScale;
    std::optional<QString> pagePaperPreset;
    std::optional<QString> pageOrientation;
    std::optional<double> pageMarginTopMm;
    std::optional<double> pageMarginRightMm;
    std::optional<double> pageMarginBottomMm;
    std::optional<double> pageMarginLeftMm;
    QString vaultPath;
    QString vaultName;
    export_loaders::LoadDraftJson loadDraftJson;
    export_loaders::LoadMarkdown loadMarkdown;
    export_loaders::ResolveResource resolveResource;
    export_loaders::GetMetadata getMetadata;
    export_loaders::ListAttachments listAttachments;
};

// What the panel reaches outside itself; each has the application's own by
// default, and tests put their own.
struct ExportPanelServices {
    ExportService* service = nullptr;  // the application's when null
    std::function<QCoro::Task<AppSettings>()> loadSettings;
    // Writes every pending note save before the notes are read.
    std::function<QCoro::Task<void>()> flushPendingSaves;
    // The save dialog (title, proposed name, the one extension) and the
    // folder chooser; none when dismissed.
    std::function<QCoro::Task<std::optional<QString>>(QString title, QString name, QString extension)> pickSaveFile;
    std::function<QCoro::Task<std::optional<QString>>()> pickFolder;
    // Runs the export to the path in the progress dialog: its result on Done.
    std::function<QCoro::Task<std::optional<ExportResult>>(ExportContext context, QString path)> runProgress;
    std::function<void(const QString& text)> showSnack;
    std::shared_ptr<const Clock> clock = Clock::system();
};
