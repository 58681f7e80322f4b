#include "ui/slides/slide_deck_export.h"

#include "platform/file_open_dialog.h"
#include "ui/slides/slide_pdf_exporter.h"
#include "utils/bilingual.h"
#include "utils/errors.h"
#include "widgets/dialogs/export_progress_dialog.h"
#include "widgets/dialogs/export_progress_stream.h"

#include <QtCore/QDebug>
#include <QtCore/QRegularExpression>
#include <QtCore/QSaveFile>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>

namespace slide_deck_export {

QString exportName(const QString& noteTitle) {
    QString name = noteTitle.trimmed();
    if (name.isEmpty()) name = bilingual(QStringLiteral("Untitled presentation"), QStringLiteral("未命名演示文稿"));
    static const QRegularExpression unsafe(QStringLiteral("[<>:\"/\\\\|?*\\r\\n]+"));
    name = name.replace(unsafe, QStringLiteral("_")).trimmed();
    return name.isEmpty() ? QStringLiteral("presentation") : name;
}

QString extensionOf(Format format) { return format == Format::pptx ? QStringLiteral(".pptx") : QStringLiteral(".pdf"); }

QCoro::AsyncGenerator<ExportProgress> run(Format format, DeckSpec deck, QString name, QString path, SlideTheme theme,
                                          SlideMediaResolver resolveMedia, QPointer<QQmlEngine> engine) {
    // Each event is made before it is yielded (g++ 12 and braces beside a suspension).
    ExportProgress preparing = ExportProgressPreparing();
    co_yield preparing;
    const QString message = bilingual(QStringLiteral("Presentation"), QStringLiteral("演示文稿"));
    QList<std::pair<int, int>> steps;
    std::optional<QByteArray> bytes;
    QString failure;
    try {
        auto onProgress = [&steps](int done, int total) { steps.append(std::make_pair(done, total)); };
        if (format == Format::pptx) {
            SlidePptxExporter exporter(deck, theme, resolveMedia);
            bytes = co_await exporter.build(onProgress);
        } else {
            SlidePdfExporter exporter(deck, theme, resolveMedia, engine.data());
            bytes = co_await exporter.build(onProgress);
        }
        if (bytes) {
            QSaveFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(*bytes) != bytes->size() || !file.commit()) {
                throw IoError(QStringLiteral("The file could not be written: %1").arg(file.errorString()),
                              QStringLiteral("文件未能写入：%1").arg(file.errorString()));
            }
        }
    } catch (const std::exception& e) {
        failure = failureMessage(e);
    } catch (...) {
        failure = failureMessage(std::current_exception());
    }
    for (const std::pair<int, int>& step : steps) {
        ExportProgressProcessing processing;
        processing.current = step.first;
        processing.total = step.second;
        processing.noteTitle = name;
        processing.message = message;
        ExportProgress event = processing;
        co_yield event;
    }
    if (!failure.isEmpty() || !bytes) {
        ExportProgressError error;
        error.message = !failure.isEmpty() ? failure
                                           : bilingual(QStringLiteral("This presentation has no slides yet."),
                                                       QStringLiteral("此演示文稿暂无幻灯片。"));
        ExportProgress event = error;
        co_yield event;
        co_return;
    }
    ExportArtifact artifact;
    artifact.title = name;
    artifact.bytes = *bytes;
    artifact.fileName = name + extensionOf(format);
    ExportProgressCompleted completed;
    completed.result.artifacts.append(artifact);
    completed.result.outputPath = path;
    ExportProgress event = completed;
    co_yield event;
}

QCoro::Task<void> exportDeck(Format format, QPointer<QQuickItem> from, DeckSpec deck, QString noteTitle,
                             SlideMediaResolver resolveMedia) {
    if (deck.slides.isEmpty() || !from || !FileOpenDialog::hasInstance()) co_return;
    const QString name = exportName(noteTitle);
    const QString ext = extensionOf(format);
    const bool pptx = format == Format::pptx;
    const QString title = pptx ? bilingual(QStringLiteral("Export PowerPoint"), QStringLiteral("导出 PowerPoint"))
                               : bilingual(QStringLiteral("Export PDF"), QStringLiteral("导出 PDF"));
    std::optional<QString> chosen;
    try {
        FileKinds kinds;
        kinds.name = pptx ? QStringLiteral("PowerPoint") : QStringLiteral("PDF");
        kinds.extensions = QStringList{ext.mid(1)};
        auto asking = FileOpenDialog::instance().pickSaveFile(title, name + ext, kinds);
        chosen = co_await std::move(asking);
    } catch (...) {
        co_return;  // a dialog that fails is a dismissed one
    }
    if (!chosen || chosen->isEmpty() || !from) co_return;
    QString path = *chosen;
    if (!path.toLower().endsWith(ext)) path += ext;
    QPointer<QQmlEngine> engine = qmlEngine(from.data());
    const SlideTheme theme = slideThemeFor(deck.theme);
    ExportProgressStream stream{run(format, std::move(deck), name, path, theme, std::move(resolveMedia), engine)};
    co_await ExportProgressDialog::showCustom(from.data(), std::move(stream), path);
}

}  // namespace slide_deck_export
