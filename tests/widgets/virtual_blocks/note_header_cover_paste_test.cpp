// Pasting a cover: which clipboard offer wins and what reaches the host, and
// when the busy state ends. The header's view is not needed for this.
#include "core/blocks/virtual_nodes.h"
#include "platform/clipboard.h"
#include "widgets/virtual_blocks/note_header_controller.h"

#include <QtCore/QCoreApplication>
#include <gtest/gtest.h>

namespace note_header_cover_paste_test {

class NoteHeaderCoverPasteTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto clip = std::make_unique<MemoryClipboard>();
        clipboard = clip.get();
        Clipboard::setInstance(std::move(clip));
        builder = std::make_shared<NoteHeaderComponentBuilder>();
        builder->callbacks.onCoverImageImport = [this](CoverImageSource s) -> QCoro::Task<std::optional<QString>> {
            if (auto* u = std::get_if<CoverImageFromUrl>(&s)) imports << "url:" + u->url;
            if (auto* b = std::get_if<CoverImageFromBytes>(&s)) imports << "bytes:" + QString::fromLatin1(b->bytes);
            if (auto* p = std::get_if<CoverImageFromPath>(&s)) imports << "path:" + p->path;
            co_return std::nullopt;
        };
        NoteHeaderViewModel vm;
        vm.fields.headerStyle = HeaderStyle::magazine;
        controller = std::make_unique<NoteHeaderController>(builder.get(), vm);
    }
    void TearDown() override {
        controller.reset();
        Clipboard::setInstance(nullptr);
    }
    void paste() {
        controller->coverPaste();
        QCoreApplication::processEvents();
    }

    MemoryClipboard* clipboard = nullptr;
    std::shared_ptr<NoteHeaderComponentBuilder> builder;
    std::unique_ptr<NoteHeaderController> controller;
    QStringList imports;
};

TEST_F(NoteHeaderCoverPasteTest, FirstUsableOfferIsImported) {
    struct Case {
        const char* name;
        QString text;
        QString mime;
        QByteArray bytes;
        QStringList expected;
    };
    const Case cases[] = {
        {"png bytes win over text", "https://x.org/a.png", "image/png", "PNGDATA", {"bytes:PNGDATA"}},
        {"empty image data imports nothing", "", "image/png", "", {}},
        {"jpeg bytes", "", "image/jpeg", "JPG", {"bytes:JPG"}},
        {"file url of an image", "", "text/uri-list", "file:///home/me/shot.gif\r\n", {"path:/home/me/shot.gif"}},
        {"file url of a pdf", "", "text/uri-list", "file:///home/me/report.pdf\r\n", {}},
        {"address with query and capitals", "  https://x.org/p/Photo.JPG?w=2  ", "", "",
         {"url:https://x.org/p/Photo.JPG?w=2"}},
        {"address without an image", "https://x.org/page", "", "", {}},
        {"trimmed path", "  /home/me/a b.webp \n", "", "", {"path:/home/me/a b.webp"}},
        {"plain words", "hello", "", "", {}},
    };
    for (const auto& c : cases) {
        imports.clear();
        clipboard->setText(c.text);
        if (!c.mime.isEmpty()) clipboard->setData(c.mime, c.bytes);
        paste();
        EXPECT_EQ(imports, c.expected) << c.name;
        EXPECT_FALSE(controller->pastingCover()) << c.name;
    }
}

TEST_F(NoteHeaderCoverPasteTest, NothingWithoutAnImportCallback) {
    clipboard->setText(QStringLiteral("/a.png"));
    builder->callbacks.onCoverImageImport = {};
    auto bare = std::make_unique<NoteHeaderController>(builder.get(), NoteHeaderViewModel{});
    bare->coverPaste();
    EXPECT_FALSE(bare->pastingCover());
    EXPECT_TRUE(imports.isEmpty());
}

}  // namespace note_header_cover_paste_test
