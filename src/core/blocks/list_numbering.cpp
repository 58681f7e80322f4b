#include "core/blocks/list_numbering.h"

#include <QtCore/QStringList>

#include <algorithm>
#include <map>

namespace blocks {

QString letterOf(qint64 n) {
    if (n <= 0) return QString::number(n);
    return QString(QChar(u'A' + char16_t((n - 1) % 26)));
}

QString romanOf(qint64 n) {
    if (n < 1 || n > 3999) return QString::number(n);
    static const struct {
        int value;
        const char* text;
    } kSteps[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
                  {40, "XL"},  {10, "X"},   {9, "IX"},  {5, "V"},    {4, "IV"},  {1, "I"}};
    QString out;
    for (const auto& step : kSteps) {
        while (n >= step.value) {
            out += QLatin1String(step.text);
            n -= step.value;
        }
    }
    return out;
}

QString chineseNumeralOf(qint64 n) {
    static const char16_t kDigits[] = u"〇一二三四五六七八九";
    if (n < 1 || n > 99) return QString::number(n);
    if (n < 10) return QString(QChar(kDigits[n]));
    QString out;
    const qint64 tens = n / 10;
    if (tens > 1) out += QChar(kDigits[tens]);
    out += QChar(u'十');
    if (n % 10) out += QChar(kDigits[n % 10]);
    return out;
}

QString numeralOf(qint64 n, NumeralStyle style) {
    switch (style) {
    case NumeralStyle::lowerAlpha: return letterOf(n).toLower();
    case NumeralStyle::upperAlpha: return letterOf(n);
    case NumeralStyle::lowerRoman: return romanOf(n).toLower();
    case NumeralStyle::upperRoman: return romanOf(n);
    case NumeralStyle::arabic: break;
    }
    return QString::number(n);
}

QString orderedMarkerText(qint64 n, int level, NumeralStyle numeral, OrderedListHierarchyStyle style,
                          const QList<qint64>& ancestors) {
    level = std::max(level, 0);
    const int form = level % 3;
    const QString dec = QString::number(n);
    switch (style) {
    case OrderedListHierarchyStyle::simple: {
        const QString s = numeralOf(n, numeral);
        if (form == 0) return s + u'.';
        if (form == 1) return s + u')';
        return u'(' + s + u')';
    }
    case OrderedListHierarchyStyle::academic:
        if (form == 0) return dec + u'.';
        if (form == 1) return letterOf(n).toLower() + u')';
        return romanOf(n).toLower() + u'.';
    case OrderedListHierarchyStyle::chinese:
        if (form == 0) return chineseNumeralOf(n) + u'、';
        if (form == 1) return u'（' + chineseNumeralOf(n) + u'）';
        return dec + u'.';
    case OrderedListHierarchyStyle::numeric: return dec + u'.';
    case OrderedListHierarchyStyle::outline: {
        if (level == 0 || ancestors.isEmpty()) return dec + u'.';
        QStringList parts;
        for (int i = 0; i < std::min<int>(level, int(ancestors.size())); ++i) parts << QString::number(ancestors[i]);
        parts << dec;
        return parts.join(u'.') + u'.';
    }
    }
    return dec + u'.';
}

BulletShape bulletShapeForDepth(int depth) {
    static const BulletShape kShapes[] = {BulletShape::filledCircle, BulletShape::hollowCircle,
                                          BulletShape::filledSquare, BulletShape::filledTriangle,
                                          BulletShape::hollowTriangle};
    return kShapes[((depth % 5) + 5) % 5];
}

bool breaksList(const docedit::DocumentNode& node, ListBreakBehavior behavior) {
    if (behavior == ListBreakBehavior::anyNonList) return !dynamic_cast<const docedit::ListItemNode*>(&node);
    if (dynamic_cast<const docedit::ParagraphNode*>(&node)) {
        const docedit::AttributionPtr type = node.metaAttribution(QStringLiteral("blockType"));
        if (!type) return false;
        const QString id = type->id();
        static const QStringList kHeadings{QStringLiteral("header1"), QStringLiteral("header2"),
                                           QStringLiteral("header3"), QStringLiteral("header4"),
                                           QStringLiteral("header5"), QStringLiteral("header6"),
                                           QStringLiteral("horizontalRule")};
        if (kHeadings.contains(id)) return true;
        return behavior == ListBreakBehavior::blockLevelOnly && id == QLatin1String("code_block");
    }
    return behavior == ListBreakBehavior::blockLevelOnly && node.kind() == QLatin1String("table");
}

QHash<QString, ListItemOverrides> computeListOverrides(
    const QList<docedit::NodePtr>& nodes, ListBreakBehavior behavior, OrderedListHierarchyStyle style,
    const std::function<std::optional<qint64>(const QString&)>& startNumber,
    const std::function<NumeralStyle(const docedit::ListItemNode&)>& numeralStyle) {
    struct Level {
        qint64 ordinal;
        NumeralStyle numeral;
    };
    QHash<QString, ListItemOverrides> out;
    out.reserve(nodes.size());
    // The item a walk back from each level would count on, until something ends the run.
    std::map<int, Level> open;
    // The latest ordered item per level, whatever came between: the outline's ancestors.
    std::map<int, qint64> lastOrdinal;
    std::optional<int> bulletRunMin;
    auto closeAbove = [&open](int level) { open.erase(open.upper_bound(level), open.end()); };

    for (const auto& node : nodes) {
        const auto* item = dynamic_cast<const docedit::ListItemNode*>(node.get());
        if (!item) {
            bulletRunMin.reset();
            if (breaksList(*node, behavior)) open.clear();
            continue;
        }
        const int a = item->indent();
        ListItemOverrides o;
        if (item->type() == docedit::ListItemType::Unordered) {
            o.relativeDepth = a - std::min(a, bulletRunMin.value_or(a));
            bulletRunMin = std::min(a, bulletRunMin.value_or(a));
            closeAbove(a);
            out.insert(item->id(), o);
            continue;
        }
        bulletRunMin.reset();
        const NumeralStyle numeral = numeralStyle ? numeralStyle(*item) : NumeralStyle::arabic;
        if (const auto start = startNumber ? startNumber(item->id()) : std::nullopt) {
            o.ordinal = *start;
        } else if (auto it = open.find(a); it != open.end() && it->second.numeral == numeral) {
            o.ordinal = it->second.ordinal + 1;
        }
        if (style == OrderedListHierarchyStyle::outline && a > 0) {
            for (int level = 0; level < a; ++level) {
                auto it = lastOrdinal.find(level);
                o.ancestors << (it == lastOrdinal.end() ? 1 : it->second);
            }
        }
        open[a] = Level{o.ordinal, numeral};
        closeAbove(a);
        lastOrdinal[a] = o.ordinal;
        out.insert(item->id(), o);
    }
    return out;
}

}  // namespace blocks
