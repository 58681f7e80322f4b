#pragma once
// Formulas as PNG pictures for writers that take pictures (the Word writer):
// typeset by the application's typesetter, drawn on a background at pixel
// ratio 2 with 4 logical pixels around. Pictures are kept by source, size,
// colours and style in a cache bounded by bytes, the least recently used
// going first; the vector PDF draws its formulas as paths instead.
#include "core/math/typeset_formula.h"
#include "utils/instance_slot.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtGui/QColor>

#include <functional>
#include <list>
#include <optional>

struct MathImageResult {
    QByteArray png;
    double width = 0;  // logical pixels, margins included; the PNG is twice as large
    double height = 0;
    bool operator==(const MathImageResult&) const = default;
};

class MathImageRenderer {
public:
    enum class MathStyle { display, text };
    using Typeset = std::function<QCoro::Task<TypesetFormula>(QString tex, MathMode mode)>;

    static MathImageRenderer& instance();
    explicit MathImageRenderer(Typeset typeset = {}, qint64 cacheBytes = 16LL * 1024 * 1024);

    // None when no picture can be made; a formula that does not parse gives
    // a picture of "LaTeX Error: " and the message in red.
    QCoro::Task<std::optional<MathImageResult>> renderLatex(QString source, QColor background, QColor textColor,
                                                            double fontSize, MathStyle style = MathStyle::display);

    static QString cacheKey(const QString& source, const QColor& background, const QColor& textColor, double fontSize,
                            MathStyle style);
    qint64 cachedBytes() const { return bytes_; }
    int cachedEntries() const { return int(order_.size()); }
    int paintings() const { return paintings_; }

private:
    std::optional<MathImageResult> paint(const TypesetFormula& formula, const QColor& background, const QColor& textColor,
                                         double fontSize) const;
    void store(const QString& key, const MathImageResult& result);

    Typeset typeset_;
    qint64 limit_;
    qint64 bytes_ = 0;
    int paintings_ = 0;
    std::list<QString> order_;  // most recently used first
    QHash<QString, std::pair<MathImageResult, std::list<QString>::iterator>> cache_;
};
