#include "UpdatePrompt.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>

#include "Logo.h"

namespace padchorus {

UpdatePrompt::UpdatePrompt(QString runningVersion) : runningVersion_(std::move(runningVersion)) {}

UpdatePrompt::~UpdatePrompt() {
    delete box_;
}

void UpdatePrompt::show(const UpdateChecker::Result& result, bool withUserInterface) {
    using Outcome = UpdateChecker::Outcome;
    if (result.outcome == Outcome::UpdateAvailable) {
        showUpdate(result.release);
        return;
    }
    if (!withUserInterface) return;
    switch (result.outcome) {
        case Outcome::NotConfigured:
            showBox(
                QStringLiteral("Check for Updates"),
                QStringLiteral("Update checks are not configured for this build of PadChorus."));
            break;
        case Outcome::UpToDate:
            showBox(QStringLiteral("Check for Updates"),
                    QStringLiteral("PadChorus %1 is the newest version.").arg(runningVersion_));
            break;
        default:
            showBox(QStringLiteral("Check for Updates"),
                    QStringLiteral("PadChorus could not check for updates right now. Check the "
                                   "internet connection and try again later."));
            break;
    }
}

void UpdatePrompt::showBox(const QString& title, const QString& text) {
    delete box_;
    box_ = new QMessageBox(QMessageBox::Information, title, text, QMessageBox::Ok);
    box_->setAttribute(Qt::WA_DeleteOnClose);
    box_->setWindowIcon(logoIcon());
    box_->setWindowModality(Qt::NonModal);
    box_->show();
}

void UpdatePrompt::showUpdate(const AppcastRelease& release) {
    QString text = QStringLiteral("PadChorus %1 is available; you have %2.")
                       .arg(release.version.toHtmlEscaped(), runningVersion_);
    // The feed's addresses are already limited to http and https; the label opens its link in
    // the browser.
    if (release.releaseNotes.isValid()) {
        text += QStringLiteral("<br><br><a href=\"%1\">Release notes</a>")
                    .arg(release.releaseNotes.toString(QUrl::FullyEncoded).toHtmlEscaped());
    }
    showBox(QStringLiteral("Update Available"), text);
    box_->setTextFormat(Qt::RichText);
    box_->setTextInteractionFlags(Qt::TextBrowserInteraction);
    if (!release.downloadPage.isValid()) return;
    QPushButton* download =
        box_->addButton(QStringLiteral("Open Download Page"), QMessageBox::AcceptRole);
    const QUrl page = release.downloadPage;
    QObject::connect(download, &QPushButton::clicked, [page] { QDesktopServices::openUrl(page); });
}

}  // namespace padchorus
