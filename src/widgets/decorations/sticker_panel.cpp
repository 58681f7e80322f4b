#include "widgets/decorations/sticker_panel.h"

#include "core/sticker/recent_usage_service.h"
#include "utils/bilingual.h"
#include "utils/color_utils.h"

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

}  // namespace tessik::detail_sticker_panel

namespace dsp = tessik::detail_sticker_panel;

StickerPanelState::StickerPanelState(StickerPanelInputs inputs, QObject* parent)
    : DialogController(DialogColors::inkTheme(DialogTheme::current(), QVcolorFromHex(inputs.paperColorHex),
                                              QVgetHighContrastInkColor(QVcolorFromHex(inputs.paperColorHex))),
                       parent),
      inputs_(std::move(inputs)) {
    paper_ = QVcolorFromHex(inputs_.paperColorHex);
    ink_ = QVgetHighContrastInkColor(paper_);
    texts_ = {{QStringLiteral("title"), dialogText("Decorations", "装饰")}, {QStringLiteral("close"), dialogText("Close", "关闭")}};
    rebuild();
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

QList<StickerSpec> StickerPanelState::resolveRecent(const QStringList& recentIds, bool chinese) {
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
    for (const QString& id : recentIds) {
        const auto it = index.constFind(id);
        // Library items join here once the library has its view; other unknown ids are skipped.
        if (it == index.constEnd() || !shownInGrid(*it, chinese)) continue;
        out << *it;
        if (out.size() >= kRecentTiles) break;
    }
    return out;
}

void StickerPanelState::rebuild() {
    const QStringList recentIds = recentService().getRecent();
    // Without a view for the user's library its tab is not offered.
    QList<StickerPack> scored =
        StickerPackRegistry::orderedByScore(StickerPackRegistry::instance().allPacks(), inputs_.favoritePackIds, recentIds);
    packs_.clear();
    for (const StickerPack& p : scored) {
        if (p.id != sticker_packs::kLibraryPackId && !p.items.isEmpty()) packs_ << p;
    }
    const bool hasRecent = !recentIds.isEmpty();
    tabs_.clear();
    if (hasRecent) tabs_ << dsp::tab(kRecentTab, "recent", dialogText("Recently used", "最近用过"), QStringLiteral("history"));
    for (const StickerPack& p : packs_) tabs_ << dsp::tab(p.id, "pack", p.name(), p.icon);
    // The chosen tab while it exists, else the recent one, else the first pack.
    selected_.clear();
    for (const QVariant& t : tabs_) {
        if (!chosenTab_.isEmpty() && t.toMap().value(QStringLiteral("id")).toString() == chosenTab_) selected_ = chosenTab_;
    }
    if (selected_.isEmpty() && !tabs_.isEmpty()) selected_ = tabs_.first().toMap().value(QStringLiteral("id")).toString();
    // The recent tab keeps what it worked out while it stays shown.
    if (selected_ == kRecentTab) {
        if (recent_.isEmpty()) recent_ = resolveRecent(recentIds, interfaceIsChinese());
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
                                                                QString paperColorHex) {
    auto* state = new StickerPanelState(StickerPanelInputs{std::move(favoritePackIds), std::move(paperColorHex), nullptr});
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
