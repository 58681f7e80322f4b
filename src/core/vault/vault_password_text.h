#pragma once
// How a typed vault password becomes the stored one. Blanks around a
// password are typing accidents: they are dropped when a password is set,
// and openings try the trimmed form before the typed one. A password made of
// blanks only stays as typed.
#include <QtCore/QString>

QString vaultPasswordToStore(const QString& typed);
