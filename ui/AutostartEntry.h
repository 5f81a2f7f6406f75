#pragma once

#include <QString>

namespace padchorus {

// "Start with the Desktop": a desktop entry in $XDG_CONFIG_HOME/autostart that makes the
// session start the program at log-in. Off (no file) by default. Message thread.
class AutostartEntry {
public:
    // The application id, shared with the installed desktop entry and the metainfo.
    static constexpr const char* kApplicationId = "org.bramblewood.PadChorus";

    // program: the executable the entry starts (the running program's own path).
    explicit AutostartEntry(QString program);

    static QString filePath();
    bool isEnabled() const;
    // Writes or removes the entry; false when the file could not be written or removed.
    bool setEnabled(bool enabled);
    // The entry's text, with the program path quoted as desktop entries require.
    QString contents() const;

private:
    QString program_;
};

}  // namespace padchorus
