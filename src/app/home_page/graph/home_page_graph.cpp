#include "app/home_page/graph/home_page_graph.h"

#include "app/home_page/home_page_context.h"
#include "core/canvas/vault_graph_canvas_builder.h"
#include "core/derived/derived_service.h"
#include "core/tags/tag_graph.h"
#include "core/tags/tag_service.h"
#include "models/note_model.h"
#include "utils/bilingual.h"
#include "utils/errors.h"
#include "widgets/dialogs/confirm_dialog.h"

namespace tessik::detail_home_page_graph {

QString purpose() {
    return bilingual(QStringLiteral("Generate Knowledge Graph Whiteboard"), QStringLiteral("生成知识图谱白板"));
}

}  // namespace tessik::detail_home_page_graph

namespace dhpg = tessik::detail_home_page_graph;

HomePageGraph::HomePageGraph(HomePageContext& context, HomePageGraphPeers peers)
    : HomePagePart(context, QStringLiteral("graph")), peers_(std::move(peers)) {}

HomePageGraph::~HomePageGraph() { *alive_ = false; }

GraphPageSources HomePageGraph::sources() const {
    GraphPageSources s;
    for (const std::shared_ptr<NoteEntry>& n : context().listedNotes()) s.notes << GraphNoteInput::of(*n);
    if (const std::shared_ptr<NoteEntry> current = context().currentNote()) s.currentNoteId = current->id();
    DerivedService& derived = DerivedService::instance();
    if (derived.isInitialized()) {
        s.links = [&derived](const QString& id) {
            QStringList out;
            for (const BacklinkIndexEntry& e : derived.getOutgoingLinksFrom(id)) out << e.targetNoteId;
            return out;
        };
        s.egoSlice = [&derived](const QString& centre, int depth, int limit) {
            QSet<QString> ids;
            for (const GraphSliceNode& n : derived.getGraphSlice(centre, depth, limit).nodes) ids.insert(n.id);
            ids.insert(centre);
            return ids;
        };
        s.rebuildIndex = [&derived] {
            auto running = derived.rebuildAll();
            Q_UNUSED(running)
        };
    }
    TagServiceV2& tags = TagServiceV2::instance();
    if (tags.isLoaded()) s.tags = &tags;
    s.clock = context().services().clock;
    s.timers = context().services().timers;
    return s;
}

void HomePageGraph::openGraphView() {
    auto running = runGraphPage();
    Q_UNUSED(running)
}

QCoro::Task<void> HomePageGraph::runGraphPage() {
    if (open_ || !context().isMounted()) co_return;
    QQuickItem* host = peers_.dialogHost ? peers_.dialogHost() : nullptr;
    if (!host) co_return;
    std::weak_ptr<bool> alive = alive_;
    if (!context().vaultFolder()) {
        ConfirmDialogOptions o;
        o.title = bilingual(QStringLiteral("Hint"), QStringLiteral("提示"));
        o.text = bilingual(QStringLiteral("Please open a vault first"), QStringLiteral("请先打开一个笔记库"));
        o.choices = {ConfirmChoice{QStringLiteral("ok"), bilingual(QStringLiteral("OK"), QStringLiteral("确定")), QStringLiteral("filled")}};
        auto showing = showConfirmDialog(host, o);
        co_await std::move(showing);
        co_return;
    }
    open_ = true;
    auto showing = GraphPage::showAsDialog(host, sources());
    const GraphPageResult result = co_await std::move(showing);
    if (alive.expired()) co_return;
    open_ = false;
    if (!context().isMounted()) co_return;
    switch (result.kind) {
    case GraphPageResult::Kind::none: break;
    case GraphPageResult::Kind::openNote:
        for (const std::shared_ptr<NoteEntry>& n : context().listedNotes()) {
            if (n->id() == result.id) {
                if (peers_.openNoteInTab) peers_.openNoteInTab(n);
                break;
            }
        }
        break;
    case GraphPageResult::Kind::whiteboard: {
        auto generating = generateGraphCanvasNote(result.notes, result.includeIsolated);
        co_await std::move(generating);
        break;
    }
    case GraphPageResult::Kind::filter:
        if (!result.id.isEmpty() && peers_.filterByTag) peers_.filterByTag(result.id);
        break;
    case GraphPageResult::Kind::editStyle:
        if (!result.id.isEmpty() && peers_.editTagStyle) peers_.editTagStyle(result.id);
        break;
    }
}

QCoro::Task<void> HomePageGraph::generateGraphCanvasNote(QList<GraphNoteInput> notes, bool includeIsolated) {
    if (generating_ || notes.isEmpty() || !context().isMounted()) co_return;
    generating_ = true;
    std::weak_ptr<bool> alive = alive_;
    const auto done = [this, alive] {
        if (!alive.expired()) generating_ = false;
    };
    // No co_await inside a conditional expression: g++ 12 destroys the
    // awaited task's temporaries twice there.
    bool unlocked = true;
    if (peers_.ensureUnlocked) {
        auto unlocking = peers_.ensureUnlocked(dhpg::purpose());
        unlocked = co_await std::move(unlocking);
    }
    if (alive.expired()) co_return;
    if (!unlocked) {
        done();
        co_return;
    }
    QString error;
    try {
        QSet<QString> ids;
        for (const GraphNoteInput& n : notes) ids.insert(n.id);
        QList<VaultGraphNoteInput> inputs;
        QList<VaultGraphLinkInput> links;
        QHash<QString, QString> names;
        DerivedService& derived = DerivedService::instance();
        const TagServiceV2& tags = TagServiceV2::instance();
        for (const GraphNoteInput& n : notes) {
            inputs << VaultGraphNoteInput{n.id, n.title, n.tags};
            if (derived.isInitialized()) {
                for (const BacklinkIndexEntry& e : derived.getOutgoingLinksFrom(n.id)) {
                    if (ids.contains(e.targetNoteId)) links << VaultGraphLinkInput{n.id, e.targetNoteId};
                }
            }
            for (const QString& t : n.tags) {
                if (names.contains(t)) continue;
                const TagNodePtr node = tags.isLoaded() ? tags.graph().getNode(t) : nullptr;
                names.insert(t, node ? node->name : t);
            }
        }
        const CanvasData canvas = VaultGraphCanvasBuilder::build(links, inputs, VaultGraphOptions{includeIsolated, 200, 5}, names);
        const QString title = bilingual(QStringLiteral("Knowledge Graph"), QStringLiteral("知识图谱"));
        QString id;
        if (peers_.createCanvasNote) {
            auto creating = peers_.createCanvasNote(canvas.toJson(), title);
            id = co_await std::move(creating);
        }
        if (alive.expired()) co_return;
        if (peers_.scanLibrary) {
            auto scanning = peers_.scanLibrary();
            co_await std::move(scanning);
        }
        if (alive.expired()) co_return;
        if (context().isMounted()) {
            for (const std::shared_ptr<NoteEntry>& n : context().listedNotes()) {
                if (n->id() == id) {
                    if (peers_.openNoteInTab) peers_.openNoteInTab(n);
                    break;
                }
            }
        }
    } catch (const std::exception& e) {
        error = failureMessage(e);
    }
    if (alive.expired()) co_return;
    done();
    if (!error.isEmpty() && context().isMounted()) {
        if (QQuickItem* host = peers_.dialogHost ? peers_.dialogHost() : nullptr) {
            ConfirmDialogOptions o;
            o.title = bilingual(QStringLiteral("Hint"), QStringLiteral("提示"));
            o.text = bilingual(QStringLiteral("Failed to generate whiteboard: "), QStringLiteral("生成白板失败: ")) + error;
            o.choices = {ConfirmChoice{QStringLiteral("ok"), bilingual(QStringLiteral("OK"), QStringLiteral("确定")), QStringLiteral("filled")}};
            auto showing = showConfirmDialog(host, o);
            co_await std::move(showing);
        }
    }
}
