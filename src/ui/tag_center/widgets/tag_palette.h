#pragma once
// The quick tag palette: a keyboard-driven list that jumps to the tag
// center or creates a tag, filtered by plain substring matching of titles
// and subtitles, moved through with the arrows (wrapping) and chosen with
// Enter. Tag entries open a tag's style editor, as does a tag created here.
#include "widgets/dialogs/dialog_host.h"

#include <QtCore/QVariantList>

#include <functional>
#include <optional>

class TagServiceV2;

enum class TagPaletteAction { openTagCenter, createTag, editStyle };

struct TagPaletteItem {
    QString id;
    QString title;
    std::optional<QString> subtitle;
    QString icon;
    TagPaletteAction action = TagPaletteAction::openTagCenter;
    std::optional<QString> tagId;
};

class TagPaletteState : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through TagPalette::show")
    Q_PROPERTY(QString query READ query NOTIFY changed)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY changed)
    Q_PROPERTY(QVariantList items READ itemMaps NOTIFY changed)
    Q_PROPERTY(bool chinese READ chinese CONSTANT)
public:
    TagPaletteState(QList<TagPaletteItem> items, QObject* parent = nullptr);

    // The two fixed entries, then (with `withTags`) one per live tag by name.
    static QList<TagPaletteItem> buildItems(const TagServiceV2& store, bool withTags);
    static QList<TagPaletteItem> filterItems(const QList<TagPaletteItem>& items, const QString& query);

    QString query() const { return query_; }
    int selectedIndex() const { return selected_; }
    const QList<TagPaletteItem>& filtered() const { return filtered_; }
    QVariantList itemMaps() const;
    bool chinese() const;
    std::optional<TagPaletteItem> result() const { return result_; }

    Q_INVOKABLE void setQuery(const QString& text);
    // Key-down only; true when the palette took the key.
    Q_INVOKABLE bool handleKey(int key);
    Q_INVOKABLE void choose(int index);
    void escapePressed() override { finish(); }
    void outsideTapped() override { finish(); }

Q_SIGNALS:
    void changed();

private:
    QList<TagPaletteItem> all_;
    QList<TagPaletteItem> filtered_;
    QString query_;
    int selected_ = 0;
    std::optional<TagPaletteItem> result_;
};

namespace TagPalette {
// Shows the palette over `context` and carries the chosen entry out;
// `openTagCenter` opens the tag center (unset: the plain dialog, no notes).
QCoro::Task<void> show(QQuickItem* context, std::function<QCoro::Task<void>()> openTagCenter = {});
// What choosing an entry does once the palette has closed.
QCoro::Task<void> execute(QQuickItem* context, TagPaletteItem item, std::function<QCoro::Task<void>()> openTagCenter);
}  // namespace TagPalette
