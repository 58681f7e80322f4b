#include "models/primary_json_inject.h"

#include "utils/errors.h"

#include <string>
#include <vector>

namespace {

Json emptyParagraph(const std::string& id) {
    Json content = Json::object();
    content["text"] = "";
    content["spans"] = Json::array();
    Json b = Json::object();
    b["id"] = id;
    b["type"] = "paragraph";
    b["attrs"] = Json::object();
    b["content"] = std::move(content);
    return b;
}

InjectResult inject(const char* type, const char* dataKey, bool replace, const Json& data, Json& document, qint64 nowUs,
                    qint64 nowMs) {
    const std::string stamp = std::to_string(nowUs);
    const std::string blockId = std::string("b_") + type + "_" + stamp;
    const std::string trailId = std::string("b_") + type + "_trail_" + stamp;
    if (!document.is_object()) document = Json::object();
    Json& doc = document["doc"];
    if (!doc.is_object()) doc = Json::object();
    if (!doc.contains("root") || !doc["root"].is_array()) doc["root"] = Json::array();
    if (!doc.contains("blocks") || !doc["blocks"].is_object()) doc["blocks"] = Json::object();
    for (const Json& id : doc["root"]) {
        if (!id.is_string()) throw TypeError(QStringLiteral("\"root\" must hold block ids"), QStringLiteral("“root”必须只含块 id"));
    }

    int replaced = 0;
    if (replace) {
        Json& blocks = doc["blocks"];
        std::vector<std::string> gone;
        for (auto it = blocks.begin(); it != blocks.end(); ++it) {
            if (it->is_object() && it->value("type", Json()) == type) gone.push_back(it.key());
        }
        Json& root = doc["root"];
        for (const std::string& id : gone) {
            blocks.erase(id);
            for (auto r = root.begin(); r != root.end(); ++r) {
                if (r->get_ref<const std::string&>() == id) {
                    root.erase(r);
                    break;
                }
            }
        }
        replaced = int(gone.size());
    }

    Json content = Json::object();
    content[dataKey] = data;
    Json block = Json::object();
    block["id"] = blockId;
    block["type"] = type;
    block["content"] = std::move(content);
    doc["root"].push_back(blockId);
    doc["blocks"][blockId] = std::move(block);
    doc["root"].push_back(trailId);
    doc["blocks"][trailId] = emptyParagraph(trailId);

    auto meta = document.find("meta");
    if (meta != document.end() && meta->is_object()) {
        (*meta)["updated_at"] = nowMs;
        if (std::string(type) == "deck") (*meta)["is_deck"] = true;
    }
    return {QString::fromStdString(blockId), replaced};
}

}  // namespace

InjectResult injectDeckIntoPrimaryJson(const QString& mode, const Json& deckData, Json& document, qint64 nowUs,
                                       qint64 nowMs) {
    return inject("deck", "deck_data", mode == QLatin1String("replace_decks"), deckData, document, nowUs, nowMs);
}

InjectResult injectCanvasIntoPrimaryJson(const QString& mode, const Json& canvasData, Json& document, qint64 nowUs,
                                         qint64 nowMs) {
    return inject("canvas", "canvas_data", mode == QLatin1String("replace_canvases"), canvasData, document, nowUs, nowMs);
}

bool isValidInjectCanvasNoteId(const QString& id) {
    if (id.isEmpty() || id.size() > 128) return false;
    for (QChar c : id) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '-';
        if (!ok) return false;
    }
    return true;
}
