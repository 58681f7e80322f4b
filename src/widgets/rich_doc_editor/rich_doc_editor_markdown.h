#pragma once
// The rich editor's node ids and its Markdown: the ids new nodes get
// ("n_" + microseconds + "_" + a sequence of this editor), Markdown and
// stored blocks read into nodes with them, and the document's export.
#include "core/doc_codec/block_reader.h"
#include "core/doc_codec/markdown_reader.h"
#include "core/doc_editor/nodes.h"
#include "utils/clock.h"

#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <memory>
#include <optional>

class EditorContext;
class ExportedMarkdown;
namespace blocks {
class BlockSideTables;
}

// What the ids and the Markdown need of the editor beyond its context.
class EditorMarkdownHost {
public:
    virtual ~EditorMarkdownHost() = default;
    // The note's task reminders and list numbers, active while reading or writing.
    virtual blocks::BlockSideTables& sideTables() const = 0;
    virtual ExportedMarkdown& lastExportedMarkdown() = 0;
    // While a large note loads, the document is a placeholder and this is
    // the Markdown being loaded (maybe empty); none otherwise.
    virtual std::optional<QString> markdownBeingLoaded() const = 0;
};

class EditorMarkdown {
public:
    EditorMarkdown(EditorContext& context, EditorMarkdownHost& host, std::shared_ptr<const Clock> clock);
    EditorMarkdown(const EditorMarkdown&) = delete;
    EditorMarkdown& operator=(const EditorMarkdown&) = delete;

    // "n_" + microseconds + "_" + a sequence of this editor.
    QString nid();
    // An id no node of the document has and none handed out since it was
    // installed.
    QString uniqueNid();
    // A document is installed: the ids handed out so far are its own.
    void forgetHandedOutIds() { usedNodeIds_.clear(); }

    QList<docedit::NodePtr> markdownToParagraphNodes(const QString& markdown);
    QString exportMarkdown() const;
    // The document as it stands becomes the last export, exported when first read.
    void deferExportOfDocument();
    // How stored blocks are read into this editor's nodes.
    doc_codec::BlockReadContext blockReadContext();

private:
    doc_codec::MarkdownReadContext readContext();

    EditorContext& context_;
    EditorMarkdownHost& host_;
    std::shared_ptr<const Clock> clock_;
    int seq_ = 0;
    QSet<QString> usedNodeIds_;
};
