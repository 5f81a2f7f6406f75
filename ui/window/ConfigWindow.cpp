#include "ConfigWindow.h"

#include "engine/MidiEngine.h"

namespace padchorus {

ConfigWindow::ConfigWindow(MidiEngine& engine) : engine_(engine) {
    setWindowTitle("PadChorus Config");
    resize(1300, 900);
}

ConfigWindow::~ConfigWindow() = default;

void ConfigWindow::showAndBringToFront() {
    show();
    raise();
    activateWindow();
}

}  // namespace padchorus
