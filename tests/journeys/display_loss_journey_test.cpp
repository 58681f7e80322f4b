// The display cut off under the running application while the caret blinks
// in a note: the application ends by itself, with an exit code of its own
// instead of a crash, and the vault opens as it was. Three rounds, since the
// thread that first sees the loss varies.
#include "journeys/journey.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace journeys::display_loss {

const QString kVault = QStringLiteral("Cut Off");
const QString kPassword = QStringLiteral("blackout-pass-5");

// Under the leak checker: the fallback fonts' patterns Qt still holds on this
// exit are suppressed by Qt's frame, which only the full unwinder reaches.
QMap<QString, QString> checkerEnvironment() {
    const QString asan = qEnvironmentVariable("ASAN_OPTIONS");
    if (asan.isEmpty()) return {};
    return {{QStringLiteral("ASAN_OPTIONS"), asan + QStringLiteral(":fast_unwind_on_malloc=0:malloc_context_size=8")}};
}

TEST(DisplayLossJourney, TheApplicationEndsByItselfWhenTheDisplayGoesAway) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        Journey j;
        j.run([&] {
            AppRun& app = j.start(checkerEnvironment());
            j.step("words in a new note", [&] {
                createVault(app, kVault, kPassword);
                newNoteWithTheCaretInItsBody(app);
                app.type(QStringLiteral("written while the display still works"));
                app.waitUntil(
                    [](const ItemMap& m) {
                        for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
                            if (b.text == QLatin1String("written while the display still works")) return true;
                        }
                        return false;
                    },
                    QStringLiteral("the words on screen"));
            });
            j.desktop().killServer();
            const int code = app.waitForExit(30000);
            EXPECT_NE(code, -1) << "the application crashed or did not end:\n" << app.log().right(3000).toStdString();
            EXPECT_FALSE(app.running());

            const VaultDump vault = readVault(j.folders().vault(kVault), kPassword);
            EXPECT_EQ(vault.notes().size(), 1);
        });
    }
}

}  // namespace journeys::display_loss
