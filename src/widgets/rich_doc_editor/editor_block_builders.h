#pragma once
// The rich editor's block builders, in the order that decides which one
// renders a node. Each block kind adds its builders at its place from an
// install function of its own, listed once in editor_block_builders.cpp;
// the body asks every entry for each editor it builds, so a new block (a
// drawing, a whiteboard, a diagram) does not edit the body's list.
#include "widgets/blocks/block_component_frame.h"
#include "widgets/rich_doc_editor/framework/components.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <vector>

struct RichDocEditorParams;

struct NamedBuilder {
    QString name;
    docedit::BuilderPtr builder;
};

// Where a block's builders stand, first asked first; within a place, in the
// order they were added.
enum class BlockBuilderPlace {
    text,           // what adjusts every text block (italic spacing)
    rules,          // rules and collapsible blocks
    tables,         // only with a table host
    virtualBlocks,  // the pane's header and footer, from the parameters
    blocks,         // images, lists, tasks, assets, code, quotes, formulas
    drawings,       // diagrams, canvases, decks and drawings
    references,     // embeds and block references
    paragraphs,     // paragraph dressings the settings ask for
    framework,      // the framework's own defaults, last
};

class BlockBuilderRegistry {
public:
    // What an entry gives an editor of these parameters; nothing leaves it out.
    using Make = std::function<QList<NamedBuilder>(const RichDocEditorParams&, const blocks::BlockHostPtr&)>;
    using MakeOne = std::function<docedit::BuilderPtr(const blocks::BlockHostPtr&)>;

    void add(BlockBuilderPlace place, Make make);
    // A builder every editor gets, under `name`.
    void add(BlockBuilderPlace place, const QString& name, MakeOne make);
    QList<NamedBuilder> builders(const RichDocEditorParams& params, const blocks::BlockHostPtr& host) const;

    // The editor's block kinds, installed on first use.
    static const BlockBuilderRegistry& standard();

private:
    struct Entry {
        BlockBuilderPlace place;
        Make make;
    };
    std::vector<Entry> entries_;
};

// The builders of an editor of these parameters, in the order that decides
// who renders a node: the block kinds of standard(). Without a host, one is
// made from the parameters.
QList<NamedBuilder> editorComponentBuilders(const RichDocEditorParams& params, blocks::BlockHostPtr host = {});

// The install functions of the block kinds (standard() calls each once).
void installEditorTextBuilders(BlockBuilderRegistry& registry);
void installEditorBlockBuilders(BlockBuilderRegistry& registry);
