#include "core/library/date_tree.h"

#include "models/note_model.h"

#include <QtCore/QDateTime>

#include <algorithm>
#include <map>

namespace library::date_tree {

QString yearKey(int year) { return QStringLiteral("Y%1").arg(year); }

QString monthKey(int year, int month) { return QStringLiteral("Y%1-M%2").arg(year).arg(month); }

QString dayKey(int year, int month, int day) {
    return QStringLiteral("D%1-%2-%3").arg(year).arg(month, 2, 10, QLatin1Char('0')).arg(day, 2, 10, QLatin1Char('0'));
}

QString monthName(int month, bool chinese) {
    static const char* const names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (month < 1 || month > 12) return {};
    return chinese ? QStringLiteral("%1月").arg(month) : QString::fromLatin1(names[month - 1]);
}

QList<Row> build(const EntryList& notes, QHash<QString, bool>& expanded,
                 const std::function<double(const NoteEntry&)>& score) {
    // Year, month, day, descending through the reverse iteration below.
    std::map<int, std::map<int, std::map<int, EntryList>>> groups;
    for (const EntryPtr& n : notes) {
        const NoteMeta& m = n->meta();
        const qint64 ms = m.createdMs ? *m.createdMs : m.updatedMs.value_or(0);
        const QDate d = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).date();
        groups[d.year()][d.month()][d.day()].append(n);
    }
    const auto open = [&expanded](const QString& key) {
        auto it = expanded.find(key);
        if (it == expanded.end()) it = expanded.insert(key, false);
        return *it;
    };
    QList<Row> rows;
    for (auto y = groups.rbegin(); y != groups.rend(); ++y) {
        Row year{Row::Kind::year, y->first, 0, 0, yearKey(y->first), 0, false, nullptr};
        for (const auto& [mo, days] : y->second) {
            for (const auto& [dd, list] : days) year.count += int(list.size());
        }
        year.expanded = open(year.key);
        rows.append(year);
        if (!year.expanded) continue;
        for (auto m = y->second.rbegin(); m != y->second.rend(); ++m) {
            Row month{Row::Kind::month, y->first, m->first, 0, monthKey(y->first, m->first), 0, false, nullptr};
            for (const auto& [dd, list] : m->second) month.count += int(list.size());
            month.expanded = open(month.key);
            rows.append(month);
            if (!month.expanded) continue;
            for (auto d = m->second.rbegin(); d != m->second.rend(); ++d) {
                Row day{Row::Kind::day, y->first, m->first, d->first, dayKey(y->first, m->first, d->first),
                        int(d->second.size()), false, nullptr};
                day.expanded = open(day.key);
                rows.append(day);
                if (!day.expanded) continue;
                EntryList list = d->second;
                QHash<const NoteEntry*, double> scores;
                if (score) {
                    for (const EntryPtr& n : list) scores.insert(n.get(), score(*n));
                }
                std::stable_sort(list.begin(), list.end(), [&](const EntryPtr& a, const EntryPtr& b) {
                    if (score) {
                        const double sa = scores.value(a.get()), sb = scores.value(b.get());
                        if (sa != sb) return sa > sb;
                    }
                    return a->meta().updatedMs.value_or(0) > b->meta().updatedMs.value_or(0);
                });
                for (const EntryPtr& n : list) {
                    Row note = day;
                    note.kind = Row::Kind::note;
                    note.note = n;
                    rows.append(note);
                }
            }
            rows.last().monthEnd = true;
        }
    }
    return rows;
}

QStringList topTags(const EntryList& notes) {
    QHash<QString, int> counts;
    for (const EntryPtr& n : notes) {
        for (const QString& t : n->tags()) {
            const QString name = t.trimmed();
            if (!name.isEmpty()) ++counts[name];
        }
    }
    QStringList names = counts.keys();
    std::sort(names.begin(), names.end(), [&counts](const QString& a, const QString& b) {
        const int ca = counts.value(a), cb = counts.value(b);
        return ca != cb ? ca > cb : a < b;
    });
    return names.mid(0, 8);
}

}  // namespace library::date_tree
