#pragma once
// Ready-made tag appearances: the smart style for a tag name, the gallery of
// built-in presets and the user's own presets.
#include "core/tags/tag_style.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QString>

struct TagStylePreset {
    QString id;
    QString name;
    TagStyle style;
    bool isBuiltIn = false;
    Json toJson() const;
};

namespace SmartPresets {
// A palette colour and icon picked from bilingual keywords in the name, else a
// palette colour from a stable hash of the name. Pure and cheap.
TagStyle suggestForName(const QString& name);
// Jenkins' one-at-a-time hash over UTF-16 code units, low 30 bits, never 0.
quint32 nameHash(const QString& name);
TagStyle styleFromHash(const QString& name);
}  // namespace SmartPresets

namespace BuiltInPresets {
// The twenty presets, names in the interface language, on every call anew.
QList<TagStylePreset> all();
}  // namespace BuiltInPresets

// Presets the user saves from the style editor. They live in memory only.
class TagStylePresetManager {
public:
    static TagStylePresetManager& instance();

    const QList<TagStylePreset>& presets() const { return presets_; }
    QCoro::Task<void> addPreset(TagStylePreset preset);
    // A new preset "custom_<ms>", not added.
    static TagStylePreset createPresetFromStyle(const QString& name, const TagStyle& style);

private:
    QList<TagStylePreset> presets_;
};
