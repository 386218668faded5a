// The link flag of a recorded sample against the relay simulator: right after
// connecting, the polling cycle has read only some blocks and the rest of the
// MeasurementBlock is still zero; such a sample is one without link. The
// first cycle is held at block 130 (heating, restart times) to look at that moment.
#include <condition_variable>

#include "PanelTestSupport.h"
#include "PollingCycle.h"

using namespace relvo7;
using namespace relvo7::panel;
using namespace relvo7::panel::testing;

namespace {

// The real link, except that a read of one block waits until the test lets it go.
class HeldLink : public RealLink {
public:
    explicit HeldLink(uint32_t heldBlock) : heldBlock_(heldBlock) {}
    int read03(uint32_t address, uint32_t first, uint32_t count, uint8_t* buffer, uint32_t size) override {
        if (first == heldBlock_) {
            std::unique_lock lock(mutex_);
            waiting_ = true;
            cv_.notify_all();
            cv_.wait_for(lock, std::chrono::seconds(30), [&] { return !holding_; });
            waiting_ = false;
        }
        return RealLink::read03(address, first, count, buffer, size);
    }
    void hold() {
        std::lock_guard lock(mutex_);
        holding_ = true;
    }
    void release() {
        std::lock_guard lock(mutex_);
        holding_ = false;
        cv_.notify_all();
    }
    bool awaitWaiting() {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, std::chrono::seconds(30), [&] { return waiting_; });
    }

private:
    const uint32_t heldBlock_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool holding_ = false, waiting_ = false;
};

using SampleLinkFlag = SimPanelTest;

bool eventually(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

TEST_F(SampleLinkFlag, IsSetOnlyOnceEveryBlockOfTheSampleHasBeenReadInThisConnection) {
    for (const int version : {55, 12}) { // version 12 has no power factors (141) to wait for
        SCOPED_TRACE(version);
        startSim(version);
        quietRelay();
        sim->setRegister(114, 231); // UF1
        HeldLink held(130);
        PanelModel panel;
        EngineTimings timings;
        timings.disconnectWait = std::chrono::milliseconds(0);
        PanelEngine e(held, panel, prompt, [this] { return settings; }, timings);
        for (int connection = 0; connection < 2; ++connection) { // a new connection starts over
            SCOPED_TRACE(connection);
            held.hold();
            e.ToggleConnection();
            ASSERT_TRUE(e.connected());
            ASSERT_TRUE(held.awaitWaiting());
            // 150, 100, 110 and 120 are read, 130 and 240 are not.
            EXPECT_EQ(PanelConnected.load(), 1);
            EXPECT_EQ(MeasurementBlock[14].load(), 231);
            EXPECT_EQ(MeasurementsComplete.load(), 0);
            EXPECT_EQ(sampleLinkFlag(), 0);
            held.release();
            ASSERT_TRUE(eventually([&] { return sampleLinkFlag() == 1; }));
            EXPECT_EQ(e.polling().blocksRead.load() & sampleBlocks(uint32_t(version)), sampleBlocks(uint32_t(version)));
            e.ToggleConnection();
            EXPECT_EQ(sampleLinkFlag(), 0);
        }
    }
}

} // namespace
