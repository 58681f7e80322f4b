#include "models/note_kind.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

TEST(NoteKind, MigrateKindMapsStoredTexts) {
    const struct {
        std::optional<QString> stored;
        NoteKind expected;
    } cases[] = {
        {QString("note"), NoteKind::note},       {QString("task"), NoteKind::task},
        {QString("project"), NoteKind::project}, {QString("meeting"), NoteKind::meeting},
        {QString("reference"), NoteKind::reference}, {QString("journal"), NoteKind::journal},
        {QString("diary"), NoteKind::journal},   {QString("Diary"), NoteKind::note},
        {QString("Task"), NoteKind::note},       {QString("idea"), NoteKind::note},
        {QString("other"), NoteKind::note},      {QString(""), NoteKind::note},
        {QString(" task"), NoteKind::note},      {std::nullopt, NoteKind::note},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.value_or("(none)").toStdString());
        EXPECT_EQ(migrateKind(c.stored), c.expected);
    }
}

TEST(NoteKind, NamesRoundTripInDeclarationOrder) {
    QStringList names;
    for (NoteKind kind : allNoteKinds()) {
        names << noteKindName(kind);
        EXPECT_EQ(noteKindFromName(noteKindName(kind)), kind);
    }
    EXPECT_EQ(names, (QStringList{"note", "task", "project", "meeting", "reference", "journal"}));
    EXPECT_FALSE(noteKindFromName("diary").has_value()) << "only migrateKind knows the old name";
    EXPECT_FALSE(noteKindFromName("Note").has_value());
}
