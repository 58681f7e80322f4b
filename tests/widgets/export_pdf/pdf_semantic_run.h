#pragma once
// The vector PDF writer's run as its own export sets it up with the default
// options, for tests of single blocks.
#include "export/renderers/pdf_semantic_renderer.h"
#include "export/theme/export_theme_options.h"
#include "export/typography/typography_service.h"

namespace pdf_test_run {

inline PdfSemanticRenderer::Run defaultRun() {
    PdfSemanticRenderer::Run run;
    ExportOptions options;
    run.theme = export_theme_options::themeFor(options);
    run.layoutSpec = export_theme_options::layoutFor(options.pdf);
    run.fonts = TypographyService::instance().loadFontsForTheme(run.theme);
    run.resolved = PageLayoutEngine::resolve(run.layoutSpec, run.theme);
    run.styles = BlockStyleMap::fromTheme(run.theme);
    return run;
}

}  // namespace pdf_test_run
