// The printing service tells printed, cancelled and failed apart, and a
// failure says why in both languages.
#include "services/print/print_service.h"
#include "utils/bilingual.h"

#include <gtest/gtest.h>

namespace print_service_test {

class PrintServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto printers = std::make_unique<MemoryPrinters>(QList<PrinterEntry>{{QStringLiteral("Office"), {}, true}});
        memory_ = printers.get();
        Printers::setInstance(std::move(printers));
        PrintContent content;
        content.html = QStringLiteral("<p>one</p>");
        layout_ = std::make_unique<PrintLayout>(content, PrintPageSetup{});
    }
    void TearDown() override {
        Printers::setInstance(nullptr);
        setInterfaceChinese(false);
    }
    MemoryPrinters* memory_ = nullptr;
    std::unique_ptr<PrintLayout> layout_;
};

TEST_F(PrintServiceTest, PrintedCancelledAndFailedAreToldApart) {
    const PrintResult printed = PrintService::instance().printLayout(*layout_, QStringLiteral("Office"), QStringLiteral("Beds"));
    EXPECT_EQ(printed.status, PrintStatus::printed);
    ASSERT_EQ(memory_->sent().size(), 1);
    EXPECT_EQ(memory_->sent().first().title, QStringLiteral("Beds"));

    memory_->setCancelling(true);
    EXPECT_EQ(PrintService::instance().printLayout(*layout_, QStringLiteral("Office"), QStringLiteral("Beds")).status,
              PrintStatus::cancelled);
    memory_->setCancelling(false);

    memory_->setFailing(true);
    const PrintResult refused = PrintService::instance().printLayout(*layout_, QStringLiteral("Office"), QStringLiteral("Beds"));
    EXPECT_EQ(refused.status, PrintStatus::failed);
    EXPECT_EQ(refused.reason, QStringLiteral("refused"));
    const PrintResult unknown = PrintService::instance().printLayout(*layout_, QStringLiteral("Attic"), QStringLiteral("Beds"));
    EXPECT_EQ(unknown.reason, QStringLiteral("unknown_printer"));
    EXPECT_EQ(PrintService::instance().printLayout(*layout_, QString(), QStringLiteral("Beds")).status, PrintStatus::failed);
    EXPECT_EQ(memory_->sent().size(), 1) << "nothing more went out";

    EXPECT_EQ(PrintService::failureText(refused), QStringLiteral("Print failed: the print system refused the job"));
    EXPECT_EQ(PrintService::failureText(PrintResult::failed(QString())), QStringLiteral("Print failed"));
    setInterfaceChinese(true);
    EXPECT_EQ(PrintService::failureText(unknown), QStringLiteral("打印失败：打印机不可用"));
}

}  // namespace print_service_test
