#pragma once
// Steps of the editor pane: the note written before gets a heading, a table
// and a task pasted as Markdown, a subtitle and a cover picture, and shows
// them under its header. E2E_GRAB names a file for a picture of the window.
#include "e2e_driver.h"
#include "widgets/editor_pane/editor_pane_header.h"
#include "e2e_steps_notes.h"

#include "support/image_bytes.h"
#include "widgets/editor_pane/editor_pane_cover.h"
#include "widgets/editor_pane/editor_pane_state.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>

namespace e2e::pane {

inline QByteArray coverPicture() {
    QImage image(1200, 400, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 1200, 400);
    g.setColorAt(0, QColor("#5B7553"));
    g.setColorAt(1, QColor("#D8C9A3"));
    p.fillRect(image.rect(), g);
    p.end();
    return test_images::encode(image, "PNG");
}

inline QCoro::Task<void> noteDressed(Driver& d) {
    EditorPaneState* pane = notes::activePane(d);
    Driver::check(pane && pane->isLoaded(), QStringLiteral("no open note"));
    QGuiApplication::clipboard()->setText(QStringLiteral(
        "## Packing list\n\n| Item | Count |\n| --- | --- |\n| Socks | 4 |\n| Maps | 2 |\n\n- [ ] Book the ferry\n"));
    d.key(Qt::Key_End, Qt::ControlModifier);
    d.key(Qt::Key_Return);
    d.key(Qt::Key_V, Qt::ControlModifier);
    auto pasted = [&d] {
        EditorPaneState* p = notes::activePane(d);
        return p && p->paragraphs().contains(QStringLiteral("Packing list"));
    };
    auto wait1 = d.waitUntil(pasted, QStringLiteral("the pasted heading"));
    co_await std::move(wait1);

    pane->part<EditorPaneHeader>()->handleHeaderStyleChanged(HeaderStyle::magazine);
    pane->part<EditorPaneHeader>()->handleSubtitleChanged(QStringLiteral("Notes from the coast"));
    auto importing = pane->part<EditorPaneCover>()->handleCoverImageImport(CoverImageFromBytes{coverPicture()});
    const std::optional<QString> cover = co_await std::move(importing);
    Driver::check(cover.has_value(), QStringLiteral("the cover was not stored"));
    co_await QCoro::sleepFor(std::chrono::milliseconds(1500));  // the header redraws
    if (const QString path = Driver::env("E2E_GRAB"); !path.isEmpty()) d.window()->grabWindow().save(path);
}

inline void addSteps(std::map<QString, Step>& table) { table[QStringLiteral("note_dressed")] = noteDressed; }

}  // namespace e2e::pane
