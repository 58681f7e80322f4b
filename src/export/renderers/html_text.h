#pragma once
// What the HTML writers put into a page from a note, made safe: text escaped
// with the five entities and rid of the characters XML forbids, links whose
// scheme would run code refused, colours only as hex, and drawn SVG rid of
// scripts, event attributes and references outside itself.
#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>

namespace html_text {

// & < > " ' as entities, after the XML-forbidden characters (C0 controls but
// tab, line feed and carriage return; U+FFFE, U+FFFF; lone surrogates) are
// left out.
QString escape(const QString& text);
// The text without the characters XML 1.0 forbids.
QString withoutForbiddenCharacters(const QString& text);

// False for a URL whose scheme runs code or carries a page of its own
// (javascript:, vbscript:, data:), however it is cased or broken up by
// blanks and controls.
bool isSafeLinkUrl(const QString& url);
// True for a URL that a page would fetch from elsewhere: a scheme other than
// data: (http:, https:, ftp:, file: ...) or "//host".
bool isOutsideUrl(const QString& url);

// An SVG drawing fit to sit inside a page: scripts, foreign objects, event
// attributes and references to anything but its own "#id"s dropped, the
// root's size set to `width` and `height` (CSS lengths, when given) and
// `style` added. None when it does not parse as XML.
std::optional<QString> sanitizeSvg(const QByteArray& svg, const QString& width = {}, const QString& height = {},
                                   const QString& style = {});

}  // namespace html_text
