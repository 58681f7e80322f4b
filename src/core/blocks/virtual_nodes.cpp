#include "core/blocks/virtual_nodes.h"

namespace blocks {

bool NoteHeaderNode::hasEquivalentContent(const docedit::DocumentNode& other) const {
    const auto* o = dynamic_cast<const NoteHeaderNode*>(&other);
    return o && DocumentNode::hasEquivalentContent(other) && o->fields_ == fields_;
}

bool NoteFooterNode::hasEquivalentContent(const docedit::DocumentNode& other) const {
    const auto* o = dynamic_cast<const NoteFooterNode*>(&other);
    return o && DocumentNode::hasEquivalentContent(other) && o->noteId_ == noteId_ && o->incoming_ == incoming_ && o->outgoing_ == outgoing_;
}

}  // namespace blocks
