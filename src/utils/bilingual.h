#pragma once
#include <QtCore/QString>

// Picks the text for the interface language: the Chinese one exactly when the
// catalogue in force (`S::current`, l10n/s.h) is the Chinese catalogue. Every
// inline bilingual text of the code goes through here.
QString bilingual(const QString& en, const QString& zh);

// Whether the interface currently shows Chinese.
bool interfaceIsChinese();
// Stores the English or the Chinese catalogue as the one in force.
void setInterfaceChinese(bool chinese);
