#include "core/tags/tag_recommendation.h"

#include "utils/json.h"

namespace {

QString valueText(const Json& v) {
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    if (v.is_array()) {
        QStringList parts;
        for (const auto& e : v) parts.append(valueText(e));
        return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    if (v.is_object()) {
        QStringList parts;
        for (const auto& [k, e] : v.items())
            parts.append(QString::fromStdString(k) + QStringLiteral(": ") + valueText(e));
        return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    if (v.is_null()) return QStringLiteral("null");
    return json::dumpString(v);
}

}  // namespace

QString TagRecommendation::metadataText() const { return valueText(metadata.is_object() ? metadata : Json::object()); }

QString TagRecommendation::toString() const {
    return QStringLiteral("TagRecommendation(tagId: %1, confidence: %2, source: %3, reasons: [%4])")
        .arg(tagId, QString::number(confidence, 'f', 2), source, reasons.join(QStringLiteral(", ")));
}
