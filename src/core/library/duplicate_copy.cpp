#include "core/library/duplicate_copy.h"

#include "core/vault/cross_vault_transfer.h"

#include <map>

namespace library {

Json duplicateDocument(const Json& source, const QString& newTitle, qint64 createdMs, qint64 updatedMs) {
    Json copy = CrossVaultTransfer::deepCopyAndReId(source);
    if (!copy.is_object()) return copy;
    // Block keys keep their order through the re-keying, so old and new ids pair up by position.
    std::map<std::string, std::string> newIds;
    const auto srcDoc = source.find("doc");
    const auto dstDoc = copy.find("doc");
    if (srcDoc != source.end() && srcDoc->is_object() && dstDoc != copy.end() && dstDoc->is_object()) {
        const auto sb = srcDoc->find("blocks");
        const auto db = dstDoc->find("blocks");
        if (sb != srcDoc->end() && sb->is_object() && db != dstDoc->end() && db->is_object() && sb->size() == db->size()) {
            auto d = db->begin();
            for (auto s = sb->begin(); s != sb->end(); ++s, ++d) newIds[s.key()] = d.key();
        }
    }
    if (auto meta = copy.find("meta"); meta != copy.end() && meta->is_object()) {
        (*meta)["title"] = json::toStd(newTitle);
        (*meta)["created_at"] = createdMs;
        (*meta)["updated_at"] = updatedMs;
        (*meta)["pinned"] = false;
        if (auto anchors = meta->find("page_ink_anchors"); anchors != meta->end() && anchors->is_array()) {
            for (Json& a : *anchors) {
                if (!a.is_object()) continue;
                auto block = a.find("block");
                if (block == a.end() || !block->is_string()) continue;
                if (auto n = newIds.find(block->get<std::string>()); n != newIds.end()) *block = n->second;
            }
        }
    }
    copy["derived"] = nullptr;
    return copy;
}

}  // namespace library
