#include "FileDialogs.h"

#include <QFileDialog>
#include <QStandardPaths>

#include "config/TextFile.h"

namespace padchorus {

namespace {

QFileDialog* makeDialog(const QString& title, QFileDialog::AcceptMode mode) {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    auto* dialog = new QFileDialog(nullptr, title, documents, QStringLiteral("*.json"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(mode);
    dialog->setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile
                                                        : QFileDialog::ExistingFile);
    return dialog;
}

}  // namespace

void showExportDialog(QObject* context, const ExportRequest& request) {
    QFileDialog* dialog =
        makeDialog(QString::fromStdString(request.title), QFileDialog::AcceptSave);
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    dialog->selectFile(QString::fromStdString(request.proposedFileName));
    QObject::connect(dialog, &QFileDialog::fileSelected, context,
                     [text = request.text, onWritten = request.onWritten](const QString& path) {
                         const bool written = writeTextFileSafely(path, text);
                         if (onWritten) onWritten(written);
                     });
    dialog->open();
}

void showImportDialog(QObject* context, const QString& title, PageSink::TextCallback onChosen) {
    QFileDialog* dialog = makeDialog(title, QFileDialog::AcceptOpen);
    QObject::connect(dialog, &QFileDialog::fileSelected, context,
                     [onChosen = std::move(onChosen)](const QString& path) {
                         std::string text;
                         if (readTextFile(path, text)) onChosen(text);
                     });
    dialog->open();
}

}  // namespace padchorus
