#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

#include "WindowFixture.h"

namespace padchorus::test {
namespace {

using Json = nlohmann::ordered_json;

// The musician's side of the dialogs: the test finds the open file dialog and chooses a file
// in it, or cancels it.
class FileDialogs : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        ASSERT_TRUE(QDir().mkpath(documents()));
    }

    // A dialog a failed test left open must not be taken for the next test's dialog.
    void TearDown() override {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QFileDialog*>(widget)) dialog->reject();
        }
        WindowFixture::TearDown();
    }

    QFileDialog* waitForDialog() {
        QFileDialog* found = nullptr;
        waitFor([&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QFileDialog*>(widget);
                if (dialog && dialog->isVisible()) found = dialog;
            }
            return found != nullptr;
        });
        return found;
    }

    // The file lies in the Documents folder, where every dialog starts.
    static void choose(QFileDialog* dialog, const QString& path) {
        dialog->selectFile(QFileInfo(path).fileName());
        static_cast<QDialog*>(dialog)->accept();
    }

    QString documents() const {
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    }

    uint32_t liveStrumDelay() {
        return engine_->withLockedState(
            [](EngineState& state, RtMidiInterface&) { return state.config.strumDelayMs; });
    }
};

TEST_F(FileDialogs, exportMapProposesTheMapFileName) {
    ASSERT_TRUE(page_->open());
    page_->js("sendRequest('exportMap', {json: '{}', filename: ''})");
    QFileDialog* dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Export Note Map");
    EXPECT_TRUE(dialog->selectedFiles().value(0).endsWith("/padchorus-map.json"));
    dialog->reject();
}

TEST_F(FileDialogs, aDialogFinishedAfterTheWindowIsGoneDoesNothing) {
    ASSERT_TRUE(page_->open());
    Json doc = Json::parse(engine_->getConfigJson());
    doc["strumDelayMs"] = 44;
    const QString file = documents() + "/late.json";
    writeFile(file, doc.dump());
    page_->js("sendRequest('importConfig')");
    QFileDialog* dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    page_.reset();
    window_.reset();
    choose(dialog, file);
    QCoreApplication::processEvents();
    EXPECT_NE(liveStrumDelay(), 44u);
}

}  // namespace
}  // namespace padchorus::test
