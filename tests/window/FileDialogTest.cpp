#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QStandardPaths>
#include <QTest>

#include "WindowFixture.h"

namespace padchorus::test {
namespace {

using Json = nlohmann::ordered_json;

// The musician's side of the dialogs: the test waits for the file dialog the page opened,
// types a file name into it and presses Enter, or cancels it.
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

    // Every dialog starts in the Documents folder, so a bare file name chooses a file there.
    // An empty name keeps the name the dialog proposes. Returns whether the dialog closed
    // with the choice.
    static bool typeNameAndPressEnter(QFileDialog* dialog, const QString& fileName) {
        auto* nameField = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!nameField) return false;
        if (!fileName.isEmpty()) {
            nameField->clear();
            QTest::keyClicks(nameField, fileName);
        }
        QPointer<QFileDialog> open(dialog);
        QTest::keyClick(nameField, Qt::Key_Return);
        return waitFor([&] { return open.isNull() || !open->isVisible(); }, 5000);
    }

    // Clicks a button of the page, as the musician does.
    void click(const char* buttonId) {
        page_->js(QStringLiteral("document.getElementById('%1').click()").arg(buttonId));
    }

    QString documents() const {
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    }

    QString configFile() const { return configFolder() + QStringLiteral("/config.json"); }

    uint32_t liveStrumDelay() {
        return engine_->withLockedState(
            [](EngineState& state, PortSender&) { return state.config.strumDelayMs; });
    }

    // Sets the strum delay of the live configuration through the page's own save, so the
    // configuration file exists before an import is tried.
    void saveStrumDelayFromThePage(int delayMs) {
        Json doc = Json::parse(configuration_->json());
        doc["strumDelayMs"] = delayMs;
        page_->js(QStringLiteral("Shell.sendRequest('setConfig', {json: %1})")
                      .arg(QString::fromStdString(Json(doc.dump()).dump())));
        ASSERT_TRUE(waitFor([&] { return liveStrumDelay() == static_cast<uint32_t>(delayMs); }));
    }
};

bool hasOnlyCrlfLineEnds(const std::string& text) {
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
        if (at == 0 || text[at - 1] != '\r') return false;
    }
    return text.find('\n') != std::string::npos;
}

struct ExportCase {
    const char* what;
    const char* startScript;
    const char* title;
    const char* proposedName;
};

void PrintTo(const ExportCase& exported, std::ostream* out) {
    *out << exported.what;
}

class ExportDialogs : public FileDialogs, public ::testing::WithParamInterface<ExportCase> {};

// The page sends its document pretty-printed; the file holds one JSON item per line, every
// line ended by CRLF, and reads back as the document the page sent.
TEST_P(ExportDialogs, writeThePagesDocumentUnderTheProposedNameWithCrlfLineEnds) {
    const ExportCase& exported = GetParam();
    ASSERT_TRUE(page_->open());
    page_->js(QString::fromLatin1(exported.startScript));
    QFileDialog* dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), exported.title);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->nameFilters(), QStringList{"*.json"});
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(documents()).canonicalPath());

    ASSERT_TRUE(typeNameAndPressEnter(dialog, QString()));
    const QString written = documents() + "/" + exported.proposedName;
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(written); }));
    const std::string text = readFile(written);
    EXPECT_TRUE(hasOnlyCrlfLineEnds(text)) << text.substr(0, 200);
    EXPECT_GT(std::count(text.begin(), text.end(), '\n'), 3);
    EXPECT_NO_THROW(Json::parse(text));
}

INSTANTIATE_TEST_SUITE_P(
    ConfigurationAndNoteMap, ExportDialogs,
    ::testing::Values(
        ExportCase{"configuration", "document.getElementById('exportBtn').click()",
                   "Export PadChorus Config", "padchorus-config.json"},
        ExportCase{
            "noteMap",
            "Shell.sendRequest('exportMap', {json: JSON.stringify({name: 'Kit', role: 'output',"
            " entries: [{note: 36, label: 'Kick'}, {note: 38, label: 'Snare'}]}, null, 2),"
            " filename: 'Kit.json'})",
            "Export Note Map", "Kit.json"}),
    [](const ::testing::TestParamInfo<ExportCase>& info) { return info.param.what; });

TEST_F(FileDialogs, anExportedConfigurationIsTheLiveOne) {
    ASSERT_TRUE(page_->open());
    saveStrumDelayFromThePage(61);
    const size_t configsBefore = page_->seen("padchorus-config").size();
    page_->js("Shell.sendRequest('getConfig')");
    ASSERT_TRUE(waitFor([&] { return page_->seen("padchorus-config").size() > configsBefore; }));
    click("exportBtn");
    QFileDialog* dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(typeNameAndPressEnter(dialog, "live.json"));
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(documents() + "/live.json"); }));
    EXPECT_EQ(Json::parse(readFile(documents() + "/live.json")).value("strumDelayMs", 0), 61);
}

TEST_F(FileDialogs, exportMapProposesTheMapFileName) {
    ASSERT_TRUE(page_->open());
    page_->js("Shell.sendRequest('exportMap', {json: '{}', filename: ''})");
    QFileDialog* dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Export Note Map");
    EXPECT_TRUE(dialog->selectedFiles().value(0).endsWith("/padchorus-map.json"));
    dialog->reject();
}

TEST_F(FileDialogs, aChosenConfigurationIsPlayedStoredAndShownInThePage) {
    ASSERT_TRUE(page_->open());
    Json doc = Json::parse(configuration_->json());
    doc["strumDelayMs"] = 44;
    writeFile(documents() + "/gig.json", doc.dump(2));
    const size_t configsBefore = page_->seen("padchorus-config").size();

    click("importBtn");
    QFileDialog* dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Import PadChorus Config");
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    ASSERT_TRUE(typeNameAndPressEnter(dialog, "gig.json"));

    ASSERT_TRUE(waitFor([&] { return liveStrumDelay() == 44; }));
    EXPECT_EQ(Json::parse(readFile(configFile())).value("strumDelayMs", 0), 44);
    ASSERT_TRUE(waitFor([&] { return page_->seen("padchorus-config").size() > configsBefore; }));
    EXPECT_EQ(
        Json::parse(
            Json::parse(page_->seen("padchorus-config").back()).at("config").get<std::string>())
            .value("strumDelayMs", 0),
        44);
    EXPECT_EQ(page_->seen("padchorus-save-result").back(), R"({"ok":true})");
}

TEST_F(FileDialogs, aChosenFileThatIsNotJsonChangesNothingAndThePageIsTold) {
    ASSERT_TRUE(page_->open());
    saveStrumDelayFromThePage(61);
    const std::string fileBefore = readFile(configFile());
    writeFile(documents() + "/notes.json", "strumDelayMs = 44\n");
    page_->watchEvents();

    click("importBtn");
    QFileDialog* dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(typeNameAndPressEnter(dialog, "notes.json"));

    ASSERT_TRUE(waitFor([&] { return !page_->seen("padchorus-request-failed").empty(); }));
    const Json told = Json::parse(page_->seen("padchorus-request-failed").back());
    EXPECT_EQ(told.value("request", ""), "importConfig");
    EXPECT_FALSE(told.value("error", "").empty());
    EXPECT_TRUE(page_->seen("padchorus-save-result").empty());
    EXPECT_TRUE(page_->seen("padchorus-config").empty());
    EXPECT_EQ(liveStrumDelay(), 61u);
    EXPECT_EQ(readFile(configFile()), fileBefore);
}

TEST_F(FileDialogs, anImportedNoteMapReachesThePageAndIsListed) {
    ASSERT_TRUE(page_->open());
    const std::string mapText =
        "{\r\n  \"name\": \"Kit Map\",\r\n  \"role\": \"output\",\r\n"
        "  \"entries\": [{\"note\": 36, \"label\": \"Kick\"}]\r\n}\r\n";
    writeFile(documents() + "/kit-map.json", mapText);

    click("importMapBtn");
    QFileDialog* dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Import Note Map");
    ASSERT_TRUE(typeNameAndPressEnter(dialog, "kit-map.json"));

    ASSERT_TRUE(waitFor([&] { return !page_->seen("padchorus-map-imported").empty(); }));
    EXPECT_EQ(Json::parse(page_->seen("padchorus-map-imported").back()).at("json"), mapText);
    EXPECT_TRUE(
        page_->waitForJs("document.getElementById('mapList').textContent"
                         ".includes('Kit Map')"));
}

TEST_F(FileDialogs, aCancelledDialogDoesNothing) {
    ASSERT_TRUE(page_->open());
    click("importBtn");
    QFileDialog* dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    const size_t eventsBefore = page_->seen("padchorus-save-result").size();
    const size_t configsBefore = page_->seen("padchorus-config").size();
    QPointer<QFileDialog> open(dialog);
    QTest::keyClick(dialog, Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return open.isNull() || !open->isVisible(); }));
    // The page's own request comes back after anything the cancel might have caused.
    page_->js("Shell.sendRequest('getConfig')");
    ASSERT_TRUE(waitFor([&] { return page_->seen("padchorus-config").size() > configsBefore; }));
    EXPECT_EQ(page_->seen("padchorus-save-result").size(), eventsBefore);
    EXPECT_FALSE(QFileInfo::exists(configFile()));
}

TEST_F(FileDialogs, aDialogFinishedAfterTheWindowIsGoneDoesNothing) {
    ASSERT_TRUE(page_->open());
    Json doc = Json::parse(configuration_->json());
    doc["strumDelayMs"] = 44;
    writeFile(documents() + "/late.json", doc.dump());
    page_->js("Shell.sendRequest('importConfig')");
    QFileDialog* dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    page_.reset();
    window_.reset();

    ASSERT_TRUE(typeNameAndPressEnter(dialog, "late.json"));
    QCoreApplication::processEvents();
    EXPECT_NE(liveStrumDelay(), 44u);
    EXPECT_FALSE(QFileInfo::exists(configFile()));
}

}  // namespace
}  // namespace padchorus::test
