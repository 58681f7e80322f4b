// What the pane inserts from outside the editor's own commands: a table of a
// size asked for, and picked, pasted or dropped files imported into the note
// as images or attachments.
#include "widgets/editor_pane/editor_pane_inserts.h"

#include "core/commands/command_bindings.h"
#include "core/secure_temp_manager/secure_temp_manager.h"
#include "models/note_model.h"
#include "platform/file_open_dialog.h"
#include "utils/bilingual.h"
#include "utils/color_utils.h"
#include "utils/errors.h"
#include "widgets/dialogs/table_size_dialog.h"
#include "widgets/editor_pane/editor_pane_context.h"
#include "widgets/editor_pane/editor_pane_save_chain.h"
#include "widgets/editor_pane/markdown_source_mode.h"
#include "widgets/rich_doc_editor/rich_doc_editor.h"
#include "widgets/rich_doc_editor/rich_doc_editor_params.h"
#include "widgets/rich_doc_editor/wys_controller.h"

#include <QtCore/QDateTime>
#include <QtCore/QDebug>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <algorithm>
#include <functional>
#include <memory>


EditorPaneInserts::EditorPaneInserts(EditorPaneContext& pane) : EditorPanePart(pane, QStringLiteral("inserts")) {
    pane.registerOperation(PaneOperation::insertTable, [this] { insertTable(); });
    // Files are offered only where a picker and an importer are.
    pane.registerOperation(PaneOperation::insertImage, [this] { insertImage(); }, [this] { return canInsertFiles(); });
    pane.registerOperation(PaneOperation::insertAttachment, [this] { insertAttachment(); },
                           [this] { return canInsertFiles(); });
}

void EditorPaneInserts::buildingEditor(RichDocEditorParams& p) {
    std::weak_ptr<bool> alive = pane().aliveToken();
    const qint64 generation = pane().editorGeneration();
    const QString path = pane().note() ? pane().note()->file() : QString();
    // Files and pictures the editor brings in become attachments of this note.
    if (pane().args().onImportAttachment) {
        p.saveImageFromUrl = [this, alive, generation, path](QString file) -> QCoro::Task<std::optional<QString>> {
            if (alive.expired()) return []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }();
            return importForEditor(std::move(file), generation, path);
        };
        p.savePastedImage = [this, alive](QByteArray bytes) -> QCoro::Task<std::optional<QString>> {
            if (alive.expired()) return []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }();
            return savePastedImageForWys(std::move(bytes));
        };
    }
    p.onInsertTable = [this, alive] {
        if (!alive.expired()) insertTable();
    };
    p.onInsertDiagram = [this, alive] {
        if (!alive.expired()) {
            pane().inRichMode([](WysController& c) { c.insertDiagramBlock(); });
        }
    };
    p.onInsertWhiteboard = [this, alive] {
        if (!alive.expired()) {
            pane().inRichMode([](WysController& c) { c.insertCanvasBlock(); });
        }
    };
    if (canInsertFiles()) {
        p.onInsertImage = [this, alive] {
            if (!alive.expired()) insertImage();
        };
        p.onInsertAttachment = [this, alive] {
            if (!alive.expired()) insertAttachment();
        };
    }
}

bool EditorPaneInserts::canInsertFiles() const {
    return FileOpenDialog::hasInstance() && bool(pane().args().onImportAttachment);
}

void EditorPaneInserts::insertImage() { QCoro::connect(handleImage(true), this, [] {}); }
void EditorPaneInserts::insertAttachment() { QCoro::connect(handleImage(false), this, [] {}); }

void EditorPaneInserts::insertTable() { QCoro::connect(handleTable(), this, [] {}); }

QString EditorPaneInserts::markdownTable(int rows, int columns) {
    const QString header = bilingual(QStringLiteral("Header"), QStringLiteral("标题"));
    const QString content = bilingual(QStringLiteral("Content"), QStringLiteral("内容"));
    QString out = QStringLiteral("\n|");
    for (int c = 0; c < columns; ++c) out += QLatin1Char(' ') + header + QStringLiteral(" |");
    out += QStringLiteral("\n|");
    for (int c = 0; c < columns; ++c) out += QStringLiteral(" --- |");
    out += QLatin1Char('\n');
    for (int r = 0; r < rows; ++r) {
        out += QLatin1Char('|');
        for (int c = 0; c < columns; ++c) out += QLatin1Char(' ') + content + QStringLiteral(" |");
        out += QLatin1Char('\n');
    }
    return out;
}

QCoro::Task<void> EditorPaneInserts::handleTable() {
    const bool rich = pane().isWysiwyg();
    if ((rich && !pane().controller()) || !pane().args().note || pane().args().note->isMasked()) co_return;
    QQuickItem* context = rich ? static_cast<QQuickItem*>(pane().editorItem()) : pane().source()->field();
    if (!context && !pane().args().askTableSize) co_return;
    std::weak_ptr<bool> alive = pane().aliveToken();
    const qint64 generation = pane().editorGeneration();
    const QString path = pane().args().note->file();
    const QString paperHex =
        pane().args().paperColorHex.isEmpty() ? pane().args().settings.editorPaperColorHex : pane().args().paperColorHex;
    QCoro::Task<std::optional<std::pair<int, int>>> asking =
        pane().args().askTableSize ? pane().args().askTableSize()
                                   : TableSizeDialog::show(context, QVcolorFromHex(paperHex));
    const std::optional<std::pair<int, int>> size = co_await std::move(asking);
    // A table asked for one note never lands in another.
    if (!size || alive.expired() || generation != pane().editorGeneration() || !pane().args().note ||
        !pane().args().note->isFile(path) || pane().isWysiwyg() != rich) {
        co_return;
    }
    // A size typed by mistake must not build a table no one can edit.
    const int rows = std::min(size->first, kMaxTableRows);
    const int columns = std::min(size->second, kMaxTableColumns);
    if (rich) {
        pane().inRichMode([rows, columns](WysController& c) { c.insertTable(rows, columns); });
        co_return;
    }
    const QString table = markdownTable(std::max(rows, 0), std::max(columns, 0));
    pane().source()->apply([table](const mdsource::MdTextValue& v) {
        mdsource::MdTextValue next = v;
        const int size = int(v.text.size());
        const int s = v.isValid() ? std::min(v.start(), size) : 0;
        const int e = v.isValid() ? std::min(v.end(), size) : 0;
        next.text = v.text.left(s) + table + v.text.mid(e);
        next.base = next.extent = s + int(table.size());
        next.composeStart = next.composeEnd = -1;
        return next;
    });
    pane().source()->focusField();
}

EditorPaneInserts::FileKind EditorPaneInserts::fileKindOf(const QString& name) {
    const QString ext = QFileInfo(name).suffix().toLower();
    static const QStringList images{"png", "jpg", "jpeg", "gif", "webp", "bmp"};
    static const QStringList videos{"mp4", "webm", "mov", "mkv", "avi"};
    static const QStringList audio{"mp3", "wav", "m4a", "aac", "flac", "ogg"};
    if (images.contains(ext)) return FileKind::image;
    if (videos.contains(ext)) return FileKind::video;
    if (audio.contains(ext)) return FileKind::audio;
    return FileKind::file;
}

QString EditorPaneInserts::markdownForFile(const QString& name, const QString& url) {
    switch (fileKindOf(name)) {
    case FileKind::image:
        return QStringLiteral("![") + name + QStringLiteral(";400;align=left](") + url + u')';
    case FileKind::video:
        return QStringLiteral("[\u25B6 ") + name + QStringLiteral("](") + url + u')';
    case FileKind::audio:
        return QStringLiteral("[\U0001F3B5 ") + name + QStringLiteral("](") + url + u')';
    case FileKind::file:
        break;
    }
    return QStringLiteral("[\U0001F4CE ") + name + QStringLiteral("](") + url + u')';
}

QCoro::Task<void> EditorPaneInserts::handleImage(bool imagesOnly) {
    if (!canInsertFiles() || !pane().args().note || pane().args().note->isMasked()) co_return;
    const bool rich = pane().isWysiwyg();
    if (rich && !pane().controller()) co_return;
    std::weak_ptr<bool> alive = pane().aliveToken();
    const qint64 generation = pane().editorGeneration();
    const QString path = pane().args().note->file();
    const std::function<QCoro::Task<std::optional<QString>>(QString)> import = pane().args().onImportAttachment;
    // Files picked for one note never land in another, nor in the other mode.
    auto current = [this, alive, generation, path, rich] {
        return !alive.expired() && pane().isMounted() && generation == pane().editorGeneration() && pane().args().note &&
               pane().args().note->isFile(path) && pane().isWysiwyg() == rich;
    };
    QStringList picked;
    try {
        auto picking = FileOpenDialog::instance().pickFiles(imagesOnly);
        picked = co_await std::move(picking);
    } catch (...) {
        const QString error = failureMessage(std::current_exception());
        if (current() && pane().args().showSnack) {
            pane().args().showSnack(
                bilingual(QStringLiteral("Cannot open file picker: "), QStringLiteral("无法打开文件选择器：")) + error);
        }
        co_return;
    }
    bool inserted = false;
    QStringList forms;
    for (const QString& file : picked) {
        if (!current()) co_return;
        std::optional<QString> url;
        try {
            auto importing = import(file);
            url = co_await std::move(importing);
        } catch (...) {
            qWarning().noquote() << "[EditorPane] import failed:" << failureMessage(std::current_exception());
        }
        if (!url || url->trimmed().isEmpty() || !current()) continue;
        const QString name = QFileInfo(file).fileName();
        if (!rich) {
            forms << markdownForFile(name, url->trimmed());
            continue;
        }
        const bool asImage = fileKindOf(name) == FileKind::image;
        const std::optional<qint64> size = asImage ? std::nullopt : std::optional<qint64>(QFileInfo(file).size());
        pane().inRichMode([&](WysController& c) { c.insertAsset(name, url->trimmed(), asImage, size); });
        inserted = true;
    }
    if (!current()) co_return;
    if (!rich) {
        if (!forms.isEmpty()) pane().insertTextAtCursor(u'\n' + forms.join(u'\n') + u'\n');
        pane().focusEditor();
        co_return;
    }
    if (inserted) afterImport(generation, path, QStringLiteral("pickAsset"));
    pane().focusEditor();
}

QString EditorPaneInserts::imageExtFromBytes(const QByteArray& b) {
    if (b.size() < 4) return QStringLiteral(".png");
    if (b.startsWith("\x89PNG")) return QStringLiteral(".png");
    if (b.startsWith("\xFF\xD8\xFF")) return QStringLiteral(".jpg");
    if (b.startsWith("GIF8")) return QStringLiteral(".gif");
    if (b.startsWith("BM")) return QStringLiteral(".bmp");
    if (b.size() >= 12 && b.startsWith("RIFF") && b.mid(8, 4) == "WEBP") return QStringLiteral(".webp");
    if (b.startsWith(QByteArray("II*\0", 4)) || b.startsWith(QByteArray("MM\0*", 4))) return QStringLiteral(".tiff");
    return QStringLiteral(".png");
}

void EditorPaneInserts::afterImport(qint64 generation, const QString& path, const QString& reason) {
    pane().part<EditorPaneSaveChain>()->markMdExportPending();
    pane().part<EditorPaneSaveChain>()->scheduleWysMarkdownExportOnIdle();
    // The body takes the new block at once, not only when typing pauses.
    pane().afterFrame([this, generation, path, reason] {
        if (!pane().isMounted() || generation != pane().editorGeneration() || !pane().args().note ||
            !pane().args().note->isFile(path)) {
            return;
        }
        EditorPaneSaveChain& saveChain = *pane().part<EditorPaneSaveChain>();
        saveChain.markMdExportPending();
        saveChain.flushWysMarkdownExport(reason);
    });
}

QCoro::Task<std::optional<QString>> EditorPaneInserts::savePastedImageForWys(QByteArray bytes) {
    if (bytes.isEmpty() || !pane().args().onImportAttachment || !pane().args().note) co_return std::nullopt;
    std::weak_ptr<bool> alive = pane().aliveToken();
    const qint64 generation = pane().editorGeneration();
    const QString path = pane().args().note->file();
    const std::function<QCoro::Task<std::optional<QString>>(QString)> import = pane().args().onImportAttachment;
    const QString name = QStringLiteral("qv_clip_%1%2")
                             .arg(QDateTime::currentDateTimeUtc().toMSecsSinceEpoch() * 1000)
                             .arg(imageExtFromBytes(bytes));
    std::optional<QString> url;
    QString temp;
    try {
        // Never the shared temporary folder: the picture may be private.
        auto writing = SecureTempManager::instance().writeTrackedFile(name, std::move(bytes));
        temp = co_await std::move(writing);
        auto importing = import(temp);
        url = co_await std::move(importing);
    } catch (...) {
        qWarning().noquote() << "[EditorPane] pasted image not stored:" << failureMessage(std::current_exception());
    }
    SecureTempManager::instance().removeTrackedFile(temp);
    if (!url || url->trimmed().isEmpty()) co_return std::nullopt;
    if (!alive.expired()) afterImport(generation, path, QStringLiteral("pasteImage"));
    co_return QStringLiteral("![image](") + url->trimmed() + QLatin1Char(')');
}

QCoro::Task<std::optional<QString>> EditorPaneInserts::importForEditor(QString file, qint64 generation, QString path) {
    if (!pane().args().onImportAttachment) co_return std::nullopt;
    std::weak_ptr<bool> alive = pane().aliveToken();
    const std::function<QCoro::Task<std::optional<QString>>(QString)> import = pane().args().onImportAttachment;
    auto importing = import(std::move(file));
    std::optional<QString> url = co_await std::move(importing);
    if (url && !url->trimmed().isEmpty() && !alive.expired()) {
        afterImport(generation, path, QStringLiteral("importAttachment"));
    }
    co_return url;
}
