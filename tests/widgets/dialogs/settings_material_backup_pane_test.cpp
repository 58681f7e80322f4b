// The sticker library's backup section without a window: each outcome's
// message in both languages, a cancelled choice saying nothing, an empty
// library writing no file, and an import of a file that is no archive.
#include "widgets/dialogs/settings_dialog/material_backup_pane.h"

#include "core/backup/zip_archive.h"
#include "core/sticker/material_library_service.h"
#include "platform/file_open_dialog.h"
#include "platform/keychain.h"
#include "support/coro.h"
#include "support/image_bytes.h"
#include "utils/bilingual.h"
#include "widgets/dialogs/settings_dialog/settings_dialog.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

#include <gtest/gtest.h>

namespace settings_material_backup_pane_test {

class MaterialBackupPaneTest : public testing::Test {
protected:
    void SetUp() override {
        setInterfaceChinese(false);
        auto d = std::make_unique<MemoryFileOpenDialog>();
        files = d.get();
        FileOpenDialog::setInstance(std::move(d));
    }
    void TearDown() override {
        dialog.reset();
        FileOpenDialog::setInstance(nullptr);
        setInterfaceChinese(false);
    }
    MaterialBackupPaneState& open() {
        SettingsDialogInputs in;
        in.onChanged = [](const AppSettings&) {};
        in.materialLibrary = &library;
        dialog = std::make_unique<SettingsDialogState>(std::move(in));
        return *dialog->materialBackup();
    }
    QString file(const QString& name) const { return QDir(dir.path()).filePath(name); }
    QByteArray png(QRgb colour) {
        QImage image(6, 6, QImage::Format_ARGB32);
        image.fill(colour);
        return test_images::encode(image, "PNG");
    }

    QTemporaryDir dir;
    MemoryKeychain keychain{true};
    MaterialLibraryService library{MaterialLibraryService::Options{QDir(dir.path()).filePath("library"), &keychain, {}}};
    MemoryFileOpenDialog* files = nullptr;
    std::unique_ptr<SettingsDialogState> dialog;
};

TEST_F(MaterialBackupPaneTest, AnUnopenedLibraryEndsBothActionsAtOnceWithItsReason) {
    MaterialBackupPaneState& pane = open();
    runSync(pane.runExport());
    EXPECT_EQ(pane.message(), "Material Library is unavailable — the device keychain may not be ready.");
    EXPECT_FALSE(pane.messageOk());
    EXPECT_FALSE(pane.exporting());
    setInterfaceChinese(true);
    runSync(pane.runImport());
    EXPECT_EQ(pane.message(), "素材库当前不可用 — 设备密钥环可能未就绪。");
    EXPECT_FALSE(pane.importing());
    EXPECT_EQ(files->calls(), 0) << "no file is asked for";
}

TEST_F(MaterialBackupPaneTest, ExportAsksWhereWritesTheArchiveAndImportCountsWhatItAdded) {
    ASSERT_TRUE(runSync(library.init()));
    MaterialBackupPaneState& pane = open();
    // Empty: the file is chosen, then nothing is written.
    files->answer(file("empty.zip"));
    runSync(pane.runExport());
    EXPECT_EQ(pane.message(), "Material Library is empty — nothing to export.");
    EXPECT_FALSE(QFileInfo::exists(file("empty.zip")));
    ASSERT_TRUE(runSync(library.addPng(png(0xFF336699))).item);

    files->answer(std::nullopt);
    runSync(pane.runExport());
    EXPECT_EQ(pane.message(), QString()) << "a cancelled choice says nothing";
    files->answer(file("backup.zip"));
    runSync(pane.runExport());
    EXPECT_EQ(pane.message(), "Material Library exported.");
    EXPECT_TRUE(pane.messageOk());
    EXPECT_TRUE(files->suggestedNames().value(1).startsWith("material_library_backup_"));
    EXPECT_TRUE(files->suggestedNames().value(1).endsWith(".zip"));
    EXPECT_EQ(files->saveKindsAsked().value(1).extensions, QStringList{"zip"});
    QFile written(file("backup.zip"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    zip_archive::Reader reader(written.readAll());
    ASSERT_EQ(reader.entries().size(), 2);

    // Back into the library that holds it: counted as added, no second copy.
    files->answer(file("backup.zip"));
    runSync(pane.runImport());
    EXPECT_EQ(pane.message(), "Import complete: 1 added · 0 skipped · 0 failed.");
    EXPECT_TRUE(pane.messageOk());
    EXPECT_EQ(runSync(library.listItems()).size(), 1);
    setInterfaceChinese(true);
    files->answer(file("backup.zip"));
    runSync(pane.runImport());
    EXPECT_EQ(pane.message(), "导入完成：新增 1 · 跳过 0 · 失败 0。");

    QFile junk(file("junk.zip"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not an archive");
    junk.close();
    files->answer(file("junk.zip"));
    runSync(pane.runImport());
    EXPECT_TRUE(pane.message().startsWith("导入失败：invalid_zip: ")) << qPrintable(pane.message());
    EXPECT_FALSE(pane.messageOk());
    setInterfaceChinese(false);
    files->answer(file("missing.zip"));
    runSync(pane.runImport());
    EXPECT_TRUE(pane.message().startsWith("Import failed: ")) << qPrintable(pane.message());
    // A folder where the file should go: the write fails and says so.
    QDir().mkpath(file("taken.zip"));
    files->answer(file("taken.zip"));
    runSync(pane.runExport());
    EXPECT_TRUE(pane.message().startsWith("Export failed: ")) << qPrintable(pane.message());
    EXPECT_FALSE(pane.exporting() || pane.importing());
}

}  // namespace settings_material_backup_pane_test
