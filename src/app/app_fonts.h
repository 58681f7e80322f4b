#pragma once
// Loads the interface fonts before the first text needs them, one at a time
// after start-up has moved on, so the first frame does not wait for them.
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

namespace app_fonts {

struct FontAsset {
    QString family;
    QString asset;
    // Installed families that serve the same purpose on this system.
    QStringList systemFamilies;
};

// "Noto Sans", "Noto Sans SC", "Noto Emoji", in this order.
const QList<FontAsset>& warmedFonts();

// Where the bundled asset files are looked for: the application folder's
// "assets/fonts" and the installed share folder.
QString findAsset(const QString& asset);

// Starts loading; each font loads on its own turn of the event loop and a
// failure of one leaves the others loading.
void warmUpFonts();

// Sets fontconfig up as the system does, less the icon font's WOFF and WOFF2
// copies: Qt would take the WOFF2 one, which is Brotli-decoded at every start,
// over the TrueType file with the same glyphs. Call before Qt first reads the
// font list; false when fontconfig could not be set up (Qt then does it).
bool setUpFontconfig();

// setUpFontconfig on a thread of its own, so that reading the configuration
// and the font cache overlaps the application's and the engine's creation.
// Once the application exists (readFontListBeside) the thread goes on to read
// Qt's font list, which the first text would otherwise read, and then
// measures a line in each of `families`: Qt keeps the match and the fallback
// list of a family that is not installed for every thread (a fontconfig sort
// each), and last runs `after` there. A text that comes first waits for these
// or works them out itself. finishFontconfigSetUp waits
// for the setup alone: every path that may read the font list calls it
// first. endFontconfigSetUp waits for the thread, before the application
// goes; a list not begun by then is left to the first text. Finishing or
// ending again, or with nothing started, does nothing.
void startFontconfigSetUp();
void readFontListBeside(const QStringList& families = {}, std::function<void()> after = {});
void finishFontconfigSetUp();
void endFontconfigSetUp();
// The set-up thread's system id while it runs (Linux), else 0.
long fontconfigSetUpThreadId();

// For an exit that never destroys the application object: releases the
// current fontconfig setup, as the platform's font database does when it is
// destroyed with that object. No font may be looked up after it.
void releaseFontconfig();

// The files fontconfig's current setup lists for "Material Icons".
QStringList iconFontFiles();

// Loads one font now; true when a family of it is usable.
bool warmFont(const FontAsset& font);

}  // namespace app_fonts
