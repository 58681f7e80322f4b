#include "app/home_page/import/home_page_import.h"

#include "app/home_page/home_page_context.h"
#include "core/library/library_entries.h"
#include "core/vault/demo_vault_installer.h"
#include "import/import_reasons.h"
#include "import/notes_package_reader.h"
#include "services/signal_service/signal_service.h"
#include "import/plain_text_import.h"
#include "models/note_model.h"
#include "platform/file_open_dialog.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/file_service/file_service.h"
#include "utils/bilingual.h"
#include "utils/errors.h"
#include "widgets/dialogs/confirm_dialog.h"
#include "widgets/dialogs/import_progress_dialog.h"

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

namespace tessik::detail_home_page_import {

QString unlockReason() {
    return bilingual(QStringLiteral("Enter vault password to import document"), QStringLiteral("请输入库密码以导入文档"));
}
QString openVaultFirst() { return bilingual(QStringLiteral("Please open a vault first"), QStringLiteral("请先打开一个笔记库")); }
QString notUnlocked() { return bilingual(QStringLiteral("Not unlocked, import cancelled"), QStringLiteral("未解锁，已取消导入")); }
QString dialogFailed() {
    return bilingual(QStringLiteral("Dialog launch failed: Filename contains illegal characters or system restriction"),
                     QStringLiteral("对话框启动失败：文件名包含非法字符或系统限制"));
}

FileKinds importKinds() {
    QStringList extensions;
    for (const QString& ext : plain_text_import::acceptedExtensions()) extensions << ext.mid(1);
    return FileKinds{bilingual(QStringLiteral("Importable Files"), QStringLiteral("可导入的文件")), extensions};
}

// The deepest visible item under `point` (scene coordinates) that names a
// drop tag, searched from the top of the stacking order down.
std::optional<QString> dropTagUnder(QQuickItem* item, QPointF point) {
    if (!item || !item->isVisible() || item->opacity() <= 0) return std::nullopt;
    const QPointF local = item->mapFromScene(point);
    const bool inside = item->contains(local);
    if (!inside && item->clip()) return std::nullopt;
    QList<QQuickItem*> children = item->childItems();
    std::stable_sort(children.begin(), children.end(), [](QQuickItem* a, QQuickItem* b) { return a->z() < b->z(); });
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        if (std::optional<QString> found = dropTagUnder(*it, point)) return found;
    }
    if (!inside) return std::nullopt;
    const QVariant tag = item->property("importDropTag");
    if (tag.isValid() && !tag.toString().isEmpty()) return tag.toString();
    return std::nullopt;
}

}  // namespace tessik::detail_home_page_import

namespace dhpi = tessik::detail_home_page_import;

HomePageImport::HomePageImport(HomePageContext& context, std::unique_ptr<HomePageImportPeers> peers)
    : HomePagePart(context, QStringLiteral("import")), peers_(std::move(peers)) {}

HomePageImport::~HomePageImport() = default;

void HomePageImport::disposeStep(HomeDisposeStep step) {
    if (step == HomeDisposeStep::subscriptions) alive_ = std::make_shared<bool>(false);
}

std::shared_ptr<EncryptedRepo> HomePageImport::repo() const {
    FileService& files = FileService::instance();
    return files.hasRepo() ? files.repo() : nullptr;
}

bool HomePageImport::hasVault() const { return context().vaultFolder().has_value() && repo() != nullptr; }

QCoro::Task<bool> HomePageImport::unlock() {
    std::shared_ptr<EncryptedRepo> r = repo();
    if (!r) co_return false;
    try {
        auto unlocking = r->ensureUnlocked(dhpi::unlockReason());
        co_await std::move(unlocking);
    } catch (...) {
        co_return false;
    }
    co_return true;
}

QCoro::Task<void> HomePageImport::notice(QString text) {
    if (views_.notice) {
        auto showing = views_.notice(std::move(text));
        co_await std::move(showing);
        co_return;
    }
    QQuickItem* host = peers_->dialogHost();
    if (!host) co_return;
    ConfirmDialogOptions o;
    o.title = bilingual(QStringLiteral("Hint"), QStringLiteral("提示"));
    o.text = std::move(text);
    o.choices = {ConfirmChoice{QStringLiteral("ok"), bilingual(QStringLiteral("OK"), QStringLiteral("确定")),
                               QStringLiteral("filled")}};
    o.cancelId = QStringLiteral("ok");
    o.dismissOnOutsideTap = false;
    auto showing = showConfirmDialog(host, std::move(o));
    co_await std::move(showing);
}

void HomePageImport::startFlow(QStringList tags) {
    auto flow = importDocumentsFlow(std::move(tags));
    Q_UNUSED(flow)
}

QCoro::Task<void> HomePageImport::importDocumentsFlow(QStringList inheritTags) {
    std::weak_ptr<bool> alive = alive_;
    if (!hasVault()) {
        // Not awaited: the command ends while the notice shows.
        auto showing = notice(dhpi::openVaultFirst());
        Q_UNUSED(showing)
        co_return;
    }
    auto unlocking = unlock();
    if (!co_await std::move(unlocking)) {
        if (alive.expired()) co_return;
        auto showing = notice(dhpi::notUnlocked());
        co_await std::move(showing);
        co_return;
    }
    if (alive.expired()) co_return;
    QStringList files;
    bool dialogFailed = false;
    try {
        auto picking = FileOpenDialog::instance().pickFilesOfKinds(dhpi::importKinds());
        files = co_await std::move(picking);
    } catch (...) {
        dialogFailed = true;
    }
    if (dialogFailed) {
        if (alive.expired()) co_return;
        auto showing = notice(dhpi::dialogFailed());
        co_await std::move(showing);
        co_return;
    }
    if (alive.expired() || files.isEmpty()) co_return;
    auto running = runImport(std::move(files), std::move(inheritTags), false);
    co_await std::move(running);
}

QCoro::Task<void> HomePageImport::runImport(QStringList files, QStringList inheritTags, bool openFirst) {
    if (files.isEmpty()) co_return;
    std::weak_ptr<bool> alive = alive_;
    QPointer<ImportProgressDialog> dialog;
    if (context().isMounted()) {
        QQuickItem* host = peers_->dialogHost();
        if (views_.progress) {
            dialog = views_.progress(host);
        } else if (host) {
            dialog = ImportProgressDialog::present(host);
        }
    }
    ImportBatchOptions options;
    options.inheritTags = std::move(inheritTags);
    options.readers = readers_;
    options.clock = context().services().clock;
    options.progress = [dialog](const ImportProgress& event) {
        if (dialog) dialog->setProgress(event);
    };
    // The final event comes after the reload and the rescan, so the notes
    // are listed by the time the result shows.
    auto sendFinal = std::move(options.progress);
    options.progress = [sendFinal](const ImportProgress& event) {
        if (!event.done) sendFinal(event);
    };
    auto running = runImportBatch(repo(), std::move(files), options);
    const ImportBatchResult result = co_await std::move(running);
    if (!alive.expired()) {
        auto scanning = peers_->scanLibrary();
        co_await std::move(scanning);
    }
    const int total = int(result.imported.size() + result.failures.size());
    sendFinal(ImportProgress{total, total, {}, true, result.imported, result.failures});
    auto closing = ImportProgressDialog::closed(dialog);
    co_await std::move(closing);
    if (!openFirst || !result.firstNoteId || alive.expired() || !context().isMounted()) co_return;
    const QList<std::shared_ptr<NoteEntry>>& listed = context().listedNotes();
    if (listed.isEmpty()) co_return;
    std::shared_ptr<NoteEntry> target = listed.first();
    for (const auto& n : listed) {
        if (n && library::noteIdOf(*n) == *result.firstNoteId) {
            target = n;
            break;
        }
    }
    auto opening = peers_->openNoteInTab(std::move(target));
    co_await std::move(opening);
}

QCoro::Task<int> HomePageImport::importNotesFromPath(QString path) {
    std::weak_ptr<bool> alive = alive_;
    if (!hasVault()) throw AppError(QStringLiteral("Please open a vault first"), QStringLiteral("请先打开一个笔记库"));
    std::shared_ptr<EncryptedRepo> r = repo();
    auto unlocking = r->ensureUnlocked(dhpi::unlockReason());
    co_await std::move(unlocking);
    if (!QFileInfo(path).isFile()) throw AppError(QStringLiteral("Could not read this file"), QStringLiteral("无法读取此文件"));
    auto parsing = parseImportFile(path, readers_);
    const ImportParseOutcome outcome = co_await std::move(parsing);
    if (!outcome.ok()) throw AppError(*outcome.failure, *outcome.failure);
    auto creating = import_batch::createImportedNote(r, outcome.title, *outcome.content, {}, context().services().clock);
    const std::optional<QString> id = co_await std::move(creating);
    if (!id) throw AppError(QStringLiteral("Could not read this file"), QStringLiteral("无法读取此文件"));
    auto storing = import_batch::writeImportedAttachments(r, *id, outcome.images);
    co_await std::move(storing);
    auto loading = r->loadIndex();
    co_await std::move(loading);
    if (!alive.expired()) {
        auto scanning = peers_->scanLibrary();
        co_await std::move(scanning);
    }
    co_return 1;
}

// ---- Packages ---------------------------------------------------------------

QCoro::Task<void> HomePageImport::importNotesPackage() {
    std::weak_ptr<bool> alive = alive_;
    if (!hasVault()) {
        SignalService::instance().post(SignalType::warning,
                                       bilingual(QStringLiteral("No vault opened"), QStringLiteral("尚未打开任何笔记库")));
        co_return;
    }
    std::optional<QString> path;
    bool dialogFailed = false;
    try {
        auto picking = FileOpenDialog::instance().pickFile(
            {bilingual(QStringLiteral("Notes Package"), QStringLiteral("笔记包")),
             {QStringLiteral("qvn"), QStringLiteral("zip"), QStringLiteral("nbk")}});
        path = co_await std::move(picking);
    } catch (...) {
        dialogFailed = true;
    }
    if (alive.expired()) co_return;
    if (dialogFailed) {
        context().showSnack(dhpi::dialogFailed());
        co_return;
    }
    if (!path || path->isEmpty()) co_return;
    auto importing = ::importNotesPackage(repo(), *path);
    const NotesPackageResult result = co_await std::move(importing);
    if (alive.expired()) co_return;
    for (const QString& n : result.notices) context().showSnack(n);
    if (result.imported > 0) {
        auto scanning = peers_->scanLibrary();
        co_await std::move(scanning);
        if (alive.expired()) co_return;
    }
    context().showSnack(result.failure.isEmpty() ? notes_package_reader::completionText(result) : result.failure);
}

// ---- The example library ---------------------------------------------------------

void HomePageImport::openExampleLibrary() {
    auto opening = openExampleLibrary(peers_->vaultsRoot());
    Q_UNUSED(opening)
}

QCoro::Task<void> HomePageImport::openExampleLibrary(QString vaultsRoot) {
    std::weak_ptr<bool> alive = alive_;
    DemoVaultInstaller& installer = installer_ ? *installer_ : DemoVaultInstaller::instance();
    const QString name = DemoVaultInstaller::defaultFolderName();
    const QString folder = QDir(vaultsRoot).filePath(name);
    bool overwrite = false;
    auto checking = DemoVaultInstaller::isInstalledDemo(folder);
    if (co_await std::move(checking)) {
        if (alive.expired()) co_return;
        std::optional<bool> answer;
        if (views_.askExampleOverwrite) {
            auto asking = views_.askExampleOverwrite();
            answer = co_await std::move(asking);
        } else if (QQuickItem* host = peers_->dialogHost()) {
            ConfirmDialogOptions o;
            o.title = bilingual(QStringLiteral("Example Library Already Exists"), QStringLiteral("示例库已存在"));
            o.text = bilingual(QStringLiteral("Reset it to a fresh copy? This discards any changes you've made in the example library."),
                               QStringLiteral("要覆盖重置成全新的一份吗？这会丢弃你在示例库里做的改动。"));
            o.iconName = QStringLiteral("menu_book");
            o.maxWidth = 420;
            o.choices = {ConfirmChoice{QStringLiteral("open"), bilingual(QStringLiteral("Open Existing"), QStringLiteral("打开现有")),
                                       QStringLiteral("text")},
                         ConfirmChoice{QStringLiteral("reset"), bilingual(QStringLiteral("Reset to Fresh"), QStringLiteral("覆盖重置")),
                                       QStringLiteral("danger")}};
            o.cancelId = QStringLiteral("dismissed");
            auto asking = showConfirmDialog(host, std::move(o));
            const QString id = co_await std::move(asking);
            if (id == QLatin1String("open")) answer = false;
            if (id == QLatin1String("reset")) answer = true;
        }
        if (!answer) co_return;
        overwrite = *answer;
    }
    if (alive.expired()) co_return;
    std::optional<QString> installed;
    QString error;
    try {
        auto installing = installer.install(name, overwrite, vaultsRoot);
        installed = co_await std::move(installing);
    } catch (const std::exception& e) {
        error = failureMessage(e);
    }
    if (alive.expired() || !context().isMounted()) co_return;
    if (!installed) {
        // The build's own message, in Chinese only.
        const QString message = error.isEmpty()
                                    ? QStringLiteral("本构建未打包示例库。请整包重新构建 app（热重载不会打包新 assets）。")
                                    : error;
        if (views_.demoError) {
            auto showing = views_.demoError(message);
            co_await std::move(showing);
        } else if (QQuickItem* host = peers_->dialogHost()) {
            ConfirmDialogOptions o;
            o.title = bilingual(QStringLiteral("Open Example Library"), QStringLiteral("打开示例库"));
            o.text = message;
            o.iconName = QStringLiteral("error_outline");
            o.maxWidth = 420;
            o.choices = {ConfirmChoice{QStringLiteral("ok"), bilingual(QStringLiteral("OK"), QStringLiteral("确定")),
                                       QStringLiteral("filled")}};
            o.cancelId = QStringLiteral("ok");
            auto showing = showConfirmDialog(host, std::move(o));
            co_await std::move(showing);
        }
        co_return;
    }
    auto opening = peers_->openVaultAt(*installed);
    co_await std::move(opening);
    if (!alive.expired() && context().isMounted()) context().requestRebuild();
}

// ---- Drag and drop --------------------------------------------------------------

QString HomePageImport::overlayTitle() {
    return bilingual(QStringLiteral("Drop files to import"), QStringLiteral("松开以导入文件"));
}

QString HomePageImport::overlayFormats() {
    return bilingual(QStringLiteral("Supports: TXT, MD, HTML, DOCX, PDF, PPTX (.doc/.ppt need conversion)"),
                     QStringLiteral("支持格式：TXT、MD、HTML、DOCX、PDF、PPTX（.doc/.ppt 需先转换）"));
}

void HomePageImport::setDropTarget(std::optional<QString> tag) {
    if (tag == dropTargetTag_) return;
    dropTargetTag_ = std::move(tag);
    Q_EMIT dropStateChanged();
}

void HomePageImport::dragEntered() {
    if (dragging_) return;
    dragging_ = true;
    Q_EMIT dropStateChanged();
}

void HomePageImport::dragMoved(QPointF position) {
    if (!dragging_) {
        dragging_ = true;
        Q_EMIT dropStateChanged();
    }
    setDropTarget(tagAtWindowPosition(position));
}

void HomePageImport::dragLeft() {
    const bool changed = dragging_ || dropTargetTag_;
    dragging_ = false;
    dropTargetTag_.reset();
    if (changed) Q_EMIT dropStateChanged();
}

void HomePageImport::dropped(QPointF position, const QList<QUrl>& urls) {
    const std::optional<QString> tag = tagAtWindowPosition(position);
    dragLeft();
    if (!hasVault()) {
        context().showSnack(dhpi::openVaultFirst());
        return;
    }
    QStringList files;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile()) continue;
        const QString path = url.toLocalFile();
        if (plain_text_import::isSupportedImportFile(path)) files << path;
    }
    if (files.isEmpty()) {
        context().showSnack(bilingual(QStringLiteral("No supported files found in dropped items"),
                                      QStringLiteral("拖放的文件中没有支持的格式")));
        return;
    }
    auto importing = importFilesFromDrop(std::move(files), tag ? QStringList{*tag} : QStringList{});
    Q_UNUSED(importing)
}

QCoro::Task<void> HomePageImport::importFilesFromDrop(QStringList files, QStringList inheritTags) {
    std::weak_ptr<bool> alive = alive_;
    if (!hasVault()) co_return;
    auto unlocking = unlock();
    if (!co_await std::move(unlocking)) {
        if (alive.expired()) co_return;
        auto showing = notice(dhpi::notUnlocked());
        co_await std::move(showing);
        co_return;
    }
    if (alive.expired()) co_return;
    auto running = runImport(std::move(files), std::move(inheritTags), true);
    co_await std::move(running);
}

std::optional<QString> HomePageImport::tagAtWindowPosition(QPointF position) const {
    QQuickItem* host = peers_->dialogHost();
    QQuickWindow* window = host ? host->window() : nullptr;
    if (!window) return std::nullopt;
    return dhpi::dropTagUnder(window->contentItem(), position);
}
