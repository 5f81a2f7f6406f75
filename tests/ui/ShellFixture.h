#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <QWidget>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "VirtualOnlyPorts.h"
#include "engine/MidiPorts.h"

namespace padchorus::test {

// Runs the message loop until the condition holds or the time is up.
inline bool waitFor(const std::function<bool()>& condition, int timeoutMs = 5000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// A port system with only the virtual ports. It writes one shared log: the lifecycle events
// the test adds and what happens to the ports ("output opened", each message sent as hex,
// "output closed"), so the order of start-up and shutdown can be read off it.
class RecordingPorts : public VirtualOnlyPorts {
public:
    struct Log {
        std::mutex mutex;
        std::vector<std::string> lines;
        void add(std::string line) {
            std::lock_guard<std::mutex> guard(mutex);
            lines.push_back(std::move(line));
        }
        std::vector<std::string> snapshot() {
            std::lock_guard<std::mutex> guard(mutex);
            return lines;
        }
    };

    explicit RecordingPorts(std::shared_ptr<Log> log) : log_(std::move(log)) {}

    const char* apiName() const override { return "recording"; }
    std::unique_ptr<MidiOutputPort> createVirtualOutput(const std::string&) override {
        log_->add("output opened");
        return std::make_unique<Output>(log_);
    }

private:
    class Output : public MidiOutputPort {
    public:
        explicit Output(std::shared_ptr<Log> log) : log_(std::move(log)) {}
        ~Output() override { log_->add("output closed"); }
        void send(const uint8_t* bytes, size_t size) override {
            std::string hex;
            for (size_t index = 0; index < size; ++index) {
                static const char digits[] = "0123456789ABCDEF";
                if (index > 0) hex += ' ';
                hex += digits[bytes[index] >> 4];
                hex += digits[bytes[index] & 15];
            }
            log_->add(hex);
        }

    private:
        std::shared_ptr<Log> log_;
    };

    std::shared_ptr<Log> log_;
};

// A fresh home and configuration folder for each test; nothing reads or writes the real one.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root_.isValid());
        qputenv("HOME", QFile::encodeName(root_.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root_.path() + "/.config"));
    }
    void TearDown() override {
        // Message boxes and splashes own themselves; windows owned by an app are left alone.
        QList<QPointer<QWidget>> leftOpen;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->inherits("QMessageBox") || widget->inherits("padchorus::SplashComponent"))
                leftOpen << widget;
        }
        for (const QPointer<QWidget>& widget : leftOpen) delete widget.data();
    }

    QString home() const { return root_.path(); }

private:
    QTemporaryDir root_;
};

}  // namespace padchorus::test
