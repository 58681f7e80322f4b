#include "services/enc_store/enc_store_errors.h"
#include "services/enc_store/vault_layout.h"
#include "utils/errors.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>

// A note's files are named inside its folder as QDir names them, whatever
// shape the folder's path has.
TEST(VaultLayoutNames, NoteFilesAreNamedInTheirFolderAsQDirNamesThem) {
    for (const char* folder : {"/vault/notes", "/vault/notes/", "relative/notes", "/", "notes"}) {
        VaultLayout l;
        l.notesDir = QString::fromLatin1(folder);
        l.trashDir = l.notesDir + QStringLiteral("/.trash");
        const QString id = QStringLiteral("5fb7ffe1-8c4a-46ed-ab6a-ebbf2a97a87b");
        EXPECT_EQ(l.noteFile(id, QStringLiteral(".json.enc")), QDir(l.notesDir).filePath(id + QStringLiteral(".json.enc")))
            << folder;
        EXPECT_EQ(l.trashFile(id, QStringLiteral(".md")), QDir(l.trashDir).filePath(id + QStringLiteral(".md"))) << folder;
    }
}

// A name is safe up to 255 bytes of UTF-8, however few characters make them.
TEST(VaultLayoutNames, ANameIsSafeUpTo255BytesOfUtf8) {
    const struct {
        QString name;
        bool safe;
    } cases[] = {
        {QString(255, QLatin1Char('a')), true},
        {QString(256, QLatin1Char('a')), false},
        {QString(85, QChar(0x4E2D)), true},    // 255 bytes
        {QString(86, QChar(0x4E2D)), false},   // 258 bytes
        {QString(84, QChar(0x4E2D)) + QStringLiteral("abc"), true},
        {QString(84, QChar(0x4E2D)) + QStringLiteral("abcd"), false},
        {QStringLiteral("a/b"), false},
        {QStringLiteral(".."), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vault_names::isSafePathPart(c.name), c.safe) << c.name.size();
        VaultLayout l;
        l.notesDir = QStringLiteral("/vault/notes");
        if (!c.safe) {
            EXPECT_THROW(l.noteFile(c.name, QStringLiteral(".md")), ArgumentError) << c.name.size();
        }
    }
}
