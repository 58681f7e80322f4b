#pragma once
// Colour changes of the table's painted surfaces ease over a fixed time,
// keyed by what they colour; the grid paints `at` and ticks `advance`.
#include <QtCore/QtGlobal>
#include <QtGui/QColor>

#include <unordered_map>

class TableColorFades {
public:
    explicit TableColorFades(qint64 durationMs = 200) : durationMs_(durationMs) {}

    // What to paint now for `key`, whose colour should be `target`. A key met
    // for the first time shows its colour at once; a new target starts from
    // the colour shown now.
    QColor at(quint64 key, const QColor& target);
    // Moves every running change on by `ms`.
    void advance(qint64 ms);
    bool running() const { return running_ > 0; }
    void clear();

    static quint64 cellKey(int row, int col) { return (quint64(1) << 62) | (quint64(quint32(row)) << 24) | quint32(col); }
    static quint64 headerKey(int kind, int index) { return (quint64(2) << 62) | (quint64(quint32(kind)) << 32) | quint32(index); }

private:
    struct Fade {
        QColor from;
        QColor to;
        qint64 elapsedMs = 0;
    };
    QColor shown(const Fade& f) const;

    qint64 durationMs_;
    std::unordered_map<quint64, Fade> fades_;
    int running_ = 0;
};
