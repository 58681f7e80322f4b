#include "export/renderers/html_header_builder.h"

namespace html_header_builder {

bool shouldInline(const ResolvedResource& resource) { return resource.data().size() < 204'800; }

QString headerStyles() {
    return QStringLiteral(
        "  <style>\n"
        ".note-header { margin-bottom: 1.5rem; }\n"
        ".note-header .header-title { margin: 0; line-height: 1.2; }\n"
        ".note-header .header-subtitle { color: #555; margin: 0.3em 0 0 0; }\n"
        ".note-header .header-author { color: #333; margin: 0.3em 0 0 0; }\n"
        ".header-default .header-title, .header-minimal .header-title, .header-classic .header-title { font-size: 1.8rem; }\n"
        ".header-classic { text-align: center; }\n"
        ".header-magazine .header-title { font-size: 2em; font-weight: 700; }\n"
        ".header-magazine .header-subtitle { font-size: 1.15em; font-style: italic; }\n"
        ".header-magazine .header-divider { width: 60px; height: 3px; background: #999; border-radius: 2px; margin: 1rem 0; }\n"
        ".header-newspaper { text-align: center; }\n"
        ".header-newspaper .header-title { font-size: 1.9em; font-weight: 800; text-transform: uppercase; "
        "letter-spacing: -0.5px; font-family: Georgia, 'Times New Roman', serif; }\n"
        ".header-newspaper .header-subtitle { font-size: 1.05em; font-style: italic; }\n"
        ".header-newspaper .header-rule { height: 1px; background: #333; margin: 0.5rem 0; }\n"
        ".header-newspaper .header-rule-thick { height: 3px; background: #333; margin-top: 2px; }\n"
        ".header-academic { text-align: center; }\n"
        ".header-academic .header-title { font-size: 1.4em; }\n"
        ".header-academic .header-subtitle { font-size: 1.1em; color: #444; }\n"
        ".header-academic .header-author { font-size: 0.95em; }\n"
        ".header-academic .abstract-box { text-align: justify; border-top: 1px solid #ccc; border-bottom: 1px solid #ccc; "
        "padding: 1rem; margin: 1rem 1.5rem; }\n"
        ".header-academic .abstract-box .abstract-label { font-weight: 600; font-size: 0.9em; margin-bottom: 0.3em; }\n"
        ".header-academic .abstract-box .abstract-text { font-size: 0.9em; line-height: 1.5; }\n"
        ".note-meta { display: flex; align-items: center; gap: 0.5rem; flex-wrap: wrap; margin: 0.5rem 0; }\n"
        ".note-date { color: #777; font-size: 0.85em; }\n"
        ".header-cover { width: 100%; object-fit: cover; display: block; }\n"
        ".header-cover-magazine { height: 200px; margin-bottom: 1rem; }\n"
        ".header-cover-newspaper { height: 160px; margin-bottom: 0.5rem; }\n"
        "  </style>\n");
}

void cover(QString& out, const ExportDocument& document, const HtmlExportOptions& options, const HtmlEscape& escape,
           const QString& variant) {
    const std::optional<QString>& id = document.metadata.coverImageId;
    if (!id || id->isEmpty()) return;
    const ResolvedResource* resource = document.resources.find(*id);
    if (!resource || !resource->isImage()) return;
    const QString src = options.mode == HtmlOutputMode::singleFile || shouldInline(*resource)
                            ? resource->dataUri()
                            : QStringLiteral("assets/") + resource->suggestedFileName();
    out += QStringLiteral("  <img class=\"header-cover header-cover-") + variant + QStringLiteral("\" src=\"") +
           escape(src) + QStringLiteral("\" alt=\"Cover\">\n");
}

void metaLine(QString& out, const ExportMetadata& meta, const HtmlEscape& escape, const HtmlFormatDate& formatDate,
              bool centered = false) {
    out += centered ? QStringLiteral("  <div class=\"note-meta\" style=\"justify-content:center\">\n")
                    : QStringLiteral("  <div class=\"note-meta\">\n");
    if (!meta.tags.isEmpty()) {
        out += QStringLiteral("    <div class=\"note-tags\">\n");
        for (const QString& tag : meta.tags) {
            out += QStringLiteral("      <span class=\"tag\">") + escape(tag) + QStringLiteral("</span>\n");
        }
        out += QStringLiteral("    </div>\n");
    }
    out += QStringLiteral("    <div class=\"note-date\">") + escape(formatDate(meta.updated)) + QStringLiteral("</div>\n");
    out += QStringLiteral("  </div>\n");
}

}  // namespace html_header_builder

void renderNoteHeaderHtml(QString& out, const ExportDocument& document, const HtmlExportOptions& options,
                          const HtmlEscape& escape, const HtmlFormatDate& formatDate) {
    namespace d = html_header_builder;
    const ExportMetadata& meta = document.metadata;
    const QString preset = meta.headerPresetId.value_or(QStringLiteral("defaultStyle"));
    auto title = [&] { out += QStringLiteral("  <h1 class=\"header-title\">") + escape(meta.title) + QStringLiteral("</h1>\n"); };
    auto line = [&](const char* cls, const std::optional<QString>& text) {
        if (!text || text->isEmpty()) return;
        out += QStringLiteral("  <p class=\"") + QLatin1String(cls) + QStringLiteral("\">") + escape(*text) +
               QStringLiteral("</p>\n");
    };
    auto metaLine = [&](bool centered) {
        if (options.showMetadata) d::metaLine(out, meta, escape, formatDate, centered);
    };
    if (preset == u"minimal") {
        out += QStringLiteral("<header class=\"note-header header-minimal\">\n");
        title();
    } else if (preset == u"classic") {
        out += QStringLiteral("<header class=\"note-header header-classic\">\n");
        title();
        metaLine(true);
    } else if (preset == u"magazine") {
        out += QStringLiteral("<header class=\"note-header header-magazine\">\n");
        d::cover(out, document, options, escape, QStringLiteral("magazine"));
        title();
        line("header-subtitle", meta.subtitle);
        metaLine(false);
        out += QStringLiteral("  <div class=\"header-divider\"></div>\n");
    } else if (preset == u"newspaper") {
        out += QStringLiteral("<header class=\"note-header header-newspaper\">\n");
        d::cover(out, document, options, escape, QStringLiteral("newspaper"));
        out += QStringLiteral("  <div class=\"header-rule\"></div>\n");
        title();
        line("header-subtitle", meta.subtitle);
        out += QStringLiteral("  <div class=\"header-rule\"></div>\n  <div class=\"header-rule-thick\"></div>\n");
        metaLine(true);
    } else if (preset == u"academic") {
        out += QStringLiteral("<header class=\"note-header header-academic\">\n");
        title();
        line("header-subtitle", meta.subtitle);
        line("header-author", meta.authorLine);
        metaLine(true);
        if (meta.abstractText && !meta.abstractText->isEmpty()) {
            out += QStringLiteral("  <div class=\"abstract-box\">\n    <div class=\"abstract-label\">Abstract</div>\n"
                                  "    <div class=\"abstract-text\">") +
                   escape(*meta.abstractText) + QStringLiteral("</div>\n  </div>\n");
        }
    } else {
        out += QStringLiteral("<header class=\"note-header header-default\">\n");
        title();
        metaLine(false);
    }
    out += QStringLiteral("</header>\n");
}
