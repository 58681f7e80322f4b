#include "widgets/outline_panel/outline_panel.h"

#include "core/derived/derived_service.h"
#include "models/note_model.h"
#include "utils/bilingual.h"
#include "utils/color_utils.h"
#include "utils/text_stats.h"
#include "utils/thread_hand_over.h"

#include <QtCore/QThreadPool>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QFutureWatcher>
#include <QtCore/QLoggingCategory>

#include <algorithm>

namespace tessik::detail_outline_panel {

Q_LOGGING_CATEGORY(lcOutlinePanel, "tessik.outline_panel")

constexpr const char* kTabNames[] = {"outline", "info", "backlinks"};

int tabIndex(SideBarTab tab) { return int(tab); }

std::optional<SideBarTab> tabFromName(const QString& name) {
    for (int i = 0; i < 3; ++i) {
        if (name == QLatin1String(kTabNames[i])) return SideBarTab(i);
    }
    return std::nullopt;
}

void collectParents(const std::vector<OutlineNode>& nodes, QSet<int>& out) {
    for (const OutlineNode& n : nodes) {
        if (n.children.empty()) continue;
        out.insert(n.item.offset);
        collectParents(n.children, out);
    }
}

}  // namespace tessik::detail_outline_panel

OutlinePanelController::OutlinePanelController(OutlinePanelInputs inputs, QObject* parent)
    : QObject(parent), inputs_(std::move(inputs)), tab_(inputs_.initialTab) {
    rebuildTree();
    connect(&DerivedService::instance(), &DerivedService::updates, this, &OutlinePanelController::backlinksChanged);
    connect(&DerivedService::instance(), &DerivedService::loaded, this, &OutlinePanelController::backlinksChanged);
    loadFileStat();
}

void OutlinePanelController::setInputs(OutlinePanelInputs inputs) {
    const bool itemsSame = inputs.outlineItems == inputs_.outlineItems;
    const bool caretSame = inputs.activeOffset == inputs_.activeOffset;
    const bool colorsSame = inputs.paperColorHex == inputs_.paperColorHex && inputs.themePrimary == inputs_.themePrimary;
    inputs_ = std::move(inputs);
    // A caret move only marks another row: the tree stays.
    if (!itemsSame) rebuildTree();
    if (!itemsSame || !caretSame) Q_EMIT outlineChanged();
    if (!colorsSame) Q_EMIT colorsChanged();
    Q_EMIT infoChanged();
    Q_EMIT backlinksChanged();
}

QString OutlinePanelController::tabName() const {
    return QLatin1String(tessik::detail_outline_panel::kTabNames[tessik::detail_outline_panel::tabIndex(tab_)]);
}

void OutlinePanelController::setTab(const QString& name) {
    const auto tab = tessik::detail_outline_panel::tabFromName(name);
    if (!tab || *tab == tab_) return;
    tab_ = *tab;
    Q_EMIT tabChanged();
}

void OutlinePanelController::rebuildTree() { tree_ = OutlineHelper::buildTree(inputs_.outlineItems); }

std::optional<int> OutlinePanelController::activeHeadingOffset() const {
    if (inputs_.activeOffset < 0) return std::nullopt;
    std::optional<int> active;
    for (const OutlineItem& item : inputs_.outlineItems) {
        if (item.offset > inputs_.activeOffset) break;
        active = item.offset;
    }
    return active;
}

QVariantList OutlinePanelController::rows() const {
    QVariantList out;
    const std::optional<int> active = activeHeadingOffset();
    for (const FlatRow& r : visibleRows()) {
        const OutlineItem& item = r.node->item;
        const bool isActive = active && *active == item.offset;
        out << QVariantMap{{QStringLiteral("offset"), item.offset},
                           {QStringLiteral("text"), item.text},
                           {QStringLiteral("indent"), indentForDepth(r.depth)},
                           {QStringLiteral("hasChildren"), !r.node->children.empty()},
                           {QStringLiteral("collapsed"), collapsed_.contains(item.offset)},
                           {QStringLiteral("active"), isActive},
                           {QStringLiteral("opacity"), isActive ? 1.0 : opacityForLevel(item.level)},
                           {QStringLiteral("weight"), isActive ? 600 : weightForLevel(item.level)}};
    }
    return out;
}

QString OutlinePanelController::collapseLabel() const {
    return collapsed_.isEmpty() ? bilingual(QStringLiteral("Collapse All"), QStringLiteral("全部折叠"))
                                : bilingual(QStringLiteral("Expand All"), QStringLiteral("全部展开"));
}

void OutlinePanelController::toggleCollapsed(int offset) {
    if (!collapsed_.remove(offset)) collapsed_.insert(offset);
    Q_EMIT outlineChanged();
}

void OutlinePanelController::collapseOrExpandAll() {
    if (collapsed_.isEmpty()) {
        tessik::detail_outline_panel::collectParents(tree_, collapsed_);
    } else {
        collapsed_.clear();
    }
    Q_EMIT outlineChanged();
}

void OutlinePanelController::jumpTo(int offset) {
    if (inputs_.onJumpToHeading) inputs_.onJumpToHeading(offset);
}

void OutlinePanelController::close() {
    if (inputs_.onClose) inputs_.onClose();
}

double OutlinePanelController::opacityForLevel(int level) {
    switch (level) {
    case 1: return 0.95;
    case 2: return 0.85;
    case 3: return 0.7;
    default: return 0.6;
    }
}

int OutlinePanelController::weightForLevel(int level) {
    switch (level) {
    case 1: return 700;
    case 2: return 600;
    case 3: return 500;
    default: return 400;
    }
}

// ---- Info ---------------------------------------------------------------------

void OutlinePanelController::loadFileStat() {
    if (!inputs_.note) return;
    const QString path = inputs_.note->file();
    // Notes of the current format keep their text in "<id>.json.enc" beside
    // the listed file name.
    const QString primary = QFileInfo(path).dir().filePath(NoteEntry::idFromFile(path) + QStringLiteral(".json.enc"));
    // The watcher goes with the panel: a result after the panel closed is dropped.
    auto* watcher = new QFutureWatcher<std::optional<NoteFileStat>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, path] {
        watcher->deleteLater();
        thread_hand_over::takenOver(watcher->future());
        stat_ = watcher->result();
        // Only logged: the rows show "-".
        if (!stat_) qCInfo(tessik::detail_outline_panel::lcOutlinePanel) << "Load stat failed:" << path;
        Q_EMIT infoChanged();
        Q_EMIT fileStatLoaded();
    });
    watcher->setFuture(thread_hand_over::run(QThreadPool::globalInstance(), [path, primary]() -> std::optional<NoteFileStat> {
        for (const QString& candidate : {path, primary}) {
            const QFileInfo info(candidate);
            if (info.exists()) return NoteFileStat{info.size(), info.metadataChangeTime(), info.lastModified()};
        }
        return std::nullopt;
    }));
}

QString OutlinePanelController::fmtSize(std::optional<qint64> bytes) {
    if (!bytes) return QStringLiteral("-");
    const qint64 n = *bytes;
    if (n < 1024) return QString::number(n) + QStringLiteral(" B");
    if (n < 1024 * 1024) return QString::number(double(n) / 1024.0, 'f', 1) + QStringLiteral(" KB");
    return QString::number(double(n) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MB");
}

QString OutlinePanelController::fmtDate(const std::optional<QDateTime>& when) {
    if (!when || !when->isValid()) return QStringLiteral("-");
    return when->toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString OutlinePanelController::fmtDateMs(std::optional<qint64> ms) {
    if (!ms) return QStringLiteral("-");
    return fmtDate(QDateTime::fromMSecsSinceEpoch(*ms));
}

QString OutlinePanelController::kindLabel(NoteKind kind) { return noteKindName(kind).toUpper(); }

QString OutlinePanelController::kindIcon(NoteKind kind) {
    switch (kind) {
    case NoteKind::note: return QStringLiteral("description");
    case NoteKind::task: return QStringLiteral("checklist");
    case NoteKind::project: return QStringLiteral("rocket_launch");
    case NoteKind::meeting: return QStringLiteral("groups");
    case NoteKind::reference: return QStringLiteral("bookmarks");
    case NoteKind::journal: return QStringLiteral("menu_book");
    }
    return QStringLiteral("description");
}

QVariantMap OutlinePanelController::info() const {
    QVariantMap m;
    if (!inputs_.note) return m;
    const NoteEntry& note = *inputs_.note;
    const NoteMeta& meta = note.meta();
    m.insert(QStringLiteral("pinned"), meta.pinned);
    m.insert(QStringLiteral("pinLabel"), meta.pinned ? bilingual(QStringLiteral("Pinned"), QStringLiteral("已置顶"))
                                                     : bilingual(QStringLiteral("Not Pinned"), QStringLiteral("未置顶")));
    m.insert(QStringLiteral("hidden"), meta.hidden);
    m.insert(QStringLiteral("hideLabel"), meta.hidden ? bilingual(QStringLiteral("Hidden"), QStringLiteral("已隐藏"))
                                                      : bilingual(QStringLiteral("Visible"), QStringLiteral("可见")));
    m.insert(QStringLiteral("title"), meta.title);
    m.insert(QStringLiteral("kind"), kindLabel(meta.kind));
    m.insert(QStringLiteral("kindIcon"), kindIcon(meta.kind));
    m.insert(QStringLiteral("tags"), note.tags());
    m.insert(QStringLiteral("size"), fmtSize(stat_ ? std::optional<qint64>(stat_->size) : std::nullopt));
    // The same count the status bar shows, not the number of characters.
    const int words = inputs_.wordCount ? *inputs_.wordCount : countWords(note.text());
    m.insert(QStringLiteral("wordCount"), QString::number(words));
    m.insert(QStringLiteral("path"), note.file());
    m.insert(QStringLiteral("hasCreated"), meta.createdMs.has_value());
    m.insert(QStringLiteral("createdAt"), fmtDateMs(meta.createdMs));
    m.insert(QStringLiteral("lastModified"), fmtDateMs(meta.updatedMs));
    m.insert(QStringLiteral("systemCreated"), fmtDate(stat_ ? std::optional<QDateTime>(stat_->statusChanged) : std::nullopt));
    m.insert(QStringLiteral("finalModified"), fmtDate(stat_ ? std::optional<QDateTime>(stat_->modified) : std::nullopt));
    m.insert(QStringLiteral("hasNp"), meta.hasNp);
    m.insert(QStringLiteral("enc"), meta.enc);
    // The header's algorithm and salt only: never anything of a key.
    m.insert(QStringLiteral("alg"), meta.alg);
    m.insert(QStringLiteral("salt"), meta.salt.value_or(QString()));
    return m;
}

void OutlinePanelController::toggleState(const QString& key) {
    if (!inputs_.note) return;
    NoteMeta& meta = inputs_.note->meta();
    if (key == u"pinned") meta.pinned = !meta.pinned;
    else if (key == u"hidden") meta.hidden = !meta.hidden;
    else return;
    Q_EMIT infoChanged();
    if (inputs_.onMetaChanged) inputs_.onMetaChanged(key);
}

void OutlinePanelController::togglePinned() { toggleState(QStringLiteral("pinned")); }

void OutlinePanelController::toggleHidden() { toggleState(QStringLiteral("hidden")); }

void OutlinePanelController::noteLockSwitchTapped() {
    if (inputs_.showSnack) {
        inputs_.showSnack(bilingual(QStringLiteral("Modifying note lock requires security module"),
                                    QStringLiteral("修改独立密码功能需调用安全模块")));
    }
}

// ---- Backlinks ------------------------------------------------------------------

QString OutlinePanelController::idOf(const QString& path) const {
    if (!inputs_.mapsPathToId) return path;
    return inputs_.noteIdFromPath ? inputs_.noteIdFromPath(path) : NoteEntry::idFromFile(path);
}

QString OutlinePanelController::currentNoteId() const { return inputs_.note ? idOf(inputs_.note->file()) : QString(); }

int OutlinePanelController::inDegree() const {
    const DerivedService& derived = DerivedService::instance();
    return inputs_.note && derived.isInitialized() ? derived.getInDegree(currentNoteId()) : 0;
}

QStringList OutlinePanelController::backlinkSources() const {
    QStringList out;
    const DerivedService& derived = DerivedService::instance();
    if (!inputs_.note || !derived.isInitialized()) return out;
    for (const BacklinkIndexEntry& e : derived.getBacklinksTo(currentNoteId())) {
        if (!out.contains(e.noteId)) out << e.noteId;
    }
    return out;
}

std::shared_ptr<NoteEntry> OutlinePanelController::findNote(const QString& id) const {
    if (!inputs_.allNotes) return nullptr;
    for (const auto& n : inputs_.allNotes()) {
        if (n && idOf(n->file()) == id) return n;
    }
    return nullptr;
}

QVariantList OutlinePanelController::backlinkRows() const {
    QVariantList out;
    for (const QString& id : backlinkSources()) {
        const std::shared_ptr<NoteEntry> n = findNote(id);
        const QString title = n ? n->title() : id;
        out << QVariantMap{{QStringLiteral("title"), title.isEmpty() ? bilingual(QStringLiteral("Untitled"), QStringLiteral("无标题")) : title},
                           {QStringLiteral("found"), n != nullptr}};
    }
    return out;
}

QString OutlinePanelController::backlinkHeader() const {
    return QString::number(backlinkSources().size()) +
           bilingual(QStringLiteral(" notes reference this page"), QStringLiteral(" 篇笔记引用了此页"));
}

void OutlinePanelController::openBacklink(int index) {
    const QStringList sources = backlinkSources();
    if (index < 0 || index >= sources.size()) return;
    if (const std::shared_ptr<NoteEntry> n = findNote(sources.at(index)); n && inputs_.onOpenNote) inputs_.onOpenNote(n);
}

// ---- Scroll positions and colours --------------------------------------------------

qreal OutlinePanelController::scrollY(const QString& tab) const {
    const auto t = tessik::detail_outline_panel::tabFromName(tab);
    return t ? scroll_[size_t(*t)] : 0;
}

void OutlinePanelController::setScrollY(const QString& tab, qreal y) {
    if (const auto t = tessik::detail_outline_panel::tabFromName(tab)) scroll_[size_t(*t)] = y;
}

QColor OutlinePanelController::paper() const { return QVcolorFromHex(inputs_.paperColorHex); }

QColor OutlinePanelController::textColor() const {
    return QVrelativeLuminance(paper()) < 0.5 ? QVwithOpacity(Qt::white, 0.9) : QVwithOpacity(Qt::black, 0.87);
}

QColor OutlinePanelController::accent() const {
    return QVrelativeLuminance(paper()) < 0.5 ? QColor(0x82, 0xB1, 0xFF) : inputs_.themePrimary;
}

QColor OutlinePanelController::divider() const { return QVwithOpacity(textColor(), 0.08); }
