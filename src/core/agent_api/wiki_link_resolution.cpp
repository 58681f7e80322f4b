#include "core/agent_api/wiki_link_resolution.h"

#include "utils/errors.h"

namespace tessik::detail_wiki_link_resolution {

[[noreturn]] void wrongShape(const char* what) {
    throw TypeError(QStringLiteral("A note's %1 has the wrong type").arg(QLatin1String(what)),
                    QStringLiteral("笔记的 %1 类型错误").arg(QLatin1String(what)));
}

}  // namespace tessik::detail_wiki_link_resolution

ResolveDocOutcome resolveWikiLinksInDoc(Json& doc, const WikiLinkResolver& resolve) {
    namespace d = tessik::detail_wiki_link_resolution;
    ResolveDocOutcome out;
    if (!doc.is_object()) d::wrongShape("doc");
    auto blocks = doc.find("blocks");
    if (blocks == doc.end() || blocks->is_null()) return out;
    if (!blocks->is_object()) d::wrongShape("blocks");
    for (auto it = blocks->begin(); it != blocks->end(); ++it) {
        Json& block = it.value();
        if (!block.is_object()) d::wrongShape("block");
        auto content = block.find("content");
        if (content == block.end() || content->is_null()) continue;
        if (!content->is_object()) d::wrongShape("content");
        auto spans = content->find("spans");
        if (spans == content->end() || spans->is_null()) continue;
        if (!spans->is_array()) d::wrongShape("spans");
        for (Json& span : *spans) {
            if (!span.is_object()) continue;
            auto kind = span.find("kind");
            if (kind == span.end() || *kind != "wiki") continue;
            auto data = span.find("data");
            if (data == span.end() || data->is_null()) continue;
            if (!data->is_object()) d::wrongShape("link data");
            auto target = data->find("target");
            if (target == data->end() || target->is_null()) continue;
            if (!target->is_string()) d::wrongShape("link target");
            const std::string targetText = target->get<std::string>();
            auto known = data->find("targetNoteId");
            if (known != data->end() && !known->is_null()) {
                if (!known->is_string()) d::wrongShape("link target id");
                if (!known->get<std::string>().empty()) {
                    out.links.push_back(Json{{"target", targetText}, {"targetNoteId", *known}, {"status", "already_resolved"}});
                    continue;
                }
            }
            const std::optional<QString> id = resolve ? resolve(json::toQ(targetText)) : std::nullopt;
            if (!id) {
                out.links.push_back(Json{{"target", targetText}, {"targetNoteId", nullptr}, {"status", "unresolved"}});
                ++out.unresolvedCount;
                continue;
            }
            (*data)["targetNoteId"] = json::toStd(*id);
            out.links.push_back(Json{{"target", targetText}, {"targetNoteId", json::toStd(*id)}, {"status", "resolved"}});
            ++out.resolvedCount;
            out.changed = true;
        }
    }
    return out;
}

ResolveTargetPartition partitionResolveTargets(const QList<ResolveTarget>& records) {
    ResolveTargetPartition out;
    for (const ResolveTarget& r : records) {
        if (r.hasNp) ++out.skippedNpProtected;
        else out.targets << r.id;
    }
    return out;
}
