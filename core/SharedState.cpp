/*
 * Defines the shared atomics, each starting at zero, and two helpers that read or reset several of
 * them together.
 */
#include "SharedState.h"

namespace relvo7 {

std::array<std::atomic<int32_t>, kMeasureCount> MeasurementBlock{};
std::atomic<uint32_t> AlarmMask{0};
std::atomic<int32_t> PanelConnected{0};
std::atomic<int32_t> LastReadOk{0};
std::atomic<int32_t> DeviceVersion{0};
std::atomic<float> PollingSpeed{0.0f};
std::atomic<int32_t> MeasurementsComplete{0};
std::atomic<int32_t> PollingThreadRunning{0};
std::atomic<int32_t> RecordingThreadRunning{0};
std::atomic<int32_t> ParametersThreadRunning{0};
std::atomic<int32_t> JournalRunning{0};

int32_t sampleLinkFlag() {
    // The completion is read first: values stored before it was set are seen.
    const bool complete = MeasurementsComplete.load() == 1;
    // The result is 1 only when both flags are exactly 1; any other value, such as 0 from connect,
    // gives 0.
    return complete && PanelConnected.load() == 1 ? 1 : 0;
}

void clearMeasurements() {
    // The block is cleared with relaxed stores, so another thread may see its entries zeroed in
    // any order; the mask store below is sequentially consistent.
    for (auto& v : MeasurementBlock) v.store(0, std::memory_order_relaxed);
    AlarmMask.store(0);
}

} // namespace relvo7
