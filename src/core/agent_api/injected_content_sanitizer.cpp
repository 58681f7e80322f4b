#include "core/agent_api/injected_content_sanitizer.h"

#include "utils/errors.h"

#include <QtCore/QRegularExpression>

QString stripDangerous(const QString& text) {
    static const QRegularExpression elements(
        QStringLiteral("<(script|iframe|object|embed|form|style)\\b[^>]*>[\\s\\S]*?</\\1>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression openings(QStringLiteral("<(script|iframe|object|embed|form)\\b[^>]*/?>"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression handlers(QStringLiteral("\\bon\\w+\\s*=\\s*(\"[^\"]*\"|'[^']*')"),
                                             QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    out.remove(elements);
    out.remove(openings);
    out.remove(handlers);
    return out;
}

bool isAllowedCanvasNode(const Json& node) {
    if (!node.is_object()) return true;
    auto type = node.find("type");
    if (type == node.end() || !type->is_string() || type->get<std::string>() != "web_embed") return true;
    auto url = node.find("url");
    if (url == node.end() || !url->is_string()) return false;
    const QString u = json::toQ(url->get<std::string>()).trimmed();
    return u.startsWith(QLatin1String("https://")) || u.startsWith(QLatin1String("http://")) ||
           u.startsWith(QLatin1String("qv://asset/"));
}

namespace tessik::detail_injected_content {

void cleanTexts(Json& object, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        auto it = object.find(key);
        if (it != object.end() && it->is_string()) *it = json::toStd(stripDangerous(json::toQ(it->get<std::string>())));
    }
}

}  // namespace tessik::detail_injected_content

void sanitizeInjectedCanvasInPlace(Json& canvas) {
    using tessik::detail_injected_content::cleanTexts;
    Json nodes = Json::array();
    for (const Json& entry : canvas.value("nodes", Json::array())) {
        Json node = entry;
        if (node.is_object()) {
            if (!isAllowedCanvasNode(node)) {
                throw StateError(QStringLiteral("web_embed node has invalid url scheme (only https/http/qv://asset allowed)"));
            }
            cleanTexts(node, {"text", "label", "embed_title", "embed_description", "embed_site_name"});
        }
        nodes.push_back(std::move(node));
    }
    canvas["nodes"] = std::move(nodes);
    Json edges = Json::array();
    for (const Json& entry : canvas.value("edges", Json::array())) {
        Json edge = entry;
        if (edge.is_object()) cleanTexts(edge, {"label"});
        edges.push_back(std::move(edge));
    }
    canvas["edges"] = std::move(edges);
}

void sanitizeInjectedDeckInPlace(Json& deck) {
    using tessik::detail_injected_content::cleanTexts;
    if (!deck.is_object()) throw TypeError(QStringLiteral("deck is not an object"), QStringLiteral("演示文稿不是对象"));
    cleanTexts(deck, {"title", "subtitle"});
    auto slides = deck.find("slides");
    if (slides == deck.end() || !slides->is_array()) return;
    Json copied = Json::array();
    for (const Json& entry : *slides) {
        Json slide = entry;
        if (slide.is_object()) {
            cleanTexts(slide, {"title", "subtitle", "body", "speaker_notes"});
            if (auto bullets = slide.find("bullets"); bullets != slide.end() && bullets->is_array()) {
                Json list = Json::array();
                for (const Json& b : *bullets) {
                    Json bullet = b;
                    if (bullet.is_object()) cleanTexts(bullet, {"text"});
                    list.push_back(std::move(bullet));
                }
                *bullets = std::move(list);
            }
            if (auto e = slide.find("emphasis"); e != slide.end() && e->is_object()) cleanTexts(*e, {"value", "label"});
            if (auto m = slide.find("media"); m != slide.end() && m->is_object()) cleanTexts(*m, {"caption"});
        }
        copied.push_back(std::move(slide));
    }
    *slides = std::move(copied);
}
