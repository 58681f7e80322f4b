#pragma once
// Text as the Office XML writers put it into element text and attribute
// values: the five entities, and no character that XML 1.0 forbids, since a
// single one makes the whole part unreadable.
#include <QtCore/QString>

namespace xml_text {

// Leaves out C0 controls but tab, line feed and carriage return, U+FFFE,
// U+FFFF and lone surrogates.
QString withoutForbiddenCharacters(const QString& text);
// & < > " ' as &amp; &lt; &gt; &quot; &apos;, after the forbidden
// characters are left out.
QString escape(const QString& text);

}  // namespace xml_text
