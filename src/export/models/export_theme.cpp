#include "export/models/export_theme.h"

#include "export/theme/block_style_map.h"

namespace block_style_css {

QString toCss(const ExportTheme& theme, bool firstLineIndent) {
    return BlockStyleMapCSS::toCSS(BlockStyleMap::fromTheme(theme, firstLineIndent));
}

}  // namespace block_style_css
