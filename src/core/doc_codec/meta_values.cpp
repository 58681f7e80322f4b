#include "core/doc_codec/meta_values.h"

namespace doc_codec {

QVariant metaValueFromJson(const Json& value) {
    switch (value.type()) {
    case Json::value_t::string:
        return json::toQ(value.get_ref<const std::string&>());
    case Json::value_t::boolean:
        return value.get<bool>();
    case Json::value_t::number_integer:
        return QVariant::fromValue<qlonglong>(value.get<qint64>());
    case Json::value_t::number_unsigned:
        return QVariant::fromValue<qulonglong>(value.get<quint64>());
    case Json::value_t::number_float:
        return value.get<double>();
    case Json::value_t::null:
    case Json::value_t::discarded:
        return {};
    default:
        return jsonVariant(value);
    }
}

Json jsonFromMetaValue(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<Json>()) return value.value<Json>();
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return value.toLongLong();
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
        return value.toULongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    case QMetaType::QString:
        return json::toStd(value.toString());
    case QMetaType::QVariantMap: {
        Json o = Json::object();
        const QVariantMap m = value.toMap();
        for (auto it = m.cbegin(); it != m.cend(); ++it) o[json::toStd(it.key())] = jsonFromMetaValue(it.value());
        return o;
    }
    case QMetaType::QVariantList: {
        Json a = Json::array();
        for (const QVariant& v : value.toList()) a.push_back(jsonFromMetaValue(v));
        return a;
    }
    case QMetaType::QStringList:
        return json::fromStringList(value.toStringList());
    default:
        return nullptr;
    }
}

bool metaIsInteger(const QVariant& value) {
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool metaIsNumber(const QVariant& value) {
    const int id = value.metaType().id();
    return metaIsInteger(value) || id == QMetaType::Double || id == QMetaType::Float;
}

std::optional<Json> metaObject(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<Json>()) {
        const Json j = value.value<Json>();
        if (j.is_object()) return j;
        return std::nullopt;
    }
    if (value.metaType().id() == QMetaType::QVariantMap) return jsonFromMetaValue(value);
    return std::nullopt;
}

std::optional<QString> metaString(const docedit::DocumentNode& node, const QString& key) {
    // Looked up in place: most keys are absent, and a copied value cost more than the look-up.
    const auto it = node.metadata().constFind(key);
    if (it == node.metadata().constEnd() || it->metaType().id() != QMetaType::QString) return std::nullopt;
    return it->toString();
}

std::optional<double> metaNumber(const docedit::DocumentNode& node, const QString& key) {
    const QVariant v = node.meta(key);
    if (!metaIsNumber(v)) return std::nullopt;
    return v.toDouble();
}

bool blockTypeIs(const docedit::DocumentNode& node, const QString& id) {
    if (node.metaIsAttribution(QStringLiteral("blockType"), id)) return true;
    const QVariant v = node.meta(QStringLiteral("blockType"));
    return v.metaType().id() == QMetaType::QString && v.toString() == id;
}

bool hasBlockType(const docedit::DocumentNode& node) {
    return node.metadata().contains(QStringLiteral("blockType"));
}

}  // namespace doc_codec
