#pragma once

#include <QWidget>

namespace padchorus {

class MidiEngine;

// The one configuration window. Created on first use and hidden, not destroyed, when the
// user closes it; the application destroys it at shutdown, before the engine stops.
class ConfigWindow : public QWidget {
    Q_OBJECT
public:
    explicit ConfigWindow(MidiEngine& engine);
    ~ConfigWindow() override;

    // Shows the window, or brings it to the front when it is already shown.
    void showAndBringToFront();

private:
    MidiEngine& engine_;
};

}  // namespace padchorus
