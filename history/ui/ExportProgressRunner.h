#pragma once
// The database dialog's ExportRunner: the write runs on a worker thread while
// an application-modal progress dialog shows the rows written, with the busy
// cursor; the window thread keeps running its events, so nothing freezes.
// "Anuluj" stops the write and the partial file is removed. run() returns
// after the worker has been joined.
#include <QPointer>
#include <QWidget>

#include "ExportRunner.h"

namespace relvo7 {

class ExportProgressRunner final : public ExportRunner {
public:
    explicit ExportProgressRunner(QWidget* parent) : m_parent(parent) {}
    void run(ExportJob& job) override;

private:
    QPointer<QWidget> m_parent;
};

} // namespace relvo7
