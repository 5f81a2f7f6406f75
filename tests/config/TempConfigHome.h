#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>

namespace padchorus::testing {

// Points HOME and XDG_CONFIG_HOME at a fresh temporary folder for each test, so no test ever
// reads or writes the real configuration.
class TempConfigHome : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root_.isValid());
        home_ = root_.path() + QStringLiteral("/home");
        ASSERT_TRUE(QDir().mkpath(home_));
        qputenv("HOME", QFile::encodeName(home_));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home_ + QStringLiteral("/.config")));
    }

    QString home() const { return home_; }
    QString configFolder() const { return home_ + QStringLiteral("/.config/PadChorus"); }
    QString presetsFolder() const { return configFolder() + QStringLiteral("/presets"); }

    static void writeFile(const QString& path, const std::string& bytes) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }

    static std::string readFile(const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return "<missing>";
        return file.readAll().toStdString();
    }

private:
    QTemporaryDir root_;
    QString home_;
};

}  // namespace padchorus::testing
