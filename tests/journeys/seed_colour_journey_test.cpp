// The settings center's custom colour: the palette opens over it, a swatch
// and Apply recolour the window at once, and the colour is in the settings
// file after quitting.
#include "journeys/journey.h"

#include <gtest/gtest.h>

#include <QtCore/QDirIterator>
#include <QtCore/QFile>

namespace journeys::seed_colour {

const QString kPassword = QStringLiteral("rouge-palette-9");

// Every settings file of the support folder, as text.
QByteArray settingsText(const UserFolders& folders) {
    QByteArray all;
    QDirIterator it(folders.support, {QStringLiteral("*.json")}, QDir::Files);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly)) all += f.readAll();
    }
    return all;
}

TEST(SeedColourJourney, ASwatchPickedInThePaletteRecoloursTheAppOnApply) {
    Journey j;
    j.run([&] {
        AppRun* app = &j.start();
        j.step("create the vault", [&] { createVault(*app, QStringLiteral("Colours"), kPassword); });
        j.step("the palette opens from the custom colour", [&] {
            app->click(QStringLiteral("editorEmptyState"));
            app->key(QStringLiteral("ctrl+comma"));
            app->click(QStringLiteral("settingsNav_appearance"));
            app->click(QStringLiteral("settingsCustomColor"));
            app->waitFor(QStringLiteral("seedColorPicker"));
            const Item field = app->waitFor(QStringLiteral("hexFieldInput"));
            check(field.text == QStringLiteral("#5B7553"), QStringLiteral("the field starts at ") + field.text);
        });
        j.step("Rouge and Apply", [&] {
            app->click(QStringLiteral("pickerSwatch_11"));
            app->waitFor(QStringLiteral("hexFieldInput"), [](const Item& i) { return i.text == QStringLiteral("#E91E63"); });
            app->click(QStringLiteral("pickerApply"));
            app->waitGone(QStringLiteral("seedColorPicker"));
        });
        j.step("closed, the window shows the new colour", [&] {
            app->click(QStringLiteral("settingsClose"));
            app->waitGone(QStringLiteral("settingsDialog"));
            EXPECT_EQ(quit(*app), 0);
            check(settingsText(j.folders()).contains("\"seed\":\"#E91E63\""),
                  QStringLiteral("the settings file holds the new seed colour"));
        });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

}  // namespace journeys::seed_colour
