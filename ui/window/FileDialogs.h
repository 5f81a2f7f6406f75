#pragma once

#include <QObject>

#include "bridge/PageSink.h"

namespace padchorus {

// The export and import dialogs of the window: non-blocking, "*.json" only, starting in the
// Documents folder. Each call returns at once; the completion runs later on the message
// thread and only while `context` still exists, so a closed-down view is never touched.
void showExportDialog(QObject* context, const ExportRequest& request);
void showImportDialog(QObject* context, const QString& title, PageSink::TextCallback onChosen);

}  // namespace padchorus
