#pragma once
// Decorations drawn for the document exports: each unrotated through the
// painters every view uses, fitted into its display size (base size × its
// scale × the font scale) and captured at twice that as PNG, its opacity
// baked in. The Word and HTML writers place and rotate the pictures.
#include "export/renderers/pdf_decoration_image_cache.h"
#include "models/decoration.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace decoration_export_pictures {

// None when the decoration draws nothing.
std::optional<export_decorations::DecorationImageEntry> draw(const Decoration& decoration, const QString& paperHex,
                                                             double fontScale);
// Makes these the pictures of every export in this process.
void install();

}  // namespace decoration_export_pictures
