#include "models/ink/page_ink_anchor.h"

#include "utils/json_read.h"

#include <QtCore/QHashFunctions>
#include <QtCore/QLocale>

#include <cmath>
#include <limits>

Json PageInkAnchor::toJson(qint64 strokeId) const {
    Json o = Json::object();
    o["id"] = strokeId;
    o["block"] = json::toStd(block);
    o["dy"] = dy;
    return o;
}

QString PageInkAnchor::toString() const {
    return QStringLiteral("PageInkAnchor(block: %1, dy: %2)").arg(block, QString::number(dy, 'g', QLocale::FloatingPointShortest));
}

size_t qHash(const PageInkAnchor& a, size_t seed) { return qHashMulti(seed, a.block, a.dy); }

Json encodePageInkAnchors(const PageInkAnchors& anchors) {
    Json out = Json::array();
    for (const auto& [id, anchor] : anchors) out.push_back(anchor.toJson(id));
    return out;
}

PageInkAnchors decodePageInkAnchors(const Json& value) {
    PageInkAnchors out;
    if (!value.is_array()) return out;
    for (const Json& e : value) {
        if (!e.is_object()) continue;
        auto id = e.find("id");
        auto block = e.find("block");
        auto dy = e.find("dy");
        if (id == e.end() || !id->is_number() || block == e.end() || !block->is_string() || dy == e.end() ||
            !dy->is_number()) {
            continue;
        }
        const std::optional<qint64> strokeId = json_read::truncatedInteger(*id);
        if (!strokeId) continue;
        out.insert(*strokeId, PageInkAnchor{json::toQ(block->get_ref<const std::string&>()), dy->get<double>()});
    }
    return out;
}

std::optional<double> pageInkStrokeRefY(const InkStroke& stroke) {
    if (stroke.points.isEmpty()) return std::nullopt;
    double top = stroke.points.first().y();
    for (const InkPoint& p : stroke.points) top = std::min(top, p.y());
    return top;
}

int pageInkMaxPageIndex(int pages, double offset, double dudE, double pageHeight) {
    Q_UNUSED(pages)
    if (!(pageHeight > 0) || !(dudE >= 0)) return 0;
    const double index = std::floor((offset + dudE) / pageHeight);
    // Held to int: a stray reach of 1e300 must not make the cast undefined.
    if (std::isnan(index)) return 0;
    if (index >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (index <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(index);
}

bool pageInkShouldReloadForLateBlobId(const std::optional<QString>& loadedBlobId,
                                      const std::optional<QString>& newBlobId,
                                      const std::optional<QString>& oldBlobId, int strokeCount) {
    return newBlobId && newBlobId != oldBlobId && !loadedBlobId && strokeCount == 0;
}
