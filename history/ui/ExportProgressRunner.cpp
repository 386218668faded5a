/*
 * Runs an ExportJob on a worker thread while the calling thread spins a local event loop. A 40 ms
 * timer polls the job to move a progress bar scaled 0..1000 and to pass on a cancel. run() blocks
 * until the job reports finished and the worker is joined.
 */
#include "ExportProgressRunner.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QProgressDialog>
#include <QTimer>
#include <thread>

#include "ExportTexts.h"

namespace relvo7 {

void ExportProgressRunner::run(ExportJob& job) {
    QString label = QString::fromUtf8(kExportProgress);
    // Only the file name, without its directory, replaces "%s" in the progress text.
    label.replace(QStringLiteral("%s"), QFileInfo(QString::fromStdString(job.outputPath())).fileName());
    QProgressDialog progress(label, QString::fromUtf8(kExportCancelButton), 0, 1000, m_parent);
    progress.setObjectName(QStringLiteral("exportProgress"));
    progress.setWindowTitle(QString::fromUtf8(kExportCaption));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(300); // a short export shows no dialog at all
    // With auto close and auto reset off, reaching 1000 neither hides nor rewinds the dialog
    // during polling; it is closed explicitly after the join.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setValue(0);

    QApplication::setOverrideCursor(Qt::BusyCursor);
    // The job is captured by reference, so it must outlive the thread; the join below ensures this
    // before run() returns.
    std::thread worker([&job] { job.run(); });
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(40);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (job.finished()) {
            loop.quit();
            return;
        }
        if (progress.wasCanceled()) job.cancel();
        const std::size_t total = job.rowsTotal();
        // The count is multiplied before dividing to keep integer precision: 250 of 1000 rows
        // gives 250. A total of 0 leaves the bar where it is.
        if (total > 0) progress.setValue(int(job.rowsDone() * 1000 / total));
    });
    // Pressing cancel stops the job at once rather than waiting for the next poll.
    QObject::connect(&progress, &QProgressDialog::canceled, &loop, [&job] { job.cancel(); });
    poll.start();
    if (!job.finished()) loop.exec();
    // The join comes before the poll stops and the dialog closes, because the poll's lambda refers
    // to these locals.
    worker.join();
    poll.stop();
    progress.close();
    QApplication::restoreOverrideCursor();
}

} // namespace relvo7
