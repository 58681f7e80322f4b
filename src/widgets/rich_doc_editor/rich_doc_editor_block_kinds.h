#pragma once
// What kind of block a paragraph or node is: nearly every part of the editor
// asks, and the answer reads the node alone.
#include <memory>

namespace docedit {
class DocumentNode;
class ParagraphNode;
}  // namespace docedit

// A rule, stored or typed as its Markdown ("---", "***", ...).
bool isHrNode(const docedit::ParagraphNode& paragraph);
bool isCodeBlockNode(const docedit::ParagraphNode& paragraph);
// A block the caret steps over whole: rules, assets, formulas, code, diagrams and canvases.
bool isAtomicParagraphNode(const docedit::ParagraphNode& paragraph);
// A block with an editor of its own inside: pictures, diagrams and canvases.
bool isEmbeddedBlockNode(const std::shared_ptr<const docedit::DocumentNode>& node);
