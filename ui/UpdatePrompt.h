#pragma once

#include <QPointer>
#include <QString>

#include "UpdateChecker.h"

class QMessageBox;

namespace padchorus {

// Shows the update checker's results as non-modal message boxes: an available update always,
// the other outcomes only for a check the user asked for. A new result replaces the box of the
// previous one. Message thread.
class UpdatePrompt {
public:
    explicit UpdatePrompt(QString runningVersion);
    ~UpdatePrompt();

    void show(const UpdateChecker::Result& result, bool withUserInterface);
    // The box on screen, if any (tests look at its texts and buttons).
    QMessageBox* box() const { return box_; }

private:
    void showBox(const QString& title, const QString& text);
    void showUpdate(const AppcastRelease& release);

    QString runningVersion_;
    QPointer<QMessageBox> box_;
};

}  // namespace padchorus
