#pragma once
#include <QtCore/QString>

// Picks the text for the interface language. Every inline bilingual text of
// the code goes through here so the choice follows the loaded catalogue.
QString bilingual(const QString& en, const QString& zh);

// Whether the interface currently shows Chinese.
bool interfaceIsChinese();
void setInterfaceChinese(bool chinese);
