#include "RootRefusal.h"

#include <unistd.h>

#include <QMessageBox>
#include <cstdio>

#include "ui/Logo.h"

namespace padchorus {

bool RootRefusal::applies(uid_t effectiveUser, const QByteArray& disableSandbox) {
    return effectiveUser == 0 && disableSandbox != "1";
}

bool RootRefusal::appliesToThisProcess() {
    return applies(geteuid(), qgetenv("QTWEBENGINE_DISABLE_SANDBOX"));
}

const char* RootRefusal::message() {
    return "PadChorus will not run its configuration window as root: the web view it is built "
           "on refuses to run as root, and a MIDI tool needs no administrator rights.\n\n"
           "Start PadChorus as your own user (with access to the audio group for MIDI "
           "devices), or run it without a window as root with: padchorus --headless";
}

int RootRefusal::refuse() {
    std::fprintf(stderr, "padchorus: %s\n", message());
    std::fflush(stderr);
    QMessageBox box(QMessageBox::Critical, QStringLiteral("PadChorus"),
                    QString::fromUtf8(message()), QMessageBox::Ok);
    box.setWindowIcon(logoIcon());
    box.exec();
    return kExitStatus;
}

}  // namespace padchorus
