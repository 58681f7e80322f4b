#pragma once
// A diagram block as the note holds it (a paragraph marked "diagram" whose
// text is the Mermaid source) and the rules its views share: what its
// metadata says, which kind of diagram a source is, the render options and
// signature, the limits of its widths and sizes, and its menus and cards.
// Pure, so that views and tests read the same answers.
#include "core/diagram/diagram_render_types.h"
#include "core/doc_editor/nodes.h"
#include "core/editor/block_menu.h"
#include "utils/json.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QColor>

#include <optional>

namespace diagram_block {

inline constexpr double kMinDisplayWidth = 80;
inline constexpr double kMaxDisplayWidth = 2000;
inline constexpr int kMinCustomRenderWidth = 400;
inline constexpr int kMaxCustomRenderWidth = 4000;
inline constexpr double kMinEditorHeight = 120;
inline constexpr double kMaxEditorHeight = 600;
inline constexpr double kMinPreviewScale = 0.25;
inline constexpr double kMaxPreviewScale = 4.0;
inline constexpr double kDefaultCodeFontSize = 13;
inline constexpr double kMinCodeFontSize = 10;
inline constexpr double kMaxCodeFontSize = 60;
inline constexpr int kFullscreenDebounceMs = 800;
inline const QString kDefaultAccent = QStringLiteral("#3B82F6");

// The four layout values of the "custom" theme; unset values are not stored.
struct LayoutValues {
    std::optional<int> fontSize, nodeSpacing, rankSpacing, padding;

    bool any() const { return fontSize || nodeSpacing || rankSpacing || padding; }
    // The set values under their metadata keys, in slider order; null when none is set.
    Json toJson() const;
    // Sets the value of one of the four keys; false for any other key.
    bool set(const QString& key, int value);
    std::optional<int> get(const QString& key) const;
    bool operator==(const LayoutValues&) const = default;
};
const QStringList& layoutKeys();

// What the block's metadata says, read as a synced note may bring it:
// values of the wrong type count as absent, numbers that are not finite too.
struct Settings {
    QString source;  // the node's text as stored (zero-width spaces kept)
    QString language = QStringLiteral("mermaid");
    std::optional<QString> theme;
    std::optional<QString> accentColor;
    std::optional<LayoutValues> layout;  // only when at least one value is set
    std::optional<double> displayWidth;
    std::optional<int> renderWidth;
    QString align = QStringLiteral("center");
};

// A paragraph whose "blockType" names the diagram block.
bool isDiagramBlock(const docedit::DocumentNode& node);
std::optional<Settings> readSettings(const docedit::DocumentNode& node);
Settings readSettings(const QString& text, const docedit::Metadata& meta);

// The source without zero-width spaces, as it is shown, copied and rendered.
QString cleanZwsp(const QString& text);
// The first significant line decides ("flowchart", "sequence", ...); none when unknown.
std::optional<QString> detectDiagramType(const QString& source);
// A message that says no renderer could start (compared without case).
bool isBackendInitFailure(const QString& message);
// "#RRGGBB" or "AARRGGBB" (any number of "#"); the fallback when empty or no hex number.
QColor parseHex(const std::optional<QString>& text, const QColor& fallback);
// A typed accent: trimmed, "#" added, upper case; "#ABC" widens to "#AABBCC".
std::optional<QString> validateAccentHex(const QString& text);
// A typed custom render width: a whole number from 400 to 4000.
std::optional<int> parseCustomRenderWidth(const QString& text);

struct RenderInputs {
    QString paperHex;
    QString inkHex;
    QString theme = QStringLiteral("modern");
    std::optional<int> renderWidth;
    std::optional<QString> accentColor;
    LayoutValues layout;
};
// The render service's options map; accent and layout only for "custom".
Json renderOptions(const RenderInputs& in);
// What re-renders a block when it changes between two builds.
QString renderSignature(const RenderInputs& in);

// Sizes and limits of the surface.
double clampDisplayWidth(double w);
// The preview box: the display width within 80 and A − 16, else A − 16; never below 0.
double previewBoxWidth(std::optional<double> displayWidth, double available);
double editorHeight(int lineCount, std::optional<double> override);
double clampEditorHeight(double h);
// The split's code column: ratio × W, within 120 and W − 120 (never under 120).
double splitCodeWidth(double ratio, double bodyWidth);
// The full-screen code column: 200 below 400, else ratio × W within 200 and W − 200.
double fullscreenCodeWidth(double ratio, double bodyWidth);
double dragSplitRatio(double ratio, double bodyWidth, double dx);
// Control + scroll over the preview: down shrinks by 0.1, anything else grows.
double scrolledPreviewScale(double scale, double deltaY);
double zoomedCodeFontSize(double size, int steps);
int lineCount(const QString& text);

// Theme names and descriptions in the interface language.
QString themeLabel(const QString& id);
QString themeDescription(const QString& id);
const QStringList& accentSwatches();

// The layout sliders of the accent picker.
struct LayoutSlider {
    QString key;
    QString label;
    int minimum;
    int maximum;
    int fallback;  // shown while the block has no value
    QStringList types;  // empty: every type
};
QList<LayoutSlider> layoutSliders();
bool sliderEnabled(const LayoutSlider& slider, const std::optional<QString>& diagramType);

// The render width menu: −1 Auto, the four sizes, −2 Custom... (never ticked).
struct WidthEntry {
    int value;
    QString label;
    bool selected;
};
QList<WidthEntry> renderWidthMenu(std::optional<int> current, bool fullscreen);
QString renderWidthLabel(std::optional<int> width);

// The block's context menu for what it shows now.
QList<BlockMenuItem> contextMenu(bool hasPng, bool hasSvg, const QString& align, bool hasDisplayWidth);

// What the surface shows for a result's errors.
struct ErrorCard {
    enum class Kind { none, simple, guidance };
    Kind kind = Kind::none;
    QString message;  // the first error's message (simple)
    QString details;  // every diagnostic as "[level] message" (guidance)
    bool expandable = false;
    // Guidance: the built-in renderer's own line, when the details name it.
    bool namesBuiltInRenderer = false;
};
ErrorCard errorCard(const DiagramRenderResult& result);
// The guidance card's line for a built-in renderer that did not start: the
// Mermaid script is bundled with the app and never loaded from the network.
QString builtInRendererFailureText();
// Long or multi-line messages fold to a few lines and expand on a tap.
bool messageExpandable(const QString& message);
// The code editor's error bar: every diagnostic's message joined by "; ".
QString errorBarText(const DiagramRenderResult& result);

}  // namespace diagram_block
