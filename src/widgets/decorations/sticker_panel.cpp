#include "widgets/decorations/sticker_panel.h"

#include "core/ai/ai_service.h"
#include "core/sticker/image_normalisation.h"
#include "core/sticker/recent_usage_service.h"
#include "platform/clipboard.h"
#include "platform/file_open_dialog.h"
#include "utils/bilingual.h"
#include "utils/color_utils.h"
#include "utils/errors.h"
#include "widgets/decorations/ai_sticker_dialog.h"
#include "widgets/dialogs/confirm_dialog.h"

#include <QtCore/QDateTime>
#include <QtCore/QDebug>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>

#include <algorithm>

namespace tessik::detail_sticker_panel {

QVariantMap tab(const QString& id, const char* kind, const QString& label, const QString& icon) {
    return {{QStringLiteral("id"), id}, {QStringLiteral("kind"), QString::fromLatin1(kind)}, {QStringLiteral("label"), label},
            {QStringLiteral("icon"), icon}};
}

QVariantMap tile(const StickerSpec& s) {
    const bool sticky = s.resourceId.startsWith(QLatin1String("sticky-note-"));
    return {{QStringLiteral("resourceId"), s.resourceId},
            {QStringLiteral("sticky"), sticky},
            {QStringLiteral("color"), sticky ? sticker_packs::stickyNoteColor(s.resourceId) : QString()}};
}

StickerPack libraryPack(const QList<MaterialLibraryItem>& items) {
    QList<StickerSpec> specs;
    for (const MaterialLibraryItem& i : items) specs << MaterialLibraryService::specFromMaterialItem(i);
    return sticker_packs::buildMaterialLibraryPack(std::move(specs)).first();
}

const QString kUnreadable = QStringLiteral("unreadable");
const QString kHeic = QStringLiteral("heic");
const QString kNoImage = QStringLiteral("no_image");

}  // namespace tessik::detail_sticker_panel

namespace dsp = tessik::detail_sticker_panel;

StickerPanelState::StickerPanelState(StickerPanelInputs inputs, QObject* parent)
    : DialogController(DialogColors::inkTheme(DialogTheme::current(), QVcolorFromHex(inputs.paperColorHex),
                                              QVgetHighContrastInkColor(QVcolorFromHex(inputs.paperColorHex))),
                       parent),
      inputs_(std::move(inputs)) {
    paper_ = QVcolorFromHex(inputs_.paperColorHex);
    ink_ = QVgetHighContrastInkColor(paper_);
    texts_ = {{QStringLiteral("title"), dialogText("Decorations", "装饰")},
              {QStringLiteral("close"), dialogText("Close", "关闭")},
              {QStringLiteral("libraryChip"), dialogText("Local device · shared across vaults", "本机数据 · 跨库共享")},
              {QStringLiteral("libraryEmpty"), dialogText("Add images to build your Material Library", "上传图片开始你的素材库")},
              {QStringLiteral("add"), dialogText("Add image", "上传图片")},
              {QStringLiteral("uploading"), dialogText("Uploading...", "上传中...")},
              {QStringLiteral("paste"), dialogText("Paste", "粘贴")},
              {QStringLiteral("aiGenerate"), dialogText("AI Generate", "AI 生成")},
              {QStringLiteral("aiPick"), dialogText("AI Pick", "AI 选装饰")},
              {QStringLiteral("aiPickTip"), dialogText("Picks from your library — not generated", "从装饰库里挑，不生成新图")},
              {QStringLiteral("suggesting"), dialogText("Suggesting...", "AI 推荐中...")},
              {QStringLiteral("suggestFailed"), dialogText("Suggestion failed", "推荐失败")},
              {QStringLiteral("retry"), dialogText("Retry", "重试")},
              {QStringLiteral("dismissSuggestions"), dialogText("Dismiss suggestions", "关闭推荐")},
              {QStringLiteral("libraryName"), sticker_packs::buildMaterialLibraryPack().first().name()}};
    rebuild();
    std::weak_ptr<bool> alive = alive_;
    // Items added or removed elsewhere (another panel, a restore) come in without a tap.
    connect(&library(), &MaterialLibraryService::revisionChanged, this, [this, alive] {
        if (!alive.expired()) QCoro::connect(refreshLibrary(), this, [] {});
    });
    QCoro::connect(refreshLibrary(), this, [] {});
}

StickerPanelState::~StickerPanelState() { *alive_ = false; }

MaterialLibraryService& StickerPanelState::library() const {
    return inputs_.library ? *inputs_.library : MaterialLibraryService::instance();
}

QStringList StickerPanelState::libraryItems() const {
    QStringList out;
    for (const MaterialLibraryItem& i : libraryItems_) out << i.resourceId;
    return out;
}

QString StickerPanelState::libraryNote() const { return library().disabledReason(); }

QString StickerPanelState::errorTextFor(const QString& token) {
    if (token == u"invalid_png") return dialogText("Not a valid image file", "不是有效的图片文件");
    if (token == u"too_large") return dialogText("Image must be smaller than 2 MB", "图片必须小于 2 MB");
    if (token == u"too_big_dim") return dialogText("Image dimensions must be 2048×2048 or smaller", "图片尺寸不能超过 2048×2048");
    if (token == u"full") return dialogText("Material Library full (max 100 items)", "素材库已满（最多 100 张）");
    if (token == u"not_initialized") return dialogText("Material Library is not ready yet — please try again shortly", "素材库尚未就绪 — 请稍后再试");
    if (token == tessik::detail_sticker_panel::kHeic) {
        return dialogText("HEIC isn't supported on desktop yet — convert it to JPG or PNG first (it works directly on iPhone/iPad)",
                          "桌面端暂不支持 HEIC 格式 — 请先转成 JPG 或 PNG 再添加（iPhone/iPad 上可直接添加）");
    }
    if (token == tessik::detail_sticker_panel::kUnreadable) {
        return dialogText("Could not read this image — try a different format (PNG, JPG, BMP, GIF, WebP, or TIFF)",
                          "无法读取这张图片 — 换一种格式试试（PNG、JPG、BMP、GIF、WebP 或 TIFF）");
    }
    if (token == tessik::detail_sticker_panel::kNoImage) return dialogText("Clipboard does not contain an image", "剪贴板中没有图片");
    if (token != u"write_failed") qDebug().noquote() << QStringLiteral("[MaterialLibrarySection] unknown error token: \"%1\"").arg(token);
    return dialogText("Could not save sticker", "贴纸保存失败");
}

void StickerPanelState::showError(const QString& text) {
    libraryError_ = text;
    std::weak_ptr<bool> alive = alive_;
    errorClear_ = inputs_.timers->startSingleShot(std::chrono::seconds(4), [this, alive] {
        if (alive.expired()) return;
        libraryError_.clear();
        Q_EMIT libraryChanged();
    });
    Q_EMIT libraryChanged();
}

QCoro::Task<void> StickerPanelState::refreshLibrary() {
    std::weak_ptr<bool> alive = alive_;
    const QList<MaterialLibraryItem> items = co_await library().listItems();
    if (alive.expired()) co_return;
    libraryItems_ = items;
    libraryLoaded_ = true;
    // The recent tab's library entries are worked out with the items known now.
    recent_.clear();
    rebuild();
    Q_EMIT libraryChanged();
}

QCoro::Task<void> StickerPanelState::addBytes(QByteArray bytes, QString displayName) {
    namespace d = tessik::detail_sticker_panel;
    std::weak_ptr<bool> alive = alive_;
    const std::optional<QByteArray> ready = sticker_images::normalizeImageToPng(bytes);
    if (!ready) {
        showError(errorTextFor(sticker_images::isLikelyHeic(bytes) ? d::kHeic : d::kUnreadable));
        co_return;
    }
    const AddPngResult added = co_await library().addPng(*ready, displayName);
    if (alive.expired()) co_return;
    if (added.error) {
        showError(errorTextFor(*added.error));
        co_return;
    }
    co_await refreshLibrary();
}

void StickerPanelState::addFromFile() {
    if (adding_ || !isOpen() || !FileOpenDialog::hasInstance()) return;
    QCoro::connect(runAdd(), this, [] {});
}

QCoro::Task<void> StickerPanelState::runAdd() {
    std::weak_ptr<bool> alive = alive_;
    auto picking = FileOpenDialog::instance().pickFile(imageFileKinds());
    const std::optional<QString> path = co_await std::move(picking);
    if (alive.expired() || !path || path->isEmpty()) co_return;
    adding_ = true;
    libraryError_.clear();
    Q_EMIT libraryChanged();
    try {
        QFile f(*path);
        if (!f.open(QIODevice::ReadOnly)) throw IoError(f.errorString());
        const QByteArray bytes = f.readAll();
        co_await addBytes(bytes, QFileInfo(*path).completeBaseName());
    } catch (...) {
        qDebug().noquote() << "[MaterialLibrarySection] add failed: " + failureMessage(std::current_exception());
        if (!alive.expired()) showError(errorTextFor(tessik::detail_sticker_panel::kUnreadable));
    }
    if (alive.expired()) co_return;
    adding_ = false;
    Q_EMIT libraryChanged();
}

void StickerPanelState::pasteFromClipboard() {
    if (adding_ || pasting_ || !isOpen()) return;
    QCoro::connect(runPaste(), this, [] {});
}

QCoro::Task<void> StickerPanelState::runPaste() {
    std::weak_ptr<bool> alive = alive_;
    pasting_ = true;
    libraryError_.clear();
    Q_EMIT libraryChanged();
    try {
        const Clipboard& clipboard = Clipboard::instance();
        const QStringList formats = clipboard.formats();
        QByteArray bytes;
        if (formats.contains(QStringLiteral("image/png"))) bytes = clipboard.data(QStringLiteral("image/png"));
        else if (formats.contains(QStringLiteral("image/jpeg"))) bytes = clipboard.data(QStringLiteral("image/jpeg"));
        if (bytes.isEmpty()) {
            showError(errorTextFor(tessik::detail_sticker_panel::kNoImage));
        } else {
            co_await addBytes(bytes, QStringLiteral("Pasted %1").arg(QDateTime::currentSecsSinceEpoch()));
        }
    } catch (...) {
        qDebug().noquote() << "[MaterialLibrarySection] paste failed: " + failureMessage(std::current_exception());
        if (!alive.expired()) showError(errorTextFor(tessik::detail_sticker_panel::kNoImage));
    }
    if (alive.expired()) co_return;
    pasting_ = false;
    Q_EMIT libraryChanged();
}

void StickerPanelState::removeLibraryItem(const QString& resourceId, QQuickItem* context) {
    if (!isOpen()) return;
    QCoro::connect(runRemove(resourceId, context), this, [] {});
}

QCoro::Task<void> StickerPanelState::runRemove(QString resourceId, QQuickItem* context) {
    std::weak_ptr<bool> alive = alive_;
    ConfirmDialogOptions question;
    question.title = dialogText("Remove this sticker?", "删除这张贴纸？");
    question.text = dialogText("Instances already in notes will not be auto-removed", "已插入笔记的实例不会自动消失");
    question.choices = {{QStringLiteral("cancel"), dialogText("Cancel", "取消")},
                        {QStringLiteral("remove"), dialogText("Remove", "移除"), QStringLiteral("danger")}};
    question.maxWidth = 360;
    question.surface = paper_;
    question.ink = ink_;
    auto asking = showConfirmDialog(context, question);
    const QString answer = co_await std::move(asking);
    if (alive.expired() || answer != u"remove") co_return;
    co_await library().removeItem(resourceId);
    if (alive.expired()) co_return;
    co_await refreshLibrary();
}

RecentUsageService& StickerPanelState::recentService() const {
    return inputs_.recent ? *inputs_.recent : RecentUsageService::instance();
}

QColor StickerPanelState::mutedColor() const {
    QColor c = ink_;
    c.setAlphaF(0.6);
    return c;
}

double StickerPanelState::panelMaxHeightFor(double windowHeight) { return std::min(0.8 * windowHeight, 720.0); }

bool StickerPanelState::shownInGrid(const StickerSpec& spec, bool chinese) {
    return chinese || !spec.resourceId.startsWith(QLatin1String("stamp-cn-"));
}

QList<StickerSpec> StickerPanelState::resolveRecent(const QStringList& recentIds, bool chinese,
                                                     const QList<MaterialLibraryItem>& library) {
    QList<StickerSpec> out;
    if (recentIds.isEmpty()) return out;
    QHash<QString, StickerSpec> index;
    for (const StickerPack& p : StickerPackRegistry::instance().allPacks()) {
        for (const StickerSpec& s : p.items) {
            if (!index.contains(s.resourceId)) index.insert(s.resourceId, s);
        }
    }
    for (const StickerSpec& s : sticker_packs::placeholderSpecs()) {
        if (!index.contains(s.resourceId)) index.insert(s.resourceId, s);
    }
    QHash<QString, StickerSpec> mine;
    for (const MaterialLibraryItem& i : library) mine.insert(i.resourceId, MaterialLibraryService::specFromMaterialItem(i));
    for (const QString& id : recentIds) {
        if (const auto it = index.constFind(id); it != index.constEnd()) {
            if (!shownInGrid(*it, chinese)) continue;
            out << *it;
        } else if (const auto m = mine.constFind(id); m != mine.constEnd()) {
            out << *m;
        } else {
            // A removed library item or an id no pack knows.
            continue;
        }
        if (out.size() >= kRecentTiles) break;
    }
    return out;
}

void StickerPanelState::rebuild() {
    const QStringList recentIds = recentService().getRecent();
    const QList<StickerPack> scored = StickerPackRegistry::orderedByScore(
        StickerPackRegistry::withLibrary(dsp::libraryPack(libraryItems_)), inputs_.favoritePackIds, recentIds);
    packs_.clear();
    std::optional<StickerPack> libraryTab;
    for (const StickerPack& p : scored) {
        if (p.id == sticker_packs::kLibraryPackId) libraryTab = p;
        else if (!p.items.isEmpty()) packs_ << p;
    }
    const bool hasRecent = !recentIds.isEmpty();
    tabs_.clear();
    if (hasRecent) tabs_ << dsp::tab(kRecentTab, "recent", dialogText("Recently used", "最近用过"), QStringLiteral("history"));
    // Offered even while the library is empty, or off (it then says why).
    if (libraryTab) tabs_ << dsp::tab(kLibraryTab, "library", dialogText("My Library", "我的素材"), libraryTab->icon);
    for (const StickerPack& p : packs_) tabs_ << dsp::tab(p.id, "pack", p.name(), p.icon);
    // The chosen tab while it exists, else the recent one, else the first pack.
    selected_.clear();
    for (const QVariant& t : tabs_) {
        if (!chosenTab_.isEmpty() && t.toMap().value(QStringLiteral("id")).toString() == chosenTab_) selected_ = chosenTab_;
    }
    // Else the recent tab, else the first pack: the library opens only when chosen.
    if (selected_.isEmpty() && hasRecent) selected_ = kRecentTab;
    if (selected_.isEmpty() && !packs_.isEmpty()) selected_ = packs_.first().id;
    if (selected_.isEmpty() && !tabs_.isEmpty()) selected_ = tabs_.first().toMap().value(QStringLiteral("id")).toString();
    // The recent tab keeps what it worked out while it stays shown.
    if (selected_ == kRecentTab) {
        if (recent_.isEmpty()) recent_ = resolveRecent(recentIds, interfaceIsChinese(), libraryItems_);
    } else {
        recent_.clear();
    }
    fillTiles();
    Q_EMIT changed();
}

void StickerPanelState::fillTiles() {
    tiles_.clear();
    if (selected_ == kRecentTab) {
        for (const StickerSpec& s : recent_) tiles_ << dsp::tile(s);
        return;
    }
    const bool chinese = interfaceIsChinese();
    for (const StickerPack& p : packs_) {
        if (p.id != selected_) continue;
        for (const StickerSpec& s : p.items) {
            if (shownInGrid(s, chinese)) tiles_ << dsp::tile(s);
        }
    }
}

void StickerPanelState::selectTab(const QString& id) {
    if (!isOpen() || id == selected_) return;
    chosenTab_ = id;
    rebuild();
}

std::optional<StickerSpec> StickerPanelState::shownEntry(const QString& resourceId) const {
    if (selected_ == kLibraryTab) {
        for (const MaterialLibraryItem& i : libraryItems_) {
            if (i.resourceId == resourceId) return MaterialLibraryService::specFromMaterialItem(i);
        }
        return std::nullopt;
    }
    if (selected_ == kRecentTab) {
        for (const StickerSpec& s : recent_) {
            if (s.resourceId == resourceId) return s;
        }
        return std::nullopt;
    }
    const bool chinese = interfaceIsChinese();
    for (const StickerPack& p : packs_) {
        if (p.id != selected_) continue;
        for (const StickerSpec& s : p.items) {
            if (s.resourceId == resourceId && shownInGrid(s, chinese)) return s;
        }
    }
    return std::nullopt;
}

void StickerPanelState::pick(const QString& resourceId) {
    if (!isOpen()) return;
    const std::optional<StickerSpec> entry = shownEntry(resourceId);
    if (!entry) return;
    // The list's write does not hold the choice back: a failed one is only logged.
    recentService().recordUsage(entry->resourceId);
    result_ = entry;
    finish();
}

bool StickerPanelState::aiGenerateShown() const {
    return AiService::instance().provider() != nullptr;
}

void StickerPanelState::openAiGenerate(QQuickItem* context) {
    if (!aiGenerateShown() || aiOpen_ || aiCooldown_) return;
    QCoro::connect(runAiGenerate(context), this, [] {});
}

QCoro::Task<void> StickerPanelState::runAiGenerate(QQuickItem* context) {
    aiOpen_ = true;
    Q_EMIT libraryChanged();
    std::weak_ptr<bool> alive = alive_;
    try {
        // The result is not needed: the stickers are in the library, whose
        // revision brings them into the grid.
        auto showing = showAiStickerDialog(context, inputs_.paperColorHex);
        co_await std::move(showing);
    } catch (...) {
        qWarning().noquote() << "[MaterialLibrarySection] ai generate failed: " + failureMessage(std::current_exception());
    }
    if (alive.expired()) co_return;
    aiOpen_ = false;
    aiCooldown_ = inputs_.timers->startSingleShot(std::chrono::milliseconds(2000), [this, alive] {
        if (alive.expired()) return;
        auto done = std::move(aiCooldown_);
    });
    Q_EMIT libraryChanged();
}

bool StickerPanelState::suggestionsShown() const {
    return inputs_.note.has_value() && AiService::instance().provider() != nullptr;
}

QVariantList StickerPanelState::suggestions() const {
    QVariantList out;
    for (const DecorationSuggestion& s : suggested_) {
        // Tape, seal stamps and pictures have no tile here.
        if (!s.entry.icon) continue;
        const bool sticky = s.resourceId.startsWith(QLatin1String("sticky-note-"));
        out << QVariantMap{{QStringLiteral("resourceId"), s.resourceId},
                           {QStringLiteral("reason"), s.reason},
                           {QStringLiteral("sticky"), sticky},
                           {QStringLiteral("color"), sticky ? sticker_packs::stickyNoteColor(s.resourceId) : QString()}};
    }
    return out;
}

void StickerPanelState::runSuggest() {
    if (!suggestionsShown() || suggestStatus_ == QLatin1String("loading")) return;
    QCoro::connect(suggestNow(), this, [] {});
}

QCoro::Task<void> StickerPanelState::suggestNow() {
    suggestStatus_ = QStringLiteral("loading");
    suggested_.clear();
    Q_EMIT suggestionsChanged();
    std::weak_ptr<bool> alive = alive_;
    const StickerPanelNote note = inputs_.note.value_or(StickerPanelNote{});
    QList<DecorationSuggestion> got;
    bool failed = false;
    try {
        // The user opened this note and asked: its text may go to the model.
        auto asking = DecorationSuggester::instance().suggest(interfaceIsChinese() ? QStringLiteral("zh") : QStringLiteral("en"), 4,
                                                              note.content, note.kind, note.title, NoteTextSharing::allowed);
        got = co_await std::move(asking);
    } catch (...) {
        failed = true;
    }
    if (alive.expired() || !isOpen()) co_return;
    suggested_ = failed ? QList<DecorationSuggestion>() : got;
    suggestStatus_ = suggested_.isEmpty() ? QStringLiteral("error") : QStringLiteral("results");
    Q_EMIT suggestionsChanged();
}

void StickerPanelState::dismissSuggestions() {
    if (suggestStatus_ == QLatin1String("loading")) return;
    suggestStatus_ = QStringLiteral("idle");
    suggested_.clear();
    Q_EMIT suggestionsChanged();
}

void StickerPanelState::pickSuggestion(const QString& resourceId) {
    if (!isOpen()) return;
    for (const DecorationSuggestion& s : suggested_) {
        if (s.resourceId != resourceId) continue;
        result_ = s.entry;
        finish();
        return;
    }
}

void StickerPanelState::close() {
    if (!isOpen()) return;
    result_.reset();
    finish();
}

void StickerPanelState::dragBy(double dx, double dy) {
    if (!wide()) return;
    offsetX_ += dx;
    offsetY_ += dy;
    Q_EMIT moved();
}

QCoro::Task<std::optional<StickerSpec>> showStickerPickerDialog(QQuickItem* context, QStringList favoritePackIds,
                                                                QString paperColorHex, std::optional<StickerPanelNote> note) {
    StickerPanelInputs inputs{std::move(favoritePackIds), std::move(paperColorHex), nullptr};
    inputs.note = std::move(note);
    auto* state = new StickerPanelState(std::move(inputs));
    DialogPresentation how;
    how.barrier = QColor(0, 0, 0, int(std::lround(0.18 * 255)));
    how.dismissOnOutsideTap = true;
    auto showing = runDialog<std::optional<StickerSpec>>(context, state, QStringLiteral("widgets/decorations/StickerPanel.qml"), how,
                                                         std::nullopt);
    co_return co_await std::move(showing);
}

QCoro::Task<std::optional<Decoration>> pickDecorationFromStickerPanel(QQuickItem* context, QString paperColorHex) {
    auto showing = showStickerPickerDialog(context, QStringList(), std::move(paperColorHex));
    const std::optional<StickerSpec> spec = co_await std::move(showing);
    if (!spec) co_return std::nullopt;
    co_return buildDecorationFromSpec(*spec);
}
