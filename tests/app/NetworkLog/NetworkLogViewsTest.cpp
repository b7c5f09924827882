#include "app/NetworkLog/NetworkLogSettingsRow.h"
#include "app/NetworkLog/NetworkLogSheet.h"
#include "app/NetworkLog/NetworkLogTableModel.h"
#include "app/NetworkLog/NetworkReceiptView.h"
#include "app/support/QtApp.h"
#include "app/support/QtMainExecutor.h"
#include "core/NetworkLog/NetworkLogCSV.h"
#include "core/concurrency/ManualMainExecutor.h"
#include "core/concurrency/SerialExecutor.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <gtest/gtest.h>

namespace lumivane::testing {
namespace {

template <typename T> T* child(QWidget& parent, const char* name) {
    auto* found = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

QString text(const QModelIndex& index) {
    return index.data(Qt::DisplayRole).toString();
}

void pressReturn(QWidget& widget) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
}

class NetworkLogViewsTest : public ::testing::Test {
protected:
    void SetUp() override { qtApplication(); }

    std::shared_ptr<NetworkLogModel> model() {
        return NetworkLogModel::make(recorder, std::nullopt, std::nullopt, background, main);
    }
    void record(NetworkFeature feature, const char* host, std::optional<std::int64_t> sent,
                std::optional<std::int64_t> received, NetworkEntry::Outcome outcome) {
        recorder->begin(feature, host, sent).finish(received, outcome);
    }

    TestEnvironment environment;
    std::shared_ptr<NetworkRecorder> recorder = NetworkRecorder::make();
    std::shared_ptr<SerialExecutor> background = std::make_shared<SerialExecutor>("measure");
    ManualMainExecutor main;
};

TEST_F(NetworkLogViewsTest, SheetListsRequestsNewestFirstAndFiltersByFeature) {
    record(NetworkFeature::updates, "updates.example", std::nullopt, 2048, NetworkEntry::Outcome::answered);
    record(NetworkFeature::aiKey, "localhost", 10, std::nullopt, NetworkEntry::Outcome::failed);
    record(NetworkFeature::aiKey, "api.example", 300, 1200, NetworkEntry::Outcome::answered);
    const auto log = model();
    NetworkLogSheet sheet(log);
    sheet.show();

    auto& table = sheet.tableModel();
    ASSERT_EQ(table.rowCount(), 3);
    EXPECT_EQ(table.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "When");
    EXPECT_EQ(text(table.index(0, 2)), "api.example");
    EXPECT_EQ(text(table.index(0, 3)), "300 bytes");
    EXPECT_EQ(text(table.index(1, 2)), "localhost");
    EXPECT_EQ(table.index(1, 2).data(NetworkLogTableModel::noteRole).toString(), "This computer only");
    EXPECT_EQ(text(table.index(2, 3)), "unknown");
    EXPECT_EQ(text(table.index(2, 4)), "2.0 KB");
    EXPECT_EQ(child<QLabel>(sheet, "networkLog.counter")->text(), "Uploaded: at least 300 bytes.");
    // The request to this computer is listed but not counted.
    EXPECT_EQ(child<QLabel>(sheet, "networkLog.totals")->text(),
              "2 requests. Sent 300 bytes. Received 3.2 KB.");
    EXPECT_TRUE(child<QTableView>(sheet, "networkLog.list")->isVisible());
    EXPECT_LE(child<QTableView>(sheet, "networkLog.list")->height(), 360);
    EXPECT_EQ(sheet.width(), 640);

    // Choosing a feature narrows the list and its totals; the counter still sums the whole log.
    auto* picker = child<QComboBox>(sheet, "networkLog.filter");
    EXPECT_EQ(picker->itemText(0), "All features");
    const int updates = picker->findData(static_cast<int>(NetworkFeature::updates));
    picker->setCurrentIndex(updates);
    emit picker->activated(updates);
    EXPECT_EQ(log->filter(), NetworkFeature::updates);
    ASSERT_EQ(table.rowCount(), 1);
    EXPECT_EQ(text(table.index(0, 2)), "updates.example");
    EXPECT_EQ(child<QLabel>(sheet, "networkLog.counter")->text(), "Uploaded: at least 300 bytes.");

    // A feature without requests keeps the picker, empties the list and disables Export.
    const int sync = picker->findData(static_cast<int>(NetworkFeature::sync));
    emit picker->activated(sync);
    EXPECT_TRUE(picker->isVisible());
    EXPECT_FALSE(child<QTableView>(sheet, "networkLog.list")->isVisible());
    EXPECT_EQ(child<QLabel>(sheet, "networkLog.emptyTitle")->text(), "No requests for this feature.");
    EXPECT_FALSE(child<QLabel>(sheet, "networkLog.emptyDetail")->isVisible());
    EXPECT_FALSE(child<QPushButton>(sheet, "networkLog.export")->isEnabled());
    EXPECT_EQ(child<QLabel>(sheet, "networkLog.totals")->text(),
              "0 requests. Sent 0 bytes. Received 0 bytes.");

    // The chosen feature lives in the model: a new sheet opens on it.
    NetworkLogSheet again(log);
    EXPECT_EQ(child<QComboBox>(again, "networkLog.filter")->currentIndex(), sync);
}

TEST_F(NetworkLogViewsTest, EmptyLogShowsNothingYetAndReturnPressesDone) {
    NetworkLogSheet sheet(model());
    sheet.show();
    EXPECT_FALSE(child<QComboBox>(sheet, "networkLog.filter")->isVisible());
    EXPECT_EQ(child<QLabel>(sheet, "networkLog.counter")->text(), "Uploaded: nothing.");
    EXPECT_EQ(child<QLabel>(sheet, "networkLog.emptyTitle")->text(), "Nothing yet.");
    EXPECT_EQ(child<QLabel>(sheet, "networkLog.emptyDetail")->text(),
              "When Lumivane makes a request, it shows up here.");
    EXPECT_TRUE(child<QLabel>(sheet, "networkLog.emptyDetail")->isVisible());
    EXPECT_FALSE(child<QPushButton>(sheet, "networkLog.export")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(sheet, "networkLog.done")->isDefault());
    pressReturn(sheet);
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_FALSE(sheet.isVisible());
}

TEST_F(NetworkLogViewsTest, ExportWritesTheShownRequestsOldestFirst) {
    record(NetworkFeature::aiKey, "api.example", 300, 1200, NetworkEntry::Outcome::answered);
    record(NetworkFeature::updates, "updates.example", std::nullopt, 2048, NetworkEntry::Outcome::answered);
    record(NetworkFeature::aiKey, "=cmd.example", 5, 6, NetworkEntry::Outcome::answered);
    const auto log = model();
    log->setFilter(NetworkFeature::aiKey);
    NetworkLogSheet sheet(log);
    const auto file = environment.root() / "exports" / "Lumivane network log.csv";
    std::filesystem::create_directories(file.parent_path());
    int asked = 0;
    sheet.setExportFileChooser([&](QWidget* parent) -> std::optional<std::filesystem::path> {
        EXPECT_EQ(parent, &sheet);
        ++asked;
        return file;
    });
    sheet.show();
    child<QPushButton>(sheet, "networkLog.export")->click();
    EXPECT_EQ(asked, 1);
    auto entries = log->visible();
    ASSERT_EQ(entries.size(), 2u);
    std::reverse(entries.begin(), entries.end());
    EXPECT_EQ(readFile(file), NetworkLogCSV::make(entries));
    EXPECT_EQ(readFile(file).rfind(NetworkLogCSV::header, 0), 0u);
    EXPECT_LT(readFile(file).find("api.example"), readFile(file).find("cmd.example"));

    // Cancelling writes nothing.
    std::filesystem::remove(file);
    sheet.setExportFileChooser([](QWidget*) { return std::optional<std::filesystem::path>(); });
    child<QPushButton>(sheet, "networkLog.export")->click();
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(NetworkLogViewsTest, SettingsRowOpensTheSheetAndRefreshesAfterIt) {
    NetworkLogYourDataRow row(recorder, std::nullopt, background, main);
    row.show();
    auto* detail = child<QLabel>(row, "networkLog.rowDetail");
    EXPECT_EQ(detail->text(), "Lumivane has made no requests yet");
    EXPECT_NE(child<QWidget>(row, "networkLog.more")->toolTip().indexOf("90 days"), -1);
    auto* show = child<QPushButton>(row, "networkLog.show");
    EXPECT_EQ(show->text(), "Show\u2026");
    EXPECT_EQ(show->accessibleName(), "Show the network log");

    EXPECT_FALSE(row.row()->isShowing());
    show->click();
    ASSERT_TRUE(row.row()->isShowing());
    auto* sheet = row.row()->sheet();
    EXPECT_TRUE(sheet->isVisible());

    // A request made while the sheet is open shows in the row once the sheet has closed.
    record(NetworkFeature::sync, "sync.example", 300, 10, NetworkEntry::Outcome::answered);
    pressReturn(*sheet);
    EXPECT_FALSE(row.row()->isShowing());
    EXPECT_EQ(detail->text(), "Uploaded: 300 bytes.");
    show->click();
    EXPECT_TRUE(row.row()->isShowing());
    EXPECT_EQ(row.row()->sheet()->tableModel().rowCount(), 1);
}

TEST_F(NetworkLogViewsTest, SettingsRowMeasuresTheLibraryOnTheQtMainThread) {
    writeFile(environment.libraryRoot() / "meetings" / "a" / "meeting.json", std::string(1500, 'x'));
    NetworkLogYourDataRow row(recorder, environment.libraryRoot(), background, QtMainExecutor::shared());
    row.show();
    auto* detail = child<QLabel>(row, "networkLog.rowDetail");
    QElapsedTimer timer;
    timer.start();
    while (!row.log()->recordedBytes() && timer.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(row.log()->recordedBytes());
    EXPECT_EQ(detail->text(), "Recorded on this computer: 1.5 KB. Uploaded: nothing.");
}

TEST_F(NetworkLogViewsTest, ReceiptShowsItsLinesInOrderAsOneElement) {
    NetworkReceipt receipt{NetworkReceipt::Kind::sent,
                           {"First line.", "Second line: 2.5 KB sent to api.example"}};
    NetworkReceiptView view(receipt);
    view.show();
    EXPECT_EQ(view.objectName(), "note.networkReceipt");
    const auto lines = view.findChildren<QLabel*>();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0]->text(), "First line.");
    EXPECT_EQ(lines[1]->text(), "Second line: 2.5 KB sent to api.example");
    EXPECT_TRUE(lines[1]->wordWrap());
    EXPECT_EQ(lines[0]->font().pointSizeF(), 13);
    EXPECT_EQ(view.accessibleName(), "First line. Second line: 2.5 KB sent to api.example");
}

} // namespace
} // namespace lumivane::testing
