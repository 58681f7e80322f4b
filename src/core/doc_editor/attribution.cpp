#include "core/doc_editor/attribution.h"

#include <QtCore/QHash>
#include <QtCore/QMutex>

#include <atomic>
#include <chrono>
#include <typeinfo>

namespace docedit {

bool Attribution::canCoexistWith(const Attribution& other) const {
    return other.id() != id() || equals(other);
}

QString Attribution::toString() const { return id(); }

bool sameAttribution(const AttributionPtr& a, const AttributionPtr& b) {
    if (a == b) return true;
    if (!a || !b) return false;
    return a->equals(*b);
}

bool containsAttribution(const AttributionList& list, const AttributionPtr& a) {
    for (const auto& x : list) {
        if (sameAttribution(x, a)) return true;
    }
    return false;
}

bool containsAttributionId(const AttributionList& list, const QString& id) {
    for (const auto& x : list) {
        if (x && x->id() == id) return true;
    }
    return false;
}

bool NamedAttribution::equals(const Attribution& other) const {
    // Text spans compare attributions on every change: the exact type is
    // told apart without a cast or a copy of the id.
    if (typeid(other) == typeid(NamedAttribution)) return static_cast<const NamedAttribution&>(other).id_ == id_;
    return dynamic_cast<const NamedAttribution*>(&other) && other.id() == id_;
}

AttributionPtr named(const QString& id) {
    static QMutex mutex;
    static QHash<QString, AttributionPtr> interned;
    QMutexLocker lock(&mutex);
    auto it = interned.find(id);
    if (it != interned.end()) return *it;
    auto made = std::make_shared<NamedAttribution>(id);
    interned.insert(id, made);
    return made;
}

bool LinkAttribution::equals(const Attribution& other) const {
    auto o = dynamic_cast<const LinkAttribution*>(&other);
    return o && o->url_ == url_;
}

QString LinkAttribution::toString() const { return QStringLiteral("link(%1)").arg(url_); }

bool ValueAttribution::equals(const Attribution& other) const {
    auto o = dynamic_cast<const ValueAttribution*>(&other);
    return o && o->id_ == id_ && o->value_ == value_;
}

QString ValueAttribution::toString() const { return QStringLiteral("%1(%2)").arg(id_, value_); }

bool QvFontSizeAttribution::equals(const Attribution& other) const {
    auto o = dynamic_cast<const QvFontSizeAttribution*>(&other);
    return o && o->scale_ == scale_;
}

QString QvFontSizeAttribution::toString() const {
    return QStringLiteral("font_size(%1)").arg(scale_);
}

WikiSyntaxAttribution::WikiSyntaxAttribution() {
    const qint64 micros =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // A process-wide sequence tells apart instances made in one microsecond.
    static std::atomic<quint64> sequence{0};
    key_ = QStringLiteral("%1_%2").arg(micros).arg(++sequence);
}

bool WikiSyntaxAttribution::equals(const Attribution& other) const {
    const auto* o = dynamic_cast<const WikiSyntaxAttribution*>(&other);
    return o && o->key_ == key_;
}

QString WikiSyntaxAttribution::toString() const {
    return QStringLiteral("wiki_syntax(%1)").arg(key_);
}

}  // namespace docedit
