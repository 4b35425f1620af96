// The real scan engine polling the simulated analyzer on the virtual line:
// the same device the program serves, as the master's tables see it.
#include <gtest/gtest.h>

#include "modbus/DB_Modbus.h"
#include "modbus/Driver_Modbus.h"
#include "sim/model/RtuResponder.h"
#include "tests/support/core/EngineHarness.h"

using namespace kestro;
using namespace kestro::sim;
using namespace kestro::regmap;

namespace {

class EngineOnSimulator : public ::testing::Test {
  protected:
    void SetUp() override {
        // Keeps every event the responder reports as JSON, and attaches each virtual port the
        // platform creates to the responder, so the engine's requests reach the model. The engine
        // is started only after both hooks are in place.
        responder.OnEvent = [this](const Event& e) { events.push_back(e.json()); };
        rig.platform.OnPortCreated = [this](VirtualPort& port) { responder.attach(port); };
        rig.start();
        ASSERT_TRUE(rig.runUntil([] { return DB_Modbus.InputRegistersValid; }, 5000));
    }
    // Posts a preset write and waits until the engine disarms it; true means the engine did not
    // mark the write failed.
    bool write(std::vector<uint16_t> block, uint16_t startRegister) {
        PostPresetWrite(startRegister, uint16_t(block.size()), block.data());
        EXPECT_TRUE(rig.runUntil([] { return !DB_Modbus.PresetArmed; }, 5000));
        return !DB_Modbus.PresetFailed;
    }
    test::EngineHarness rig;
    DeviceModel model;
    RtuResponder responder{model, rig.platform.clock};
    std::vector<std::string> events;
};

}  // namespace

TEST_F(EngineOnSimulator, InputTableHoldsTheImageTheModelServed) {
    rig.runMs(5000);
    // Clearing the flag makes the test wait for a fresh input read instead of reusing the one from
    // SetUp.
    DB_Modbus.InputRegistersValid = false;
    ASSERT_TRUE(rig.runUntil([] { return DB_Modbus.InputRegistersValid; }, 5000));
    // The model moves only when it serves, so it still holds what it sent.
    const InputImage image = model.inputRegisters();
    for (size_t a = 0; a < kInputReadCount; ++a)
        EXPECT_EQ(DB_Modbus.InputRegisterTable[a], image[a]) << "address " << a;
    // The model's clock starts at 00:00:00, so a nonzero minutes-and-seconds word shows that
    // simulated time passed.
    EXPECT_NE(DB_Modbus.InputRegisterTable[kInClockMinSec], 0) << "the clock has run";
}

TEST_F(EngineOnSimulator, CommandBlocksReachTheDeviceAndRefusalsFailTheWrite) {
    // Resetting the reactive meter must leave the active meter above 1000 and log a kVarh event.
    EXPECT_TRUE(write({kCodeEnergyReset, kSelectKVarh}, kBlockEnergyReset.presetStart));
    EXPECT_LT(model.reactiveEnergy(), 0.01);
    EXPECT_GT(model.activeEnergy(), 1000);
    EXPECT_NE(events.back().find("\"meter\":\"kVarh\""), std::string::npos);

    // A code word one above the accepted one is refused by the model. The engine must then fail
    // the write and report the data value exception, and the active meter stays untouched.
    EXPECT_FALSE(write({kCodeEnergyReset + 1, kSelectKWh}, kBlockEnergyReset.presetStart));
    EXPECT_GT(model.activeEnergy(), 1000);
    EXPECT_TRUE(rig.status.saw("Exception response received <data value>.")) << rig.status.last();
}

TEST_F(EngineOnSimulator, UploadWindowReadsTheConfiguration) {
    model.setFirmware("RVX82A V1.10 ENGINE");
    // Opens a read over the whole holding window, waits until no request is pending and closes it,
    // then compares every word with the model's image.
    OpenHoldingRead(kHoldingReadStart, kHoldingReadCount);
    ASSERT_TRUE(rig.runUntil([] { return !DB_Modbus.RequestPending; }, 5000));
    CloseHoldingRead();
    ASSERT_TRUE(DB_Modbus.HoldingRegistersValid);
    const HoldingImage image = model.holdingRegisters();
    for (size_t a = 0; a < kHoldingReadCount; ++a)
        EXPECT_EQ(DB_Modbus.HoldingRegisterTable[a], image[a]) << "address " << a;
}
