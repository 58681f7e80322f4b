#pragma once
// The Markdown last exported of the rich editor's document. An install hands
// over the document as it stands, to be exported the first time something
// reads it: a long note's export takes several frames, and most opens never
// need it (only an outside change's loop guard, a cached export or a draft
// that carries the Markdown do).
#include "core/blocks/block_side_data.h"
#include "core/doc_codec/markdown_writer.h"
#include "core/doc_editor/nodes.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

class ExportedMarkdown {
public:
    ExportedMarkdown& operator=(QString markdown) {
        deferred_.reset();
        text_ = std::move(markdown);
        return *this;
    }
    void clear() { *this = QString(); }
    // Nodes are immutable and the tables copied (shared until written): the
    // export reads the document of this moment whatever is edited after.
    void defer(QList<docedit::NodePtr> nodes, const blocks::BlockSideTables& tables) {
        text_.clear();
        deferred_ = Deferred{std::move(nodes), tables};
    }
    bool deferred() const { return deferred_.has_value(); }
    const QString& text() const {
        if (deferred_) {
            blocks::BlockSideTables tables = deferred_->tables;
            blocks::SideTablesScope scope(tables);
            text_ = doc_codec::exportMarkdown(deferred_->nodes);
            deferred_.reset();
        }
        return text_;
    }
    bool isEmpty() const { return text().isEmpty(); }

private:
    struct Deferred {
        QList<docedit::NodePtr> nodes;
        blocks::BlockSideTables tables;
    };
    mutable QString text_;
    mutable std::optional<Deferred> deferred_;
};
