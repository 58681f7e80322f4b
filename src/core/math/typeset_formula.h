#pragma once
// One formula as the typesetter gives it back: an SVG drawing with its box in
// em (1 em = the size the formula is drawn at), or why it could not be set.
#include <QtCore/QByteArray>
#include <QtCore/QMetaType>
#include <QtCore/QString>
#include <QtCore/QStringList>

// Text style (inside a line) or display style (a formula on its own line).
enum class MathMode { Inline, Display };

struct TypesetFormula {
    enum class Status {
        Ok,
        TexError,     // the TeX does not parse; `svg` shows the typesetter's error output
        Unsupported,  // parses, but cannot be drawn here (\tag); `svg` shows why
        Failed,       // the typesetter broke down or timed out; no drawing
    };

    Status status = Status::Failed;
    // Glyph outlines in units of 1/1000 em; "currentColor" stands for the text colour.
    QByteArray svg;
    double width = 0;    // em
    double ascent = 0;   // em above the baseline
    double descent = 0;  // em below the baseline
    QString errorId;       // the parser's id, such as "MissingCloseBrace"
    QString errorMessage;  // its English text, such as "Missing close brace"
    QStringList errorArgs; // the values in that text, such as the unknown command

    bool ok() const { return status == Status::Ok; }
    bool hasDrawing() const { return !svg.isEmpty() && width > 0; }
    double height() const { return ascent + descent; }

    // The error in English and in Chinese; empty for a formula that is fine.
    QString messageEn() const;
    QString messageZh() const;
    // The error in the language of the interface.
    QString message() const;

    // What keeping it costs, for the cache's budget.
    qint64 byteCost() const;

    // Ids of the typesetter's own failures ("TypesetterFailed" carries the
    // engine's text as its one argument).
    static constexpr const char* kFailedId = "TypesetterFailed";
    static constexpr const char* kTimeoutId = "TypesetterTimeout";
    static TypesetFormula failure(const QString& id, const QString& detail = {});
    bool operator==(const TypesetFormula& o) const = default;
};

Q_DECLARE_METATYPE(TypesetFormula)
Q_DECLARE_METATYPE(MathMode)
