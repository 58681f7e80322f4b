#include "core/sync/tag_graph_merge.h"

#include "utils/errors.h"

#include <QtCore/QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace tessik::detail_tag_graph_merge {

TypeError wrong(const char* what) {
    return TypeError(QStringLiteral("Tag file merge: \"%1\" has the wrong type").arg(QLatin1String(what)),
                     QStringLiteral("标签文件合并：\"%1\" 类型错误").arg(QLatin1String(what)));
}

qint64 truncated(const Json& v) {
    if (v.is_number_unsigned()) {
        return qint64(std::min<std::uint64_t>(v.get<std::uint64_t>(), std::uint64_t(std::numeric_limits<qint64>::max())));
    }
    if (v.is_number_integer()) return v.get<qint64>();
    const double d = v.get<double>();
    return std::isfinite(d) && std::fabs(d) < 9.2e18 ? static_cast<qint64>(d) : 0;
}

// "tags" with every value that is not an object made an empty object.
Json extractTags(const Json& file) {
    Json out = Json::object();
    auto it = file.find("tags");
    if (it == file.end() || it->is_null()) return out;
    if (!it->is_object()) throw wrong("tags");
    for (auto t = it->begin(); t != it->end(); ++t) out[t.key()] = t.value().is_object() ? t.value() : Json::object();
    return out;
}

std::vector<std::string> extractStringList(const Json& file, const char* key) {
    std::vector<std::string> out;
    auto it = file.find(key);
    if (it == file.end() || it->is_null()) return out;
    if (!it->is_array()) throw wrong(key);
    for (const Json& v : *it) {
        if (v.is_string()) out.push_back(v.get<std::string>());
    }
    return out;
}

std::vector<std::pair<std::string, qint64>> extractIntMap(const Json& file) {
    std::vector<std::pair<std::string, qint64>> out;
    auto it = file.find("suppressed_edges");
    if (it == file.end() || it->is_null()) return out;
    if (!it->is_object()) throw wrong("suppressed_edges");
    for (auto e = it->begin(); e != it->end(); ++e) {
        if (!e.value().is_number()) throw wrong("suppressed_edges");
        out.emplace_back(e.key(), truncated(e.value()));
    }
    return out;
}

qint64 timeField(const Json& tag, const char* key) {
    auto it = tag.find(key);
    if (it == tag.end() || it->is_null()) return 0;
    if (!it->is_number()) throw wrong(key);
    return truncated(*it);
}

qint64 tagTimestamp(const Json& tag) {
    return std::max({timeField(tag, "last_used_at"), timeField(tag, "created_at"), timeField(tag, "deleted_at")});
}

bool same(const Json& a, const Json& b) { return json::dump(a) == json::dump(b); }

std::vector<std::string> unionOf(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    std::vector<std::string> out = a;
    std::set<std::string> seen(a.begin(), a.end());
    for (const std::string& s : b) {
        if (seen.insert(s).second) out.push_back(s);
    }
    return out;
}

Json listJson(const std::vector<std::string>& items) {
    Json out = Json::array();
    for (const std::string& s : items) out.push_back(s);
    return out;
}

}  // namespace tessik::detail_tag_graph_merge

namespace tag_graph_merge {

bool isTagFile(const QString& path) {
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    return name == QLatin1String("tag_graph_v2.json") || name == QLatin1String("tag_styles_v2.json");
}

TagGraphMergeResult tagGraphMerge(const std::optional<Json>& base, const Json& local, const Json& remote) {
    namespace d = tessik::detail_tag_graph_merge;
    const Json tl = d::extractTags(local);
    const Json tr = d::extractTags(remote);
    const Json tb = base ? d::extractTags(*base) : Json::object();

    TagGraphMergeResult result;
    Json tags = Json::object();
    std::vector<std::string> ids;
    for (auto it = tl.begin(); it != tl.end(); ++it) ids.push_back(it.key());
    for (auto it = tr.begin(); it != tr.end(); ++it) {
        if (!tl.contains(it.key())) ids.push_back(it.key());
    }
    for (const std::string& id : ids) {
        const Json* l = tl.contains(id) ? &tl.at(id) : nullptr;
        const Json* r = tr.contains(id) ? &tr.at(id) : nullptr;
        const Json* b = tb.contains(id) ? &tb.at(id) : nullptr;
        if (l && !r) {
            // Removed on the other side: gone, unless this side edited it since.
            if (b && d::same(*l, *b)) {
                ++result.autoCount;
            } else {
                tags[id] = *l;
                ++(b ? result.autoCount : result.addedCount);
            }
            continue;
        }
        if (r && !l) {
            if (b && d::same(*r, *b)) {
                ++result.autoCount;
            } else {
                tags[id] = *r;
                ++(b ? result.autoCount : result.addedCount);
            }
            continue;
        }
        if (d::same(*l, *r)) {
            tags[id] = *l;
        } else if (b && d::same(*b, *l)) {
            tags[id] = *r;
            ++result.autoCount;
        } else if (b && d::same(*b, *r)) {
            tags[id] = *l;
            ++result.autoCount;
        } else {
            tags[id] = d::tagTimestamp(*r) > d::tagTimestamp(*l) ? *r : *l;
            ++result.lwwCount;
        }
    }

    const std::vector<std::string> blocked =
        d::unionOf(d::extractStringList(local, "blocked_edges"), d::extractStringList(remote, "blocked_edges"));
    const std::vector<std::string> superParents = d::unionOf(d::extractStringList(local, "allowed_super_parents"),
                                                             d::extractStringList(remote, "allowed_super_parents"));
    Json suppressed = Json::object();
    for (const auto& [key, value] : d::extractIntMap(local)) suppressed[key] = value;
    for (const auto& [key, value] : d::extractIntMap(remote)) {
        if (!suppressed.contains(key) || value > suppressed[key].get<qint64>()) suppressed[key] = value;
    }

    Json out = Json::object();
    out["version"] = 3;
    out["tags"] = std::move(tags);
    if (!blocked.empty()) out["blocked_edges"] = d::listJson(blocked);
    if (!suppressed.empty()) out["suppressed_edges"] = std::move(suppressed);
    if (!superParents.empty()) out["allowed_super_parents"] = d::listJson(superParents);
    out["inference_version"] = 1;
    result.text = json::dump(out);
    return result;
}

QByteArray tagStylesMerge(const std::optional<Json>& base, const Json& local, const Json& remote) {
    namespace d = tessik::detail_tag_graph_merge;
    if (!local.is_object() || !remote.is_object()) throw d::wrong("styles");
    const Json* b = base && base->is_object() ? &*base : nullptr;
    Json out = Json::object();
    for (auto it = local.begin(); it != local.end(); ++it) {
        auto r = remote.find(it.key());
        if (r == remote.end() || d::same(it.value(), *r)) {
            out[it.key()] = it.value();
            continue;
        }
        auto bv = b ? b->find(it.key()) : Json::const_iterator();
        const bool onlyLocalChanged = b && bv != b->end() && !d::same(*bv, it.value()) && d::same(*bv, *r);
        out[it.key()] = onlyLocalChanged ? it.value() : *r;
    }
    for (auto it = remote.begin(); it != remote.end(); ++it) {
        if (!local.contains(it.key())) out[it.key()] = it.value();
    }
    return json::dump(out);
}

}  // namespace tag_graph_merge
