#pragma once
// How a long export is run: off the window thread, its progress shown, the call
// returning when the export has ended. The database dialog implements it with a
// worker thread and a progress bar (ui/ExportProgressRunner); programs without a
// window and tests use ThreadExportRunner.
#include <thread>

#include "DayFileExport.h"

namespace relvo7 {

class ExportRunner {
public:
    virtual ~ExportRunner() = default;
    // Runs job.run() on a worker and returns when it has finished.
    virtual void run(ExportJob& job) = 0;
};

// A worker thread, joined: nothing shown.
class ThreadExportRunner final : public ExportRunner {
public:
    void run(ExportJob& job) override {
        std::thread worker([&job] { job.run(); });
        worker.join();
    }
};

} // namespace relvo7
