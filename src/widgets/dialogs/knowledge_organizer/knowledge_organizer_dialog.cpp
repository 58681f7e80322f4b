#include "widgets/dialogs/knowledge_organizer/knowledge_organizer_dialog.h"

#include "core/knowledge/knowledge_applicator.h"
#include "core/tags/tag_service.h"
#include "models/note_model.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/file_service/file_service.h"
#include "utils/bilingual.h"
#include "utils/errors.h"

#include <QtCore/QDebug>
#include <QtCore/QSet>

#include <algorithm>
#include <cmath>

using knowledge::SuggestionStatus;

namespace tessik::detail_knowledge_organizer {

QString tr2(const QString& en, const QString& zh) { return bilingual(en, zh); }

const char* const kTipsEn[] = {
    "💡 After scanning, you can review each suggestion and accept or reject it",
    "💡 Higher tag granularity will suggest more classification levels",
    "💡 Title mode \"Weak only\" scans only titles that need improvement",
    "💡 Scanning is read-only — none of your notes will be modified",
    "💡 WikiLink suggestions help discover hidden connections between notes",
};
const char* const kTipsZh[] = {
    "💡 扫描完成后，你可以逐条审阅建议，选择接受或拒绝",
    "💡 标签粒度越细，AI 会建议越多的分类层级",
    "💡 标题模式「仅弱标题」只会扫描需要改进的标题",
    "💡 扫描是只读的，不会修改你的任何笔记",
    "💡 WikiLink 建议会帮你发现笔记之间隐藏的关联",
};

QString statusName(SuggestionStatus s) {
    switch (s) {
        case SuggestionStatus::accepted: return QStringLiteral("accepted");
        case SuggestionStatus::rejected: return QStringLiteral("rejected");
        case SuggestionStatus::modified: return QStringLiteral("modified");
        case SuggestionStatus::pending: break;
    }
    return QStringLiteral("pending");
}

template <class List>
void acceptAll(List& list) {
    for (auto& s : list) s.status = SuggestionStatus::accepted;
}

}  // namespace tessik::detail_knowledge_organizer

namespace dko = tessik::detail_knowledge_organizer;

KnowledgeOrganizerState::KnowledgeOrganizerState(Notes notes, FindNote findNote, std::function<void()> onApplied,
                                                 Services services, QObject* parent)
    : DialogController(DialogTheme::current(), parent),
      notes_(std::move(notes)),
      findNote_(std::move(findNote)),
      onApplied_(std::move(onApplied)),
      services_(std::move(services)) {
    if (!services_.timers) services_.timers = TimerSource::system();
    incompleteCount_ = KnowledgeSuggestionEngine::countIncompleteNotes(notes_);
}

KnowledgeOrganizerState::~KnowledgeOrganizerState() = default;

double KnowledgeOrganizerState::dialogHeightFor(double windowHeight) { return std::clamp(windowHeight * 0.8, 400.0, 680.0); }

bool KnowledgeOrganizerState::chinese() const { return interfaceIsChinese(); }

TagServiceV2& KnowledgeOrganizerState::tags() const { return services_.tags ? *services_.tags : TagServiceV2::instance(); }

// A copy that outlives the dialog: an apply goes on after it closes.
KnowledgeOrganizerState::RepoSource KnowledgeOrganizerState::repoSource() const {
    if (services_.repo) return services_.repo;
    return [] {
        FileService& files = FileService::instance();
        return files.hasRepo() ? files.repo() : nullptr;
    };
}

KnowledgeSuggestionEngine KnowledgeOrganizerState::makeEngine() const {
    if (services_.engine) return services_.engine();
    return KnowledgeSuggestionEngine();
}

QString KnowledgeOrganizerState::noteTitle(const QString& noteId) const {
    if (std::shared_ptr<NoteEntry> n = findNote_ ? findNote_(noteId) : nullptr) return n->title();
    return noteId.left(8);
}

double KnowledgeOrganizerState::progressFraction() const {
    return progressTotal_ >= 1 ? std::clamp(double(progressCurrent_) / progressTotal_, 0.0, 1.0) : -1;
}

int KnowledgeOrganizerState::countAllAccepted() const {
    if (!report_) return 0;
    int n = 0;
    auto count = [&n](const auto& list) {
        for (const auto& s : list) n += s.status == SuggestionStatus::accepted ? 1 : 0;
    };
    count(report_->tagSuggestions);
    count(report_->titleSuggestions);
    count(report_->wikiLinkSuggestions);
    count(report_->tagStyleSuggestions);
    if (report_->taxonomy) {
        for (const auto& node : report_->taxonomy->nodes) n += node.accepted ? 1 : 0;
    }
    return n;
}

int KnowledgeOrganizerState::totalProposals() const {
    if (!report_) return 0;
    return report_->totalSuggestions() + (report_->taxonomy ? int(report_->taxonomy->nodes.size()) : 0);
}

QVariantMap KnowledgeOrganizerState::texts() const {
    auto t = [](const char* en, const char* zh) { return dko::tr2(QString::fromUtf8(en), QString::fromUtf8(zh)); };
    QVariantMap m;
    const int n = int(notes_.size());
    m["title"] = t("Knowledge Organizer", "知识库整理");
    m["back"] = t("Back", "返回");
    m["startTip"] = hasScanned_ ? t("Refresh List", "刷新列表") : t("Start Scan", "开始扫描");
    m["modeLabel"] = fullRebuild_ ? t("Full Rebuild", "全库重建") : t("Smart Complete", "智能补全");
    m["modeIncremental"] = t("Smart Complete", "智能补全");
    m["modeFull"] = t("Full Rebuild", "全库重建");
    m["modeIncrementalInfo"] = t("Only analyze notes with incomplete metadata, prefer existing tags", "只分析元数据不完整的笔记，优先使用已有标签");
    m["modeFullInfo"] = t("Re-analyze all notes and propose a new tag taxonomy", "重新分析所有笔记并提议新的标签分类体系");
    const QString g = granularity_;
    m["granularityLabel"] = g == u"concise" ? t("Concise", "简洁") : g == u"detailed" ? t("Detailed", "详细") : t("Moderate", "适中");
    m["granularityTip"] = t("Tag granularity: controls how many tags and how detailed the AI suggestions are", "标签粒度：控制 AI 建议的标签数量和分类细致程度");
    m["concise"] = t("Concise", "简洁");
    m["moderate"] = t("Moderate", "适中");
    m["detailed"] = t("Detailed", "详细");
    m["conciseInfo"] = t("Fewer tags, simple categories", "少量标签，简洁分类");
    m["moderateInfo"] = t("Balanced tags and categories (default)", "适量标签，均衡分类（默认）");
    m["detailedInfo"] = t("More tags, fine-grained categories", "更多标签，精细分类");
    m["titleModeLabel"] = allTitles_ ? t("All titles", "所有标题") : t("Problem titles", "问题标题");
    m["problemTitles"] = t("Problem titles", "问题标题");
    m["allTitles"] = t("All titles", "所有标题");
    m["titleModeTip"] = t("Title suggestions: choose which note titles to optimize", "标题建议：选择优化哪些笔记的标题");
    // Scanning
    if (progressTotal_ < 1) {
        m["progress"] = t("Scanning...", "正在扫描...");
    } else {
        const int percent = int(std::lround(progressFraction() * 100));
        m["progress"] = QStringLiteral("%1 / %2 (%3%)").arg(progressCurrent_).arg(progressTotal_).arg(percent);
    }
    m["tip"] = chinese() ? QString::fromUtf8(dko::kTipsZh[tipIndex_ % kTipCount]) : QString::fromUtf8(dko::kTipsEn[tipIndex_ % kTipCount]);
    // Overview without a report
    m["introHeading"] = t("AI Knowledge Organizer", "AI 知识库整理");
    m["introDescription"] = fullRebuild_ ? m["modeFullInfo"] : m["modeIncrementalInfo"];
    if (fullRebuild_) {
        m["introCount"] = dko::tr2(QString::number(n) + QStringLiteral(" notes to scan"), QString::number(n) + QStringLiteral(" 篇笔记待扫描"));
    } else if (incompleteCount_ == 0) {
        m["introCount"] = t("All notes have complete metadata", "所有笔记元数据已完整");
    } else {
        m["introCount"] = dko::tr2(QStringLiteral("%1 / %2 notes need metadata completion").arg(incompleteCount_).arg(n),
                                   QStringLiteral("检测到 %1 / %2 篇笔记需要补全元数据").arg(incompleteCount_).arg(n));
    }
    m["introAllComplete"] = !fullRebuild_ && incompleteCount_ == 0;
    // Report
    if (report_) {
        const int skipped = int(report_->skippedNoteIds.size());
        m["locked"] = skipped > 0 ? dko::tr2(QStringLiteral("%1 locked notes skipped").arg(skipped), QStringLiteral("%1 篇锁定笔记已跳过").arg(skipped))
                                  : QString();
        const bool hasTaxonomy = report_->taxonomy && !report_->taxonomy->nodes.isEmpty();
        m["everythingGood"] = !hasTaxonomy && report_->totalSuggestions() == 0;
        m["selection"] = dko::tr2(QStringLiteral("%1 selected / %2").arg(countAllAccepted()).arg(totalProposals()),
                                  QStringLiteral("%1 项 / %2").arg(countAllAccepted()).arg(totalProposals()));
        m["applyLabel"] = dko::tr2(QStringLiteral("Apply (%1)").arg(countAllAccepted()), QStringLiteral("应用 (%1)").arg(countAllAccepted()));
    }
    m["goodLabel"] = QStringLiteral("Everything looks good!");
    // Drill-downs
    const auto items = drillItems();
    int accepted = 0;
    for (const auto* s : items) accepted += s->status == SuggestionStatus::accepted ? 1 : 0;
    const bool all = !items.isEmpty() && accepted == items.size();
    QString label;
    if (viewMode_ == u"titleDrillDown") label = QStringLiteral("Titles");
    else if (viewMode_ == u"wikilinkDrillDown") label = QStringLiteral("WikiLinks");
    else if (viewMode_ == u"styleDrillDown") label = t("Tag Styles", "标签样式");
    else if (viewMode_ == u"tagDrillDown") label = t("Tag Assignment", "标签分配");
    int nodesAccepted = 0;
    int nodesTotal = 0;
    if (viewMode_ == u"taxonomyReview" && report_ && report_->taxonomy) {
        for (const auto& node : report_->taxonomy->nodes) nodesAccepted += node.accepted ? 1 : 0;
        nodesTotal = int(report_->taxonomy->nodes.size());
        label = t("Tags", "标签");
        accepted = nodesAccepted;
    }
    const bool allNodes = nodesTotal > 0 && nodesAccepted == nodesTotal;
    const bool everySelected = viewMode_ == u"taxonomyReview" ? allNodes : all;
    m["drillHeader"] = label + QStringLiteral(" (%1/%2)").arg(accepted).arg(viewMode_ == u"taxonomyReview" ? nodesTotal : int(items.size()));
    m["allSelected"] = everySelected ? t("All selected", "已全选") : QString();
    m["selectAll"] = everySelected ? t("Deselect All", "全不选") : t("Select All", "全选");
    m["backHint"] = t("Go back to overview and click Apply to confirm", "选好后返回概览页点击「应用」生效");
    m["accept"] = t("Accept", "接受");
    m["reject"] = t("Reject", "拒绝");
    m["newBadge"] = t("new", "新建");
    m["modify"] = t("Modify", "修改");
    m["cancel"] = t("Cancel", "取消");
    m["ok"] = t("OK", "确定");
    // Result
    if (applyResult_) {
        const ApplyResult& r = *applyResult_;
        m["resultError"] = r.error.value_or(QString());
        m["resultHeadline"] = r.error ? t("An error occurred during apply", "应用过程中出现错误")
                                      : dko::tr2(QStringLiteral("%1 changes applied").arg(r.totalChanges),
                                                 QStringLiteral("已应用 %1 项变更").arg(r.totalChanges));
        m["resultIcon"] = r.error ? QStringLiteral("error") : r.totalChanges >= 1 ? QStringLiteral("check_circle") : QStringLiteral("info");
        m["skipped"] = r.skipped >= 1 ? dko::tr2(QStringLiteral("%1 suggestions skipped (unselected or rejected)").arg(r.skipped),
                                                 QStringLiteral("%1 条建议已跳过（未选中或被拒绝）").arg(r.skipped))
                                      : QString();
        m["undoNote"] = !r.error && r.totalChanges >= 1 ? t("Undo available for 5 minutes", "可在 5 分钟内撤销") : QString();
    }
    m["remaining"] = incompleteCount_ >= 1
                         ? dko::tr2(QStringLiteral("%1 notes still need attention — rescan will only process these remaining notes").arg(incompleteCount_),
                                    QStringLiteral("还有 %1 篇笔记待完善 — 点击下方按钮将仅针对这些笔记重新分析").arg(incompleteCount_))
                         : t("All notes have complete metadata", "所有笔记元数据已完整");
    m["showRescan"] = incompleteCount_ >= 1;
    m["rescan"] = t("Rescan", "重新扫描");
    m["done"] = t("Done", "完成");
    // Maintenance
    m["maintenance"] = t("Maintenance", "维护工具");
    m["cleanDuplicates"] = t("Clean Duplicate Tags", "清理重复标签");
    m["deleteAll"] = t("Delete All Tags", "删除所有标签");
    m["cleanIntro"] = t("The following tags may be duplicates (case or language variants). Select tags to delete:",
                        "以下标签可能是重复的（大小写或中英文变体）。勾选要删除的标签：");
    m["cleanDelete"] = t("Delete", "删除") + QStringLiteral(" (%1)").arg(cleanSelected_.size());
    int live = 0;
    for (const TagNodePtr& node : tags().graph().nodes()) live += node ? 1 : 0;
    m["deleteAllText"] = dko::tr2(
        QStringLiteral("Delete all %1 tags? This will also remove tag assignments from all notes. This action cannot be undone.").arg(live),
        QStringLiteral("确定要删除所有 %1 个标签？这将同时移除所有笔记上的标签分配。此操作不可撤销。").arg(live));
    m["delete"] = t("Delete", "删除");
    return m;
}

QVariantList KnowledgeOrganizerState::cards() const {
    QVariantList out;
    if (!report_) return out;
    auto card = [&](const QString& id, const QString& icon, const QString& title, const QString& subtitle, const QString& view,
                    bool warning = false) {
        out << QVariantMap{{"id", id}, {"icon", icon}, {"title", title}, {"subtitle", subtitle}, {"view", view}, {"warning", warning}};
    };
    const knowledge::KnowledgeReport& r = *report_;
    if (r.isIncremental && !r.tagSuggestions.isEmpty()) {
        const int n = int(r.tagSuggestions.size());
        card("tags", "sell", dko::tr2("Tag Assignment", "标签分配"),
             dko::tr2(QStringLiteral("%1 tag suggestions").arg(n), QStringLiteral("%1 条标签建议").arg(n)), "tagDrillDown");
    }
    const bool hasTaxonomy = r.taxonomy && !r.taxonomy->nodes.isEmpty();
    if (!r.isIncremental && hasTaxonomy) {
        int accepted = 0;
        for (const auto& node : r.taxonomy->nodes) accepted += node.accepted ? 1 : 0;
        card("taxonomy", "account_tree", dko::tr2("Tags", "标签"),
             QStringLiteral("%1 top-level · %2 total").arg(r.taxonomy->acceptedRoots().size()).arg(accepted), "taxonomyReview");
    }
    if (!r.isIncremental && !hasTaxonomy && r.taxonomyFailed) {
        card("taxonomyFailed", "refresh", dko::tr2("Tags", "标签"),
             dko::tr2("Tag taxonomy generation failed. Tap to retry.", "标签分类生成失败，点击重试"), "retry", true);
    }
    if (!r.titleSuggestions.isEmpty()) {
        const int n = int(r.titleSuggestions.size());
        int d = 0;
        int l = 0;
        for (const auto& s : r.titleSuggestions) {
            d += s.issueType == knowledge::TitleIssueType::defaultTitle ? 1 : 0;
            l += s.issueType == knowledge::TitleIssueType::lowInfo ? 1 : 0;
        }
        QStringList parts;
        if (d >= 1) parts << QStringLiteral("%1 default titles").arg(d);
        if (l >= 1) parts << QStringLiteral("%1 low-info titles").arg(l);
        const QString description = parts.isEmpty() ? QStringLiteral("%1 titles").arg(n) : parts.join(QStringLiteral(" · "));
        card("titles", "title", dko::tr2(QStringLiteral("%1 titles to change").arg(n), QStringLiteral("修改 %1 个标题").arg(n)),
             description, "titleDrillDown");
    }
    if (!r.wikiLinkSuggestions.isEmpty()) {
        const int n = int(r.wikiLinkSuggestions.size());
        card("links", "link", dko::tr2(QStringLiteral("%1 links to add").arg(n), QStringLiteral("添加 %1 个链接").arg(n)),
             QStringLiteral("%1 potential references").arg(n), "wikilinkDrillDown");
    }
    if (!r.tagStyleSuggestions.isEmpty()) {
        const int n = int(r.tagStyleSuggestions.size());
        card("styles", "palette", dko::tr2("Tag Styles", "标签样式"), QStringLiteral("%1 default-style tags").arg(n), "styleDrillDown");
    }
    return out;
}

QList<const knowledge::KnowledgeSuggestion*> KnowledgeOrganizerState::drillItems() const {
    QList<const knowledge::KnowledgeSuggestion*> out;
    if (!report_) return out;
    if (viewMode_ == u"titleDrillDown") for (const auto& s : report_->titleSuggestions) out << &s;
    if (viewMode_ == u"wikilinkDrillDown") for (const auto& s : report_->wikiLinkSuggestions) out << &s;
    if (viewMode_ == u"styleDrillDown") for (const auto& s : report_->tagStyleSuggestions) out << &s;
    if (viewMode_ == u"tagDrillDown") for (const auto& s : report_->tagSuggestions) out << &s;
    return out;
}

QList<knowledge::KnowledgeSuggestion*> KnowledgeOrganizerState::drillItems() {
    QList<knowledge::KnowledgeSuggestion*> out;
    for (const auto* s : std::as_const(*this).drillItems()) out << const_cast<knowledge::KnowledgeSuggestion*>(s);
    return out;
}

QVariantList KnowledgeOrganizerState::tiles() const {
    QVariantList out;
    if (!report_) return out;
    auto tile = [&](const QString& kind, int i, const knowledge::KnowledgeSuggestion& s, const QString& main, QString reason) {
        out << QVariantMap{{"kind", kind},
                           {"index", i},
                           {"main", main},
                           {"reason", reason},
                           {"confidence", QStringLiteral("%1%").arg(std::lround(s.confidence * 100))},
                           {"status", dko::statusName(s.status)}};
    };
    if (viewMode_ == u"titleDrillDown") {
        for (int i = 0; i < report_->titleSuggestions.size(); ++i) {
            const auto& s = report_->titleSuggestions[i];
            tile("title", i, s, QStringLiteral("「") + s.currentTitle + QStringLiteral("」→「") + s.suggestedTitle + QStringLiteral("」"), s.reason);
        }
    } else if (viewMode_ == u"wikilinkDrillDown") {
        for (int i = 0; i < report_->wikiLinkSuggestions.size(); ++i) {
            const auto& s = report_->wikiLinkSuggestions[i];
            QString reason = s.reason;
            if (s.anchor) reason += QStringLiteral(" (anchor: \"") + *s.anchor + QStringLiteral("\")");
            tile("wikilink", i, s, noteTitle(s.sourceNoteId) + QStringLiteral(" → ") + s.targetNoteTitle, reason);
        }
    } else if (viewMode_ == u"styleDrillDown") {
        for (int i = 0; i < report_->tagStyleSuggestions.size(); ++i) {
            const auto& s = report_->tagStyleSuggestions[i];
            tile("style", i, s, s.tagName + QStringLiteral(" → ") + s.archetype, s.reason);
        }
    }
    return out;
}

QVariantList KnowledgeOrganizerState::noteCards() const {
    QVariantList out;
    if (!report_) return out;
    QStringList order;
    for (const auto& s : report_->tagSuggestions) {
        if (!order.contains(s.noteId)) order << s.noteId;
    }
    for (const QString& noteId : order) {
        QVariantList existing;
        QVariantList created;
        for (int i = 0; i < report_->tagSuggestions.size(); ++i) {
            const auto& s = report_->tagSuggestions[i];
            if (s.noteId != noteId) continue;
            QVariantMap chip{{"index", i}, {"name", s.tagName}, {"status", dko::statusName(s.status)}};
            (s.type == knowledge::TagSuggestionType::createTag ? created : existing) << chip;
        }
        QStringList current;
        if (std::shared_ptr<NoteEntry> n = findNote_ ? findNote_(noteId) : nullptr) {
            for (const QString& t : n->tags()) {
                if (const TagNodePtr node = tags().graph().getNode(t)) current << node->name;
            }
        }
        out << QVariantMap{{"noteId", noteId}, {"title", noteTitle(noteId)}, {"current", current}, {"existing", existing}, {"created", created}};
    }
    return out;
}

QVariantList KnowledgeOrganizerState::taxonomyRows() const {
    QVariantList out;
    if (!report_ || !report_->taxonomy) return out;
    const knowledge::TaxonomyProposal& p = *report_->taxonomy;
    QSet<int> shown;
    std::function<void(int, int)> branch = [&](int index, int depth) {
        // Parents naming each other would walk in a circle: each node once.
        if (shown.contains(index)) return;
        shown.insert(index);
        const knowledge::TaxonomyNode& n = p.nodes[index];
        out << QVariantMap{{"index", index},         {"name", n.name},         {"depth", depth},
                           {"root", !n.parent},      {"accepted", n.accepted}, {"existing", n.existing},
                           {"count", int(n.noteIndices.size())}};
        for (int child : p.childrenOf(n.name)) branch(child, depth + 1);
    };
    for (int root : p.roots()) branch(root, 0);
    QSet<QString> names;
    for (const auto& n : p.nodes) names.insert(n.name);
    for (int i = 0; i < p.nodes.size(); ++i) {
        if (p.nodes[i].parent && !names.contains(*p.nodes[i].parent)) branch(i, 0);
    }
    return out;
}

QVariantList KnowledgeOrganizerState::resultRows() const {
    QVariantList out;
    if (!applyResult_ || applyResult_->error || applyResult_->totalChanges < 1) return out;
    const ApplyResult& r = *applyResult_;
    auto row = [&](const QString& icon, const QString& label, int count) {
        out << QVariantMap{{"icon", icon}, {"label", label}, {"count", count}};
    };
    row("sell", dko::tr2("Tag Assignment", "标签分配"), r.tagChanges);
    row("title", dko::tr2("Title Improvements", "标题优化"), r.titleChanges);
    row("link", dko::tr2("WikiLink References", "WikiLink 链接"), r.wikiLinkChanges);
    if (r.styleChanges >= 1) row("palette", dko::tr2("Tag Styles", "标签样式"), r.styleChanges);
    return out;
}

QVariantList KnowledgeOrganizerState::cleanGroups() const {
    QVariantList out;
    if (!cleanGroups_) return out;
    for (const auto& [key, ids] : *cleanGroups_) {
        QVariantList rows;
        for (const QString& id : ids) {
            const TagNodePtr node = tags().getTag(id);
            const int count = cleanCounts_.value(id, 0);
            rows << QVariantMap{{"id", id},
                                {"name", node ? node->name : id},
                                {"selected", cleanSelected_.contains(id)},
                                {"count", dko::tr2(QStringLiteral("%1 notes").arg(count), QStringLiteral("%1 篇笔记").arg(count))}};
        }
        out << QVariantMap{{"key", QStringLiteral("「") + key + QStringLiteral("」")}, {"rows", rows}};
    }
    return out;
}

// ---- Changes ------------------------------------------------------------------

void KnowledgeOrganizerState::setView(const QString& mode) {
    if (viewMode_ == mode) return;
    viewMode_ = mode;
    renaming_ = -1;
    Q_EMIT changed();
}

void KnowledgeOrganizerState::openView(const QString& mode) {
    if (mode == u"retry") {
        startScan();
        return;
    }
    setView(mode);
}

void KnowledgeOrganizerState::setScanMode(const QString& mode) {
    const bool full = mode == u"fullRebuild";
    if (full == fullRebuild_) return;
    fullRebuild_ = full;
    Q_EMIT changed();
}

void KnowledgeOrganizerState::setGranularity(const QString& value) {
    if (value != u"concise" && value != u"moderate" && value != u"detailed") return;
    granularity_ = value;
    Q_EMIT changed();
}

void KnowledgeOrganizerState::setAllTitles(bool all) {
    if (allTitles_ == all) return;
    allTitles_ = all;
    Q_EMIT changed();
}

void KnowledgeOrganizerState::progressed(int current, int total) {
    if (!isOpen()) return;
    progressCurrent_ = current;
    progressTotal_ = total;
    if (current >= 1 && current % 3 == 0) tipIndex_ = (tipIndex_ + 1) % kTipCount;
    Q_EMIT changed();
}

void KnowledgeOrganizerState::startScan() {
    if (scanning_) return;
    runScan(false);
}

void KnowledgeOrganizerState::rescanRemaining() {
    if (scanning_ || !applyResult_) return;
    runScan(true);
}

QCoro::Task<void> KnowledgeOrganizerState::runScan(bool remainingOnly) {
    Notes notes = notes_;
    if (remainingOnly) {
        notes.clear();
        for (const QString& id : applyResult_ ? applyResult_->remainingNoteIds : QStringList()) {
            if (std::shared_ptr<NoteEntry> n = findNote_ ? findNote_(id) : nullptr) notes << n;
        }
        if (notes.isEmpty()) co_return;
        applyResult_.reset();
    }
    scanning_ = true;
    hasScanned_ = true;
    report_.reset();
    viewMode_ = QStringLiteral("overview");
    progressCurrent_ = 0;
    progressTotal_ = 0;
    tipIndex_ = 0;
    Q_EMIT changed();
    std::weak_ptr<bool> alive = alive_;
    QPointer<KnowledgeOrganizerState> self = this;
    auto onProgress = [self, alive](int a, int b) {
        if (!alive.expired() && self) self->progressed(a, b);
    };
    std::optional<knowledge::KnowledgeReport> report;
    std::optional<QString> failure;
    try {
        KnowledgeSuggestionEngine engine = makeEngine();
        if (remainingOnly) {
            auto scanning = engine.analyzeForBatch(notes, onProgress);
            report = co_await std::move(scanning);
        } else if (fullRebuild_) {
            auto scanning = engine.analyzeForOrganizer(notes, onProgress, granularity_, allTitles_);
            report = co_await std::move(scanning);
        } else {
            auto scanning = engine.analyzeIncremental(notes, onProgress);
            report = co_await std::move(scanning);
        }
    } catch (...) {
        failure = failureMessage(std::current_exception());
    }
    if (alive.expired() || !isOpen()) co_return;
    if (failure) {
        qDebug().noquote() << (remainingOnly ? "[KnowledgeOrganizer] Rescan remaining failed: " : "[KnowledgeOrganizer] Scan failed: ") + *failure;
        report_ = knowledge::KnowledgeReport();
        scanning_ = false;
        Q_EMIT changed();
        showStatus((remainingOnly ? QStringLiteral("Rescan failed: ") : QStringLiteral("Scan failed: ")) + *failure, true);
        co_return;
    }
    dko::acceptAll(report->tagSuggestions);
    dko::acceptAll(report->titleSuggestions);
    dko::acceptAll(report->wikiLinkSuggestions);
    dko::acceptAll(report->tagStyleSuggestions);
    report_ = std::move(report);
    scanning_ = false;
    Q_EMIT changed();
}

knowledge::KnowledgeSuggestion* KnowledgeOrganizerState::suggestion(const QString& kind, int index) {
    if (!report_ || index < 0) return nullptr;
    auto at = [index](auto& list) -> knowledge::KnowledgeSuggestion* { return index < list.size() ? &list[index] : nullptr; };
    if (kind == u"title") return at(report_->titleSuggestions);
    if (kind == u"wikilink") return at(report_->wikiLinkSuggestions);
    if (kind == u"style") return at(report_->tagStyleSuggestions);
    if (kind == u"tag") return at(report_->tagSuggestions);
    return nullptr;
}

void KnowledgeOrganizerState::setStatus(const QString& kind, int index, const QString& status) {
    knowledge::KnowledgeSuggestion* s = suggestion(kind, index);
    if (!s) return;
    const SuggestionStatus next = status == u"accepted" ? SuggestionStatus::accepted
                                  : status == u"rejected" ? SuggestionStatus::rejected
                                                          : SuggestionStatus::pending;
    if (s->status == next) return;
    s->status = next;
    Q_EMIT changed();
}

void KnowledgeOrganizerState::toggleChip(int index) {
    knowledge::KnowledgeSuggestion* s = suggestion(QStringLiteral("tag"), index);
    if (!s) return;
    s->status = s->status == SuggestionStatus::accepted ? SuggestionStatus::rejected : SuggestionStatus::accepted;
    Q_EMIT changed();
}

void KnowledgeOrganizerState::selectAll() {
    if (!report_) return;
    if (viewMode_ == u"taxonomyReview") {
        if (!report_->taxonomy) return;
        auto& nodes = report_->taxonomy->nodes;
        const bool all = std::all_of(nodes.begin(), nodes.end(), [](const auto& n) { return n.accepted; });
        for (auto& n : nodes) n.accepted = !all;
        Q_EMIT changed();
        return;
    }
    const auto items = drillItems();
    const bool all = std::all_of(items.begin(), items.end(), [](const auto* s) { return s->status == SuggestionStatus::accepted; });
    for (auto* s : items) s->status = all ? SuggestionStatus::pending : SuggestionStatus::accepted;
    Q_EMIT changed();
}

void KnowledgeOrganizerState::toggleNode(int index) {
    if (!report_ || !report_->taxonomy || index < 0 || index >= report_->taxonomy->nodes.size()) return;
    setNodeAccepted(index, !report_->taxonomy->nodes[index].accepted);
}

void KnowledgeOrganizerState::setNodeAccepted(int index, bool accepted) {
    if (!report_ || !report_->taxonomy || index < 0 || index >= report_->taxonomy->nodes.size()) return;
    report_->taxonomy->nodes[index].accepted = accepted;
    Q_EMIT changed();
}

void KnowledgeOrganizerState::rejectBranch(int index) {
    if (!report_ || !report_->taxonomy || index < 0 || index >= report_->taxonomy->nodes.size()) return;
    auto& p = *report_->taxonomy;
    p.nodes[index].accepted = false;
    for (int child : p.childrenOf(p.nodes[index].name)) p.nodes[child].accepted = false;
    Q_EMIT changed();
}

void KnowledgeOrganizerState::beginRename(int index) {
    renaming_ = index;
    Q_EMIT changed();
}

void KnowledgeOrganizerState::cancelRename() {
    renaming_ = -1;
    Q_EMIT changed();
}

void KnowledgeOrganizerState::finishRename(const QString& name) {
    const int index = renaming_;
    renaming_ = -1;
    renameNode(index, name);
    Q_EMIT changed();
}

void KnowledgeOrganizerState::renameNode(int index, const QString& name) {
    if (!report_ || !report_->taxonomy || index < 0 || index >= report_->taxonomy->nodes.size()) return;
    auto& p = *report_->taxonomy;
    const QString next = name.trimmed();
    const QString old = p.nodes[index].name;
    if (next.isEmpty() || next == old) return;
    p.nodes[index].name = next;
    for (auto& n : p.nodes) {
        if (n.parent && *n.parent == old) n.parent = next;
    }
    Q_EMIT changed();
}

void KnowledgeOrganizerState::apply() {
    if (!canApply()) return;
    applyAll();
}

QCoro::Task<void> KnowledgeOrganizerState::applyAll() {
    if (!report_ || applying_) co_return;
    applying_ = true;
    Q_EMIT changed();
    std::weak_ptr<bool> alive = alive_;
    auto transaction = std::make_shared<KnowledgeApplyTransaction>(services_.timers);
    FindNote find = findNote_;
    KnowledgeApplicator applicator(find, repoSource(), tags());
    ApplyResult result;
    knowledge::KnowledgeReport report = *report_;
    auto notTaken = [](const auto& list) {
        return int(std::count_if(list.begin(), list.end(), [](const auto& s) { return s.status != SuggestionStatus::accepted; }));
    };
    result.skipped = notTaken(report.tagSuggestions) + notTaken(report.titleSuggestions) +
                     notTaken(report.wikiLinkSuggestions) + notTaken(report.tagStyleSuggestions);
    if (report.taxonomy) {
        for (const auto& n : report.taxonomy->nodes) result.skipped += n.accepted ? 0 : 1;
    }
    std::function<void()> onApplied = onApplied_;
    const Notes notes = notes_;
    try {
        auto applying = applicator.applyReport(&report, transaction);
        co_await std::move(applying);
        if (!transaction->changes().isEmpty()) transaction->markApplied();
        for (const ChangeRecord& c : transaction->changes()) {
            ++result.totalChanges;
            switch (c.field) {
                case ChangeField::noteTags:
                case ChangeField::tagCreate:
                case ChangeField::tagParent: ++result.tagChanges; break;
                case ChangeField::noteTitle: ++result.titleChanges; break;
                case ChangeField::noteWikilink: ++result.wikiLinkChanges; break;
                case ChangeField::tagStyle: ++result.styleChanges; break;
                case ChangeField::tagDelete: break;
            }
        }
        if (onApplied) onApplied();
        if (alive.expired() || !isOpen()) co_return;
        for (const auto& n : notes) {
            if (n && KnowledgeSuggestionEngine::isIncomplete(*n)) result.remainingNoteIds << n->id();
        }
        incompleteCount_ = int(result.remainingNoteIds.size());
        if (!transaction->changes().isEmpty()) kept_ = transaction;
    } catch (...) {
        const QString why = failureMessage(std::current_exception());
        qDebug().noquote() << "[KnowledgeOrganizer] Apply failed: " + why;
        // What was written before the failure can still be taken back.
        if (!transaction->changes().isEmpty()) {
            transaction->markApplied();
            kept_ = transaction;
        }
        if (onApplied) onApplied();
        if (alive.expired() || !isOpen()) co_return;
        result = ApplyResult();
        result.error = why;
    }
    applying_ = false;
    applyResult_ = result;
    report_.reset();
    viewMode_ = QStringLiteral("applyResult");
    Q_EMIT changed();
}

void KnowledgeOrganizerState::showStatus(const QString& message, bool isError) {
    statusMessage_ = message;
    statusIsError_ = isError;
    QPointer<KnowledgeOrganizerState> self = this;
    statusTimer_ = services_.timers->startSingleShot(kStatusShown, [self, message] {
        if (!self || self->statusMessage_ != message) return;
        self->statusMessage_.reset();
        Q_EMIT self->changed();
    });
    Q_EMIT changed();
}

void KnowledgeOrganizerState::dismissStatus() {
    statusMessage_.reset();
    statusTimer_.reset();
    Q_EMIT changed();
}

// ---- Maintenance ----------------------------------------------------------------

void KnowledgeOrganizerState::cleanDuplicates() {
    if (applying_ || scanning_) return;
    knowledge::DuplicateGroups groups = knowledge::duplicateGroups(tags());
    if (groups.isEmpty()) {
        showStatus(dko::tr2("No duplicate tags found", "未发现重复标签"));
        return;
    }
    cleanSelected_ = knowledge::preselectedDuplicates(groups);
    cleanCounts_.clear();
    for (const auto& n : notes_) {
        if (!n) continue;
        for (const QString& t : n->tags()) cleanCounts_[t] += 1;
    }
    // Listed notes show names; the counts are kept by tag id.
    for (const auto& [key, ids] : groups) {
        for (const QString& id : ids) {
            const TagNodePtr node = tags().getTag(id);
            if (node && node->name != id) cleanCounts_[id] += cleanCounts_.value(node->name, 0);
        }
    }
    cleanGroups_ = std::move(groups);
    Q_EMIT changed();
}

void KnowledgeOrganizerState::setCleanSelected(const QString& tagId, bool selected) {
    if (!cleanGroups_) return;
    if (selected && !cleanSelected_.contains(tagId)) cleanSelected_ << tagId;
    if (!selected) cleanSelected_.removeAll(tagId);
    Q_EMIT changed();
}

void KnowledgeOrganizerState::cancelClean() {
    cleanGroups_.reset();
    cleanSelected_.clear();
    Q_EMIT changed();
}

void KnowledgeOrganizerState::confirmClean() {
    if (!cleanGroups_ || cleanSelected_.isEmpty()) return;
    const QStringList selected = cleanSelected_;
    runClean(selected);
}

QCoro::Task<void> KnowledgeOrganizerState::runClean(QStringList selected) {
    if (applying_) co_return;
    knowledge::DuplicateGroups groups = cleanGroups_.value_or(knowledge::duplicateGroups(tags()));
    cleanGroups_.reset();
    cleanSelected_.clear();
    applying_ = true;
    Q_EMIT changed();
    std::weak_ptr<bool> alive = alive_;
    knowledge::TagMaintenance maintenance(repoSource(), tags(), findNote_);
    std::function<void()> onApplied = onApplied_;
    std::optional<QString> message;
    bool error = false;
    try {
        auto cleaning = maintenance.cleanDuplicates(groups, selected);
        const int count = co_await std::move(cleaning);
        message = dko::tr2(QStringLiteral("Cleaned %1 duplicate tags").arg(count), QStringLiteral("已清理 %1 个重复标签").arg(count));
        if (onApplied) onApplied();
    } catch (...) {
        message = QStringLiteral("Clean failed: ") + failureMessage(std::current_exception());
        error = true;
    }
    if (alive.expired()) co_return;
    applying_ = false;
    showStatus(*message, error);
}

void KnowledgeOrganizerState::deleteAllTags() {
    if (applying_ || scanning_) return;
    if (tags().graph().nodes().isEmpty()) {
        showStatus(dko::tr2("No tags to delete", "没有标签可删除"));
        return;
    }
    confirmDelete_ = true;
    Q_EMIT changed();
}

void KnowledgeOrganizerState::cancelDeleteAll() {
    confirmDelete_ = false;
    Q_EMIT changed();
}

void KnowledgeOrganizerState::confirmDeleteAll() {
    if (!confirmDelete_) return;
    confirmDelete_ = false;
    runDeleteAll();
}

QCoro::Task<void> KnowledgeOrganizerState::runDeleteAll() {
    if (applying_) co_return;
    applying_ = true;
    Q_EMIT changed();
    std::weak_ptr<bool> alive = alive_;
    knowledge::TagMaintenance maintenance(repoSource(), tags(), findNote_);
    std::function<void()> onApplied = onApplied_;
    std::optional<QString> message;
    bool error = false;
    try {
        auto deleting = maintenance.deleteAllTags();
        const int count = co_await std::move(deleting);
        message = dko::tr2(QStringLiteral("Deleted %1 tags").arg(count), QStringLiteral("已删除 %1 个标签").arg(count));
        if (onApplied) onApplied();
    } catch (...) {
        message = QStringLiteral("Delete failed: ") + failureMessage(std::current_exception());
        error = true;
    }
    if (alive.expired()) co_return;
    applying_ = false;
    showStatus(*message, error);
}

void KnowledgeOrganizerState::escapePressed() {
    if (renaming_ >= 0) {
        cancelRename();
    } else if (cleanGroups_) {
        cancelClean();
    } else if (confirmDelete_) {
        cancelDeleteAll();
    } else {
        finish();
    }
}

QCoro::Task<std::shared_ptr<KnowledgeApplyTransaction>> showKnowledgeOrganizerDialog(
    QQuickItem* context, QList<std::shared_ptr<NoteEntry>> notes, KnowledgeOrganizerState::FindNote findNote,
    std::function<void()> onApplied) {
    auto* state = new KnowledgeOrganizerState(std::move(notes), std::move(findNote), std::move(onApplied));
    auto showing = runDialog<std::shared_ptr<KnowledgeApplyTransaction>>(
        context, state, QStringLiteral("widgets/dialogs/knowledge_organizer/KnowledgeOrganizerDialog.qml"), DialogPresentation{},
        std::shared_ptr<KnowledgeApplyTransaction>());
    co_return co_await std::move(showing);
}
