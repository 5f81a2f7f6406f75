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

    static void choose(QFileDialog* dialog, const QString& path) {
        dialog->setDirectory(QFileInfo(path).absolutePath());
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

TEST_F(FileDialogs, exportWritesThePageDocumentWithCrlfLineEnds) {
    ASSERT_TRUE(page_->open());
    page_->js("document.getElementById('exportBtn').click()");
    QFileDialog* dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Export PadChorus Config");
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->nameFilters(), QStringList{"*.json"});
    EXPECT_EQ(QDir(dialog->directory()).absolutePath(), QDir(documents()).absolutePath());
    EXPECT_TRUE(dialog->selectedFiles().value(0).endsWith("/padchorus-config.json"));

    const QString target = home() + "/chosen.json";
    choose(dialog, target);
    ASSERT_TRUE(waitFor([&] { return readFile(target) != "<missing>"; }));
    const std::string written = readFile(target);
    const std::string pageDocument =
        page_->js("JSON.stringify(buildConfigJson(), null, 2)").toString().toStdString();
    EXPECT_EQ(Json::parse(written), Json::parse(pageDocument));
    EXPECT_NE(written.find("{\r\n  \""), std::string::npos);
    EXPECT_EQ(written.find("\n"), written.find("\r\n") + 1);
}

TEST_F(FileDialogs, exportMapProposesTheMapFileName) {
    ASSERT_TRUE(page_->open());
    page_->js("sendRequest('exportMap', {json: '{}', filename: ''})");
    QFileDialog* dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Export Note Map");
    EXPECT_TRUE(dialog->selectedFiles().value(0).endsWith("/padchorus-map.json"));
    dialog->reject();
}

TEST_F(FileDialogs, importAppliesAChosenConfigurationAndThePageShowsIt) {
    ASSERT_TRUE(page_->open());
    Json doc = Json::parse(engine_->getConfigJson());
    doc["strumDelayMs"] = 44;
    const QString file = home() + "/gig.json";
    writeFile(file, doc.dump(2));

    page_->js("document.getElementById('importBtn').click()");
    QFileDialog* dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Import PadChorus Config");
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    choose(dialog, file);
    ASSERT_TRUE(page_->waitForJs("String(buildConfigJson().strumDelayMs) === '44'"));
    EXPECT_EQ(liveStrumDelay(), 44u);
    EXPECT_EQ(Json::parse(readFile(configFolder() + "/config.json"), nullptr, false)
                  .value("strumDelayMs", 0),
              44);
}

TEST_F(FileDialogs, importOfAFileThatIsNotJsonChangesNothing) {
    ASSERT_TRUE(page_->open());
    const QString file = home() + "/notes.json";
    writeFile(file, "these are my notes, not a configuration");
    page_->js("window.__seen.length = 0; sendRequest('importConfig')");
    QFileDialog* dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    choose(dialog, file);
    ASSERT_TRUE(page_->waitForJs("window.__seen.some((e) => e[0] === 'padchorus-save-result')"));
    EXPECT_TRUE(page_->seen("padchorus-config").empty());
    EXPECT_EQ(readFile(configFolder() + "/config.json"), "<missing>");
}

TEST_F(FileDialogs, anImportedNoteMapReachesThePageAsText) {
    ASSERT_TRUE(page_->open());
    const QString file = home() + "/kit.json";
    writeFile(file, "not a map");
    page_->js("sendRequest('importMap')");
    QFileDialog* dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Import Note Map");
    choose(dialog, file);
    ASSERT_TRUE(page_->waitForJs("window.__seen.some((e) => e[0] === 'padchorus-map-imported')"));
    EXPECT_EQ(page_->seen("padchorus-map-imported").front(), R"({"json":"not a map"})");
}

TEST_F(FileDialogs, aDialogFinishedAfterTheWindowIsGoneDoesNothing) {
    ASSERT_TRUE(page_->open());
    Json doc = Json::parse(engine_->getConfigJson());
    doc["strumDelayMs"] = 44;
    const QString file = home() + "/late.json";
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
