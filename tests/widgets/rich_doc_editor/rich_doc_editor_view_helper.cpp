// Shows the rich editor on a fixture note in a real window, with callbacks
// that print what the editor hands its owner. Arguments: "lined" (default),
// "plain" or "loading" (a large note held behind the loading card), and
// optionally "dark" for dark paper and "empty" for a blank note to type in.
#include "utils/timer_source.h"
#include "widgets/rich_doc_editor/rich_doc_editor.h"
#include "widgets/rich_doc_editor/wys_controller.h"

#include <QtCore/QTextStream>
#include <QtGui/QGuiApplication>
#include <QtQuick/QQuickWindow>

namespace {

const char* kFixtureNote = R"(# Field notes

A paragraph of body text that runs long enough to wrap across the page, with **bold**, *italic* and `inline code`, and a link to [[Known note]] beside one to [[Missing note]].

## Second heading

> A quoted line that stands apart from the text around it.

```
let answer = 42;
```

- a bullet item
- another item

### Third heading

Closing text under the last heading.
)";

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const bool loading = args.contains(QStringLiteral("loading"));
    const bool dark = args.contains(QStringLiteral("dark"));
    const bool empty = args.contains(QStringLiteral("empty"));

    QQuickWindow window;
    window.resize(1000, 720);
    window.setColor(Qt::white);
    WysController controller;
    auto* editor = new RichDocEditor(window.contentItem());
    editor->setSize(window.size());
    QObject::connect(&window, &QWindow::widthChanged, editor, [&] { editor->setSize(window.size()); });
    QObject::connect(&window, &QWindow::heightChanged, editor, [&] { editor->setSize(window.size()); });
    // A large note keeps its loading card: the timers that would finish the
    // load are never driven.
    std::shared_ptr<ManualTimerSource> held;
    if (loading) {
        held = std::make_shared<ManualTimerSource>();
        editor->setTimerSource(held, held->clock());
    }

    QTextStream out(stdout);
    RichDocEditorParams p;
    p.noteId = QStringLiteral("fixture");
    p.noteTitle = QStringLiteral("Field notes");
    p.initialMarkdown = empty     ? QString()
                        : loading ? QString::fromUtf8(kFixtureNote).repeated(40)
                                  : QString::fromUtf8(kFixtureNote);
    p.existingNoteTitles = {QStringLiteral("Known note")};
    p.fontSize = 17;
    p.lineHeight = 1.6;
    p.lined = !args.contains(QStringLiteral("plain"));
    p.lineColor = dark ? QStringLiteral("#3A4A5A") : QStringLiteral("#C9D6E3");
    p.paperColorHex = dark ? QStringLiteral("#1E2328") : QStringLiteral("#FBF8F1");
    p.fontColorHex = dark ? QStringLiteral("#E8E6E1") : QStringLiteral("#2B2B2B");
    p.controller = &controller;
    p.onDraftPayloadChanged = [&out, editor](const doc_codec::DraftPayload& d) {
        out << "draft " << d.json().size() << " bytes\n";
        if (editor->state()) out << editor->state()->exportMarkdown() << "\n----\n";
        out.flush();
    };
    p.onFooterWordCountChanged = [&out](int words) {
        out << "words " << words << "\n";
        out.flush();
    };
    editor->setParams(std::move(p));
    window.show();
    return app.exec();
}
