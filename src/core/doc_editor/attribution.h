#pragma once
// Attributions are the marks that attributed text carries over ranges of
// characters: plain named styles ("bold"), typed marks with a payload (a link
// URL, a colour) and marks whose instances are all distinct (wiki syntax).
// They are immutable and shared; a text holds them by pointer.
#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>

namespace docedit {

class Attribution {
public:
    virtual ~Attribution() = default;

    // The id groups attributions of one kind ("bold", "link", "text_color").
    virtual QString id() const = 0;
    // Value equality; two equal attributions on touching ranges become one span.
    virtual bool equals(const Attribution& other) const = 0;
    // Whether both may cover the same character. The default refuses two
    // different values of one kind (two link targets on one letter).
    virtual bool canCoexistWith(const Attribution& other) const;
    virtual QString toString() const;
};

using AttributionPtr = std::shared_ptr<const Attribution>;
using AttributionList = QList<AttributionPtr>;

bool sameAttribution(const AttributionPtr& a, const AttributionPtr& b);
bool containsAttribution(const AttributionList& list, const AttributionPtr& a);
// True when the list holds an attribution with the given id.
bool containsAttributionId(const AttributionList& list, const QString& id);

// A style known only by its id. Equal ids mean equal attributions, so any two
// instances of "bold" merge.
class NamedAttribution : public Attribution {
public:
    explicit NamedAttribution(QString id) : id_(std::move(id)) {}
    QString id() const override { return id_; }
    bool equals(const Attribution& other) const override;
    bool canCoexistWith(const Attribution&) const override { return true; }

private:
    QString id_;
};

// A shared instance per id, so comparisons and sets stay cheap.
AttributionPtr named(const QString& id);

// A web link or any address the link handler opens.
class LinkAttribution : public Attribution {
public:
    explicit LinkAttribution(QString url) : url_(std::move(url)) {}
    QString id() const override { return QStringLiteral("link"); }
    const QString& url() const { return url_; }
    bool equals(const Attribution& other) const override;
    QString toString() const override;

private:
    QString url_;
};

// Base of the marks that carry one text payload and merge only with an equal
// payload of the same kind.
class ValueAttribution : public Attribution {
public:
    ValueAttribution(QString id, QString value) : id_(std::move(id)), value_(std::move(value)) {}
    QString id() const override { return id_; }
    const QString& value() const { return value_; }
    bool equals(const Attribution& other) const override;
    QString toString() const override;

private:
    QString id_;
    QString value_;
};

// Text colour as six hex digits without "#".
class QvTextColorAttribution : public ValueAttribution {
public:
    explicit QvTextColorAttribution(QString color)
        : ValueAttribution(QStringLiteral("text_color"), std::move(color)) {}
    const QString& color() const { return value(); }
};

class QvHighlightAttribution : public ValueAttribution {
public:
    explicit QvHighlightAttribution(QString color)
        : ValueAttribution(QStringLiteral("highlight"), std::move(color)) {}
    const QString& color() const { return value(); }
};

class QvMathInlineAttribution : public ValueAttribution {
public:
    explicit QvMathInlineAttribution(QString latex)
        : ValueAttribution(QStringLiteral("qv_math_inline"), std::move(latex)) {}
    const QString& latex() const { return value(); }
};

// The label of a wiki link; the target is a note title, optionally with
// "#heading" or "#^block".
class WikiLinkAttribution : public ValueAttribution {
public:
    explicit WikiLinkAttribution(QString target)
        : ValueAttribution(QStringLiteral("wiki_link"), std::move(target)) {}
    const QString& target() const { return value(); }
};

// A relative font size; 1 is the block's own size.
class QvFontSizeAttribution : public Attribution {
public:
    explicit QvFontSizeAttribution(double scale) : scale_(scale) {}
    QString id() const override { return QStringLiteral("font_size"); }
    double scale() const { return scale_; }
    bool equals(const Attribution& other) const override;
    QString toString() const override;

private:
    double scale_;
};

// The brackets of a wiki link. Every instance is distinct (its key is made
// from the time and a fresh object's address); code that marks syntax shares
// one instance so that adjacent runs merge.
class WikiSyntaxAttribution : public Attribution {
public:
    WikiSyntaxAttribution();
    QString id() const override { return QStringLiteral("wiki_syntax"); }
    const QString& key() const { return key_; }
    bool equals(const Attribution& other) const override;
    bool canCoexistWith(const Attribution&) const override { return true; }
    QString toString() const override;

private:
    QString key_;
};

// Ids of the framework's own named styles.
namespace attr {
inline const QString kBold = QStringLiteral("bold");
inline const QString kItalics = QStringLiteral("italics");
inline const QString kUnderline = QStringLiteral("underline");
inline const QString kStrikethrough = QStringLiteral("strikethrough");
inline const QString kSuperscript = QStringLiteral("superscript");
inline const QString kSubscript = QStringLiteral("subscript");
inline const QString kCode = QStringLiteral("inline_code");
}  // namespace attr

}  // namespace docedit
