// What a diagram render reads from outside: the block's "diagramOptions" map
// (synced notes, AI-written blocks), the SVG a renderer hands back, and the
// sizes read from SVG and PNG bytes. The first byte chooses the reader.
#include "core/diagram/diagram_render_service.h"
#include "core/diagram/diagram_svg.h"
#include "core/diagram/diagram_themes.h"
#include "utils/json.h"

#include "fuzz_input.h"

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessik::fuzz;
    if (size == 0) return 0;
    const QByteArray bytes = bytesOf(data + 1, size - 1);
    switch (data[0] % 3) {
    case 0: {
        std::optional<Json> options = json::parse(bytes);
        if (!options) return 0;
        const MermaidRenderConfig config = diagramConfigForOptions(*options);
        // Whatever the map holds, the configuration is whole and reads back.
        const std::optional<Json> back = json::parse(config.toJson());
        if (!back || !back->is_object() || !(*back)["themeVariables"].contains("background")) std::abort();
        if (DiagramRenderService::cacheKey(QStringLiteral("graph A"), QStringLiteral("mermaid"), *options).size() != 64) std::abort();
        break;
    }
    case 1: {
        const QString svg = QString::fromUtf8(bytes);
        if (const std::optional<QString> clean = diagram_svg::cleanSvg(svg)) {
            if (clean->contains(QLatin1String("<script"), Qt::CaseInsensitive)) std::abort();
            // Cleaning what is clean changes nothing.
            const std::optional<QString> again = diagram_svg::cleanSvg(*clean);
            if (!again || *again != *clean) std::abort();
        }
        if (const auto s = diagram_svg::parseSvgSize(svg); s && (std::isnan(s->width()) || std::isnan(s->height()))) {
            std::abort();
        }
        break;
    }
    default:
        if (const auto s = diagram_svg::parsePngSize(bytes); s && (s->width() <= 0 || s->height() <= 0)) std::abort();
        break;
    }
    return 0;
}
