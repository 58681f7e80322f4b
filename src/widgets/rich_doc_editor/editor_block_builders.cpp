#include "widgets/rich_doc_editor/editor_block_builders.h"

#include "utils/color_utils.h"
#include "widgets/blocks/qvnote_asset_block_builder.h"
#include "widgets/blocks/qvnote_code_block_builder.h"
#include "widgets/blocks/qvnote_collapsible_block.h"
#include "widgets/blocks/qvnote_embed_ref_builders.h"
#include "widgets/blocks/qvnote_hr_builder.h"
#include "widgets/blocks/qvnote_deck_block_builder.h"
#include "widgets/blocks/qvnote_ink_canvas_block_builder.h"
#include "widgets/canvas/qvnote_canvas_block_builder.h"
#include "widgets/blocks/qvnote_list_task_builders.h"
#include "widgets/blocks/qvnote_math_block_builder.h"
#include "widgets/blocks/qvnote_paragraph_dressing_builders.h"
#include "widgets/diagram/qvnote_diagram_builder.h"
#include "widgets/rich_doc_editor/rich_doc_editor_body.h"
#include "widgets/rich_doc_editor/rich_doc_editor_params.h"
#include "widgets/table/qv_table_component_builder.h"

#include <algorithm>

void BlockBuilderRegistry::add(BlockBuilderPlace place, Make make) { entries_.push_back(Entry{place, std::move(make)}); }

void BlockBuilderRegistry::add(BlockBuilderPlace place, const QString& name, MakeOne make) {
    add(place, [name, make = std::move(make)](const RichDocEditorParams&, const blocks::BlockHostPtr& host) {
        return QList<NamedBuilder>{NamedBuilder{name, make(host)}};
    });
}

QList<NamedBuilder> BlockBuilderRegistry::builders(const RichDocEditorParams& params,
                                                   const blocks::BlockHostPtr& host) const {
    std::vector<const Entry*> ordered;
    ordered.reserve(entries_.size());
    for (const Entry& e : entries_) ordered.push_back(&e);
    std::stable_sort(ordered.begin(), ordered.end(), [](const Entry* a, const Entry* b) { return a->place < b->place; });
    QList<NamedBuilder> out;
    for (const Entry* e : ordered) out << e->make(params, host);
    return out;
}

const BlockBuilderRegistry& BlockBuilderRegistry::standard() {
    static const BlockBuilderRegistry registry = [] {
        BlockBuilderRegistry r;
        installEditorTextBuilders(r);
        installEditorBlockBuilders(r);
        return r;
    }();
    return registry;
}

// ---- The editor's own block kinds ------------------------------------------------

void installEditorTextBuilders(BlockBuilderRegistry& r) {
    using P = BlockBuilderPlace;
    r.add(P::text, QStringLiteral("italicSpacing"), [](const blocks::BlockHostPtr&) { return std::make_shared<ItalicSpacingBuilder>(); });
    // The pane's header and footer blocks come with the parameters.
    r.add(P::virtualBlocks, [](const RichDocEditorParams& params, const blocks::BlockHostPtr&) {
        QList<NamedBuilder> out;
        int i = 0;
        for (const auto& b : params.virtualBlockBuilders) out << NamedBuilder{QStringLiteral("virtual%1").arg(i++), b};
        return out;
    });
    r.add(P::paragraphs, [](const RichDocEditorParams& params, const blocks::BlockHostPtr& host) {
        QList<NamedBuilder> out;
        if (params.dropCapEnabled) {
            const QColor ink = params.fontColorHex.isEmpty() ? QColor(Qt::black) : parseHexColor(params.fontColorHex);
            out << NamedBuilder{QStringLiteral("dropCap"), std::make_shared<blocks::QVDropCapParagraphBuilder>(host, true, ink)};
        }
        if (params.firstLineIndent) {
            out << NamedBuilder{QStringLiteral("firstLineIndent"),
                                std::make_shared<blocks::QVFirstLineIndentParagraphBuilder>(true, 2 * host->baseFontSize)};
        }
        return out;
    });
    r.add(P::framework, [](const RichDocEditorParams&, const blocks::BlockHostPtr&) {
        static const char* kFramework[] = {"paragraph", "listItem", "task", "image", "horizontalRule"};
        QList<NamedBuilder> out;
        const auto defaults = docedit::defaultComponentBuilders();
        for (int k = 0; k < defaults.size(); ++k) {
            out << NamedBuilder{QStringLiteral("framework.") + QLatin1String(k < 5 ? kFramework[k] : "other"), defaults[k]};
        }
        return out;
    });
}

void installEditorBlockBuilders(BlockBuilderRegistry& r) {
    using P = BlockBuilderPlace;
    using Host = blocks::BlockHostPtr;
    r.add(P::rules, QStringLiteral("hr"), [](const Host& h) { return std::make_shared<blocks::QVHrComponentBuilder>(h); });
    r.add(P::rules, QStringLiteral("collapsible"),
          [](const Host& h) { return std::make_shared<blocks::QVCollapsibleBlockComponentBuilder>(h); });
    r.add(P::tables, [](const RichDocEditorParams&, const Host& h) {
        QList<NamedBuilder> out;
        if (h->tableHost) out << NamedBuilder{QStringLiteral("table"), std::make_shared<QVTableComponentBuilder>(h)};
        return out;
    });
    r.add(P::blocks, QStringLiteral("imageProxy"), [](const Host& h) { return std::make_shared<ImageProxyBuilder>(h); });
    r.add(P::blocks, QStringLiteral("imageCaption"),
          [](const Host& h) { return std::make_shared<blocks::QVImageCaptionComponentBuilder>(h); });
    r.add(P::blocks, QStringLiteral("listItem"), [](const Host& h) { return std::make_shared<blocks::QVListItemComponentBuilder>(h); });
    r.add(P::blocks, QStringLiteral("task"), [](const Host& h) { return std::make_shared<blocks::QVTaskComponentBuilder>(h); });
    r.add(P::blocks, QStringLiteral("asset"), [](const Host& h) { return std::make_shared<blocks::QVAssetBlockComponentBuilder>(h); });
    r.add(P::blocks, QStringLiteral("codeBlock"), [](const Host& h) { return std::make_shared<blocks::QVCodeBlockComponentBuilder>(h); });
    r.add(P::blocks, QStringLiteral("blockquote"),
          [](const Host& h) { return std::make_shared<blocks::QVBlockquoteComponentBuilder>(h); });
    r.add(P::blocks, QStringLiteral("mathBlock"), [](const Host& h) { return std::make_shared<blocks::QVMathBlockComponentBuilder>(h); });
    r.add(P::drawings, [](const RichDocEditorParams&, const Host& h) {
        QList<NamedBuilder> out;
        if (h->diagrams) {
            out << NamedBuilder{QStringLiteral("diagram"),
                                std::make_shared<blocks::QVDiagramComponentBuilder>(h, h->diagrams, h->diagramViews)};
        }
        if (h->canvases) {
            out << NamedBuilder{QStringLiteral("canvas"),
                                std::make_shared<blocks::QVCanvasBlockBuilder>(h, h->canvases, h->canvasViews)};
        }
        return out;
    });
    r.add(P::drawings, QStringLiteral("deck"), [](const Host& h) { return std::make_shared<blocks::QVDeckBlockBuilder>(h); });
    r.add(P::drawings, QStringLiteral("inkCanvas"),
          [](const Host& h) { return std::make_shared<blocks::QVInkCanvasBlockBuilder>(h); });
    r.add(P::references, QStringLiteral("embed"), [](const Host& h) { return std::make_shared<blocks::QVEmbedBlockComponentBuilder>(h); });
    r.add(P::references, QStringLiteral("refBlock"), [](const Host& h) { return std::make_shared<blocks::QVRefBlockSimpleBuilder>(h); });
}
