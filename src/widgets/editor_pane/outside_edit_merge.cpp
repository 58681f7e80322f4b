#include "widgets/editor_pane/outside_edit_merge.h"

#include "core/sync/block_level_merge.h"

#include <QtCore/QDebug>
#include <QtCore/QUuid>

namespace tessik::detail_outside_edit_merge {

const Json* blockOf(const Json& doc, const std::string& id) {
    const auto blocks = doc.find("blocks");
    if (blocks == doc.end() || !blocks->is_object()) return nullptr;
    const auto it = blocks->find(id);
    return it != blocks->end() && it->is_object() ? &*it : nullptr;
}

bool same(const Json* a, const Json* b) {
    return a && b && block_merge::canonicalBlockJson(*a) == block_merge::canonicalBlockJson(*b);
}

// The editor's version of a block under an id of its own, after `after` in the root.
void addAfter(Json& doc, const std::string& after, Json block) {
    const std::string id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    if (block.contains("id")) block["id"] = id;
    doc["blocks"][id] = std::move(block);
    Json& root = doc["root"];
    if (!root.is_array()) root = Json::array();
    for (auto it = root.begin(); it != root.end(); ++it) {
        if (it->is_string() && it->get<std::string>() == after) {
            root.insert(it + 1, id);
            return;
        }
    }
    root.push_back(id);
}

// The editor leaves an empty "attrs" and "spans" out where the store's first
// documents write them: such blocks are the same block.
Json withoutEmptyMembers(Json doc) {
    auto blocks = doc.find("blocks");
    if (blocks == doc.end() || !blocks->is_object()) return doc;
    for (auto it = blocks->begin(); it != blocks->end(); ++it) {
        if (!it->is_object()) continue;
        if (auto attrs = it->find("attrs"); attrs != it->end() && attrs->is_object() && attrs->empty()) it->erase(attrs);
        if (auto content = it->find("content"); content != it->end() && content->is_object()) {
            if (auto spans = content->find("spans"); spans != content->end() && spans->is_array() && spans->empty()) {
                content->erase(spans);
            }
        }
    }
    return doc;
}

}  // namespace tessik::detail_outside_edit_merge

Json outside_edit_merge::keepBoth(const std::optional<Json>& givenBase, const Json& givenTyped, const Json& givenWritten) {
    namespace d = tessik::detail_outside_edit_merge;
    std::optional<Json> base;
    if (givenBase) base = d::withoutEmptyMembers(*givenBase);
    const Json typed = d::withoutEmptyMembers(givenTyped);
    const Json written = d::withoutEmptyMembers(givenWritten);
    // The written side is the newer: where both changed a block it stays in place.
    Json local = Json::object();
    local["doc"] = typed;
    local["updated_at"] = 0;
    Json remote = Json::object();
    remote["doc"] = written;
    remote["updated_at"] = 1;
    std::optional<Json> ancestor;
    if (base) {
        ancestor = Json::object();
        (*ancestor)["doc"] = *base;
    }
    Json merged = written;
    try {
        BlockMergeResult r = block_merge::blockLevelMerge(ancestor, local, remote, 1);
        if (r.merged && r.merged->contains("doc")) merged = (*r.merged)["doc"];
    } catch (const std::exception& e) {
        qDebug().noquote() << "[EditorPane] merging typing into an outside edit:" << e.what();
    }
    const auto blocks = typed.find("blocks");
    if (blocks == typed.end() || !blocks->is_object()) return merged;
    for (auto it = blocks->begin(); it != blocks->end(); ++it) {
        if (!it->is_object()) continue;
        const Json* w = d::blockOf(written, it.key());
        const Json* b = base ? d::blockOf(*base, it.key()) : nullptr;
        if (!w || d::same(&*it, w)) continue;
        // Changed on both (or, with no ancestor, present on both and different).
        const bool typedChanged = !b || !d::same(&*it, b);
        const bool writtenChanged = !b || !d::same(w, b);
        if (typedChanged && writtenChanged) d::addAfter(merged, it.key(), *it);
    }
    return merged;
}

bool outside_edit_merge::sameBlocks(const Json& givenA, const Json& givenB) {
    namespace d = tessik::detail_outside_edit_merge;
    const Json a = d::withoutEmptyMembers(givenA);
    const Json b = d::withoutEmptyMembers(givenB);
    const auto rootA = a.find("root");
    const auto rootB = b.find("root");
    if (rootA == a.end() || rootB == b.end() || *rootA != *rootB || !rootA->is_array()) return false;
    const auto blocksA = a.find("blocks");
    const auto blocksB = b.find("blocks");
    if (blocksA == a.end() || blocksB == b.end() || !blocksA->is_object() || !blocksB->is_object()) return false;
    if (blocksA->size() != blocksB->size()) return false;
    for (auto it = blocksA->begin(); it != blocksA->end(); ++it) {
        if (!it->is_object() || !d::same(&*it, d::blockOf(b, it.key()))) return false;
    }
    return true;
}
