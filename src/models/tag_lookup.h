#pragma once
// What the note model and the note store need of the tag store of the open
// vault: names for tag ids and ids for typed names. The tag store registers
// itself with setCurrent() once it has loaded a vault's tags and clears it
// when the vault closes; without one, ids are shown and stored as typed.
#include <QtCore/QString>

#include <optional>

class TagLookup {
public:
    virtual ~TagLookup() = default;

    // The name of a live tag, nullopt when the store does not know the id.
    virtual std::optional<QString> tagName(const QString& tagId) const = 0;
    // The id of the first live tag named exactly `name`; creates a tag whose
    // id and name are `name` when there is none. Never fails.
    virtual QString ensureTagSync(const QString& name) = 0;
    // The same, matching names without regard to letter case.
    virtual QString resolveOrCreateTagId(const QString& name) = 0;

    // The registered store, or null while no vault's tags are loaded.
    static TagLookup* current();
    static void setCurrent(TagLookup* lookup);
};
