#pragma once
// A process-wide, time-limited cache of resolved tag styles by tag id, and the
// light chip drawn from a tag id through it (link previews).
#include "utils/ordered_map.h"
#include "core/tags/tag_style.h"

#include <QtCore/QObject>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

class TagChipCache {
public:
    static constexpr qint64 kMaxAgeMs = 5 * 60 * 1000;
    static constexpr int kMaxEntries = 500;

    // The style from the cache while fresh, else resolved by the tag store.
    static TagStyle getStyle(const QString& tagId);
    static void invalidate(const QString& tagId);
    // Drops every entry; done on every vault switch of the tag store.
    static void clear();
    static qsizetype size();

private:
    struct CachedStyle {
        TagStyle style;
        qint64 cachedAt = 0;
    };
    static OrderedMap<QString, CachedStyle>& cache();
    static void evictOldest();
    static void watchStore();
};

class CachedTagChipModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString tagId READ tagId WRITE setTagId NOTIFY inputChanged)
    Q_PROPERTY(Variant variant READ variant WRITE setVariant NOTIFY inputChanged)
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY inputChanged)
    Q_PROPERTY(double fontSize READ fontSize WRITE setFontSize NOTIFY inputChanged)
    Q_PROPERTY(QString label READ label NOTIFY appearanceChanged)
    Q_PROPERTY(QColor background READ background NOTIFY appearanceChanged)
    Q_PROPERTY(QColor foreground READ foreground NOTIFY appearanceChanged)
    Q_PROPERTY(QColor borderColor READ borderColor NOTIFY appearanceChanged)
    Q_PROPERTY(QString iconGlyph READ iconGlyph NOTIFY appearanceChanged)
    Q_PROPERTY(QString iconFontFamily READ iconFontFamily CONSTANT)

public:
    // The cached chip's own appearance (apart from the style model's variants).
    enum class Variant { filled, soft, outlined };
    Q_ENUM(Variant)

    explicit CachedTagChipModel(QObject* parent = nullptr) : QObject(parent) {}

    QString tagId() const { return tagId_; }
    void setTagId(const QString& v);
    Variant variant() const { return variant_; }
    void setVariant(Variant v);
    bool dark() const { return dark_; }
    void setDark(bool v);
    double fontSize() const { return fontSize_; }
    void setFontSize(double v);
    // Resolves the style again through the cache (the view calls it when built).
    Q_INVOKABLE void refresh() { recompute(); }

    QString label() const { return label_; }
    QColor background() const { return background_; }
    QColor foreground() const { return foreground_; }
    QColor borderColor() const { return border_; }
    QString iconGlyph() const { return iconGlyph_; }
    QString iconFontFamily() const { return TagIconGlyph::fontFamily(); }

Q_SIGNALS:
    void inputChanged();
    void appearanceChanged();

private:
    void recompute();

    QString tagId_;
    Variant variant_ = Variant::soft;
    bool dark_ = false;
    double fontSize_ = 11;
    QString label_;
    QColor background_, foreground_, border_;
    QString iconGlyph_;
};
