#pragma once
// Reading and cleaning the pictures a renderer hands back.
#include <QtCore/QByteArray>
#include <QtCore/QSizeF>
#include <QtCore/QString>

#include <optional>

namespace diagram_svg {

// The SVG with nothing that runs or reaches out: no script (nor iframe,
// object or embed), no event attribute, no link or reference that leaves the
// document, no DTD; none when the text is not well-formed XML.
std::optional<QString> cleanSvg(const QString& svg);

// Width and height from the first viewBox (four numbers split by blanks),
// else from the first width= and height= values.
std::optional<QSizeF> parseSvgSize(const QString& svg);

// The pixel size in a PNG's header chunk.
std::optional<QSize> parsePngSize(const QByteArray& png);

}  // namespace diagram_svg
