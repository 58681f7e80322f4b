// What the pane inserts for the editor's slash menu and Insert menu: blocks
// through the editor's own commands, and picked files imported into the note
// as images or attachments.
#include "widgets/editor_pane/editor_pane_state.h"

#include "core/secure_temp_manager/secure_temp_manager.h"
#include "models/note_model.h"
#include "platform/file_open_dialog.h"
#include "services/file_service/attachment_import.h"
#include "utils/bilingual.h"
#include "utils/color_utils.h"
#include "utils/errors.h"
#include "widgets/dialogs/table_size_dialog.h"
#include "widgets/rich_doc_editor/rich_doc_editor.h"
#include "widgets/rich_doc_editor/rich_doc_editor_params.h"
#include "widgets/rich_doc_editor/wys_controller.h"
#include "widgets/editor_pane/editor_pane_save_chain.h"

#include <QtCore/QDateTime>
#include <QtCore/QDebug>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

bool EditorPaneState::canInsertFiles() const { return FileOpenDialog::hasInstance() && bool(args_.onImportAttachment); }

void EditorPaneState::insertImage() { QCoro::connect(handleImage(true), this, [] {}); }
void EditorPaneState::insertAttachment() { QCoro::connect(handleImage(false), this, [] {}); }

void EditorPaneState::insertTable() { QCoro::connect(handleTable(), this, [] {}); }

QString EditorPaneState::markdownTable(int rows, int columns) {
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

QCoro::Task<void> EditorPaneState::handleTable() {
    const bool rich = isWysiwyg();
    if ((rich && !controller_) || !args_.note || args_.note->isMasked()) co_return;
    QQuickItem* context = rich ? static_cast<QQuickItem*>(item_.data()) : source_->field();
    if (!context && !args_.askTableSize) co_return;
    std::weak_ptr<bool> alive = alive_;
    const qint64 generation = editorGeneration_;
    const QString path = args_.note->file();
    const QString paperHex = args_.paperColorHex.isEmpty() ? args_.settings.editorPaperColorHex : args_.paperColorHex;
    QCoro::Task<std::optional<std::pair<int, int>>> asking =
        args_.askTableSize ? args_.askTableSize() : TableSizeDialog::show(context, QVcolorFromHex(paperHex));
    const std::optional<std::pair<int, int>> size = co_await std::move(asking);
    // A table asked for one note never lands in another.
    if (!size || alive.expired() || generation != editorGeneration_ || !args_.note || args_.note->file() != path ||
        isWysiwyg() != rich) {
        co_return;
    }
    // A size typed by mistake must not build a table no one can edit.
    const int rows = std::min(size->first, kMaxTableRows);
    const int columns = std::min(size->second, kMaxTableColumns);
    if (rich) {
        inRichMode([rows, columns](WysController& c) { c.insertTable(rows, columns); });
        co_return;
    }
    const QString table = markdownTable(std::max(rows, 0), std::max(columns, 0));
    source_->apply([table](const mdsource::MdTextValue& v) {
        mdsource::MdTextValue next = v;
        const int size = int(v.text.size());
        const int s = v.isValid() ? std::min(v.start(), size) : 0;
        const int e = v.isValid() ? std::min(v.end(), size) : 0;
        next.text = v.text.left(s) + table + v.text.mid(e);
        next.base = next.extent = s + int(table.size());
        next.composeStart = next.composeEnd = -1;
        return next;
    });
    source_->focusField();
}

EditorPaneState::FileKind EditorPaneState::fileKindOf(const QString& name) {
    const QString ext = QFileInfo(name).suffix().toLower();
    static const QStringList images{"png", "jpg", "jpeg", "gif", "webp", "bmp"};
    static const QStringList videos{"mp4", "webm", "mov", "mkv", "avi"};
    static const QStringList audio{"mp3", "wav", "m4a", "aac", "flac", "ogg"};
    if (images.contains(ext)) return FileKind::image;
    if (videos.contains(ext)) return FileKind::video;
    if (audio.contains(ext)) return FileKind::audio;
    return FileKind::file;
}

QString EditorPaneState::markdownForFile(const QString& name, const QString& url) {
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

QCoro::Task<void> EditorPaneState::handleImage(bool imagesOnly) {
    if (!canInsertFiles() || !args_.note || args_.note->isMasked()) co_return;
    const bool rich = isWysiwyg();
    if (rich && !controller_) co_return;
    std::weak_ptr<bool> alive = alive_;
    const qint64 generation = editorGeneration_;
    const QString path = args_.note->file();
    const std::function<QCoro::Task<std::optional<QString>>(QString)> import = args_.onImportAttachment;
    // Files picked for one note never land in another, nor in the other mode.
    auto current = [this, alive, generation, path, rich] {
        return !alive.expired() && mounted_ && generation == editorGeneration_ && args_.note &&
               args_.note->file() == path && isWysiwyg() == rich;
    };
    QStringList picked;
    try {
        auto picking = FileOpenDialog::instance().pickFiles(imagesOnly);
        picked = co_await std::move(picking);
    } catch (...) {
        const QString error = failureMessage(std::current_exception());
        if (current() && args_.showSnack) {
            args_.showSnack(bilingual(QStringLiteral("Cannot open file picker: "), QStringLiteral("无法打开文件选择器：")) +
                            error);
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
        inRichMode([&](WysController& c) { c.insertAsset(name, url->trimmed(), asImage, size); });
        inserted = true;
    }
    if (!current()) co_return;
    if (!rich) {
        if (!forms.isEmpty()) insertTextAtCursor(u'\n' + forms.join(u'\n') + u'\n');
        focusEditor();
        co_return;
    }
    if (inserted) afterImport(generation, path, QStringLiteral("pickAsset"));
    focusEditor();
}

QString EditorPaneState::imageExtFromBytes(const QByteArray& b) {
    if (b.size() < 4) return QStringLiteral(".png");
    if (b.startsWith("\x89PNG")) return QStringLiteral(".png");
    if (b.startsWith("\xFF\xD8\xFF")) return QStringLiteral(".jpg");
    if (b.startsWith("GIF8")) return QStringLiteral(".gif");
    if (b.startsWith("BM")) return QStringLiteral(".bmp");
    if (b.size() >= 12 && b.startsWith("RIFF") && b.mid(8, 4) == "WEBP") return QStringLiteral(".webp");
    if (b.startsWith(QByteArray("II*\0", 4)) || b.startsWith(QByteArray("MM\0*", 4))) return QStringLiteral(".tiff");
    return QStringLiteral(".png");
}

void EditorPaneState::afterImport(qint64 generation, const QString& path, const QString& reason) {
    part<EditorPaneSaveChain>()->markMdExportPending();
    part<EditorPaneSaveChain>()->scheduleWysMarkdownExportOnIdle();
    // The body takes the new block at once, not only when typing pauses.
    afterFrame([this, generation, path, reason] {
        if (!mounted_ || generation != editorGeneration_ || !args_.note || args_.note->file() != path) return;
        EditorPaneSaveChain& saveChain = *part<EditorPaneSaveChain>();
        saveChain.markMdExportPending();
        saveChain.flushWysMarkdownExport(reason);
    });
}

QCoro::Task<std::optional<QString>> EditorPaneState::savePastedImageForWys(QByteArray bytes) {
    if (bytes.isEmpty() || !args_.onImportAttachment || !args_.note) co_return std::nullopt;
    std::weak_ptr<bool> alive = alive_;
    const qint64 generation = editorGeneration_;
    const QString path = args_.note->file();
    const std::function<QCoro::Task<std::optional<QString>>(QString)> import = args_.onImportAttachment;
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

QCoro::Task<std::optional<QString>> EditorPaneState::importForEditor(QString file, qint64 generation, QString path) {
    if (!args_.onImportAttachment) co_return std::nullopt;
    std::weak_ptr<bool> alive = alive_;
    const std::function<QCoro::Task<std::optional<QString>>(QString)> import = args_.onImportAttachment;
    auto importing = import(std::move(file));
    std::optional<QString> url = co_await std::move(importing);
    if (url && !url->trimmed().isEmpty() && !alive.expired()) afterImport(generation, path, QStringLiteral("importAttachment"));
    co_return url;
}

InsertMenuActions EditorPaneState::buildInsertMenuActions() {
    std::weak_ptr<bool> alive = alive_;
    auto guarded = [this, alive](void (EditorPaneState::*command)()) {
        return [this, alive, command] {
            if (!alive.expired()) (this->*command)();
        };
    };
    auto forward = [this, alive](void (WysController::*command)()) {
        return [this, alive, command] {
            if (!alive.expired()) inRichMode([command](WysController& c) { (c.*command)(); });
        };
    };
    auto format = [this, alive](const char* name) {
        return [this, alive, name] {
            if (!alive.expired()) dispatchFormat(QString::fromLatin1(name));
        };
    };
    InsertMenuActions a;
    a.link = guarded(&EditorPaneState::insertLink);
    a.codeInline = format("code");
    a.fenceCode = format("fence");
    a.quote = format("quote");
    a.hr = [this, alive] {
        if (alive.expired()) return;
        if (isWysiwyg()) insertHorizontalRule();
        else source_->insertTextAtCaret(QStringLiteral("\n---\n"));
    };
    a.table = guarded(&EditorPaneState::insertTable);
    a.fold = [this, alive] {
        if (alive.expired()) return;
        if (isWysiwyg()) insertCollapsible();
        else source_->apply(mdsource::MdActions::toggleFold(interfaceIsChinese()));
    };
    a.math = guarded(&EditorPaneState::openMathFormulaPanel);
    if (canInsertFiles()) {
        a.image = guarded(&EditorPaneState::insertImage);
        a.attach = guarded(&EditorPaneState::insertAttachment);
    }
    // Diagrams, whiteboards, drawings and decorations have no view in the
    // editor yet: their blocks would show as bare text, so none is offered.
    return a;
}

void EditorPaneState::openMathFormulaPanel() { toolbar_->openMathFormulaPanel(); }
