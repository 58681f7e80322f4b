#include "utils/bilingual.h"

#include "l10n/s.h"

// Before any window has stored a catalogue (start-up, headless tools, error
// paths) the text is English rather than a failure of its own.
bool interfaceIsChinese() { return S::currentIsChinese(); }

void setInterfaceChinese(bool chinese) {
    S::init(lookupAppLocalizations(AppLocale{chinese ? QStringLiteral("zh") : QStringLiteral("en"), {}}));
}

QString bilingual(const QString& en, const QString& zh) { return interfaceIsChinese() ? zh : en; }
