// Response checking: what each answer stores, sets and clears, and what it
// shows on the status line.
#include <algorithm>

#include "modbus/Crc.h"
#include "tests/engine/EngineTest.h"

using namespace kestro;
using namespace kestro::test;

namespace {

using Body = std::vector<uint8_t>;

// The bit of DB_Modbus.ErrorLatch that these tests expect set after an invalid answer and clear
// after a valid one. Exception answers are expected to set bit `kind` instead, for example code 2
// gives 1u << 3.
constexpr uint16_t kInvalidBit = 1u << 1;

// Counts the shown status entries whose text matches exactly, so a message shown several times,
// such as three time-outs in a row, can be told from one shown once.
int countShown(const StatusRecorder& status, const std::string& text) {
    return int(std::count_if(status.shown.begin(), status.shown.end(),
                             [&](const auto& e) { return e.text == text; }));
}

// Counts one hook code in the recorded list, where other codes may be interleaved with it.
int countCodes(const std::vector<int>& codes, int code) {
    return int(std::count(codes.begin(), codes.end(), code));
}

// One function served by the real engine: `open` asks for it after start (a
// read's valid flag primed against the outcome expected, a write's failed
// flag cleared as the requester does), `spoil` makes the answer invalid,
// `expect` checks the flags and data once the answer was handled.
struct HandlerCase {
    // The function code the last request must carry, checked against the slave's final recorded
    // request.
    uint8_t function;
    // Runs after rig.start(). A read's valid flag is primed to the opposite of the expected
    // outcome, so `expect` passes only if the handler really set or cleared it.
    std::function<void(ScriptedSlave&, bool valid)> open;
    // Edits the slave's correct answer body into an invalid one. Only the invalid pass uses it,
    // through Reply::edited.
    std::function<void(Body&)> spoil;
    const char* validText;
    const char* invalidText;
    // Called once the expected status text has appeared, with the slave for write cases that check
    // what reached it.
    std::function<void(const ScriptedSlave&, bool valid)> expect;
};

// Sets the input-register read count to zero so the standing 04h read does not run beside the
// function under test. The 04h case skips this and uses that read itself.
void closeDefault() {
    DB_Modbus.InputReadCount = 0;
}

// The single and multiple writes are served without any read window open.
const HandlerCase kHandlerCases[] = {
    {0x01,
     [](ScriptedSlave& s, bool valid) {
         closeDefault();
         DB_Modbus.CoilReadCount = 10;
         // Coils 0, 2 and 9 are set and coil 1 is left clear. Ten coils take two data bytes, so
         // coil 9 lands in the second byte, which is the byte the spoil edits.
         s.coils[0] = s.coils[2] = s.coils[9] = 1;
         DB_Modbus.CoilDataValid = !valid;
     },
     // Ten coils: bits 2 to 7 of the second byte must be clear.
     [](Body& b) { b[4] |= 0x04; }, "Valid response received <read coil status>.",
     "Invalid response received <read coil status>.",
     [](const ScriptedSlave&, bool valid) {
         EXPECT_EQ(DB_Modbus.CoilDataValid, valid);
         const uint8_t* t = DB_Modbus.CoilStatusTable;
         // A valid answer must show the slave's set coils and keep coil 1 clear. After an invalid
         // one, the whole table must still be zero, meaning nothing of the spoiled frame was
         // copied.
         const bool stored =
             StatusPoint(t, 0) && !StatusPoint(t, 1) && StatusPoint(t, 2) && StatusPoint(t, 9);
         const bool untouched =
             std::all_of(t, t + kStatusTableSize, [](uint8_t b) { return b == 0; });
         EXPECT_TRUE(valid ? stored : untouched);
     }},
    {0x02,
     [](ScriptedSlave& s, bool valid) {
         closeDefault();
         DB_Modbus.InputStatusReadCount = 10;
         // Input 8 is the first point of the second data byte. The spoil sets bit 7 of that byte,
         // which is point 15, beyond the ten points asked for.
         s.discreteInputs[1] = s.discreteInputs[8] = 1;
         DB_Modbus.InputStatusValid = !valid;
     },
     [](Body& b) { b[4] |= 0x80; }, "Valid response received <read input status>.",
     "Invalid response received <read input status>.",
     [](const ScriptedSlave&, bool valid) {
         EXPECT_EQ(DB_Modbus.InputStatusValid, valid);
         const uint8_t* t = DB_Modbus.InputStatusTable;
         EXPECT_EQ(StatusPoint(t, 1) && StatusPoint(t, 8) && !StatusPoint(t, 0), valid);
     }},
    {0x03,
     [](ScriptedSlave& s, bool valid) {
         closeDefault();
         // Window of 52 registers. Index 51 is its last, so 0xBEEF is only stored if the answer
         // carries all 52 registers.
         OpenHoldingRead(1, 52);
         s.holdingRegisters[51] = 0xBEEF;
         DB_Modbus.HoldingRegistersValid = !valid;
     },
     // A byte count that is not twice the registers asked for.
     [](Body& b) {
         // 100 is not 2 × 52 = 104. Resizing keeps the frame length consistent with the byte
         // count, so only the mismatch with the request makes the answer invalid.
         b[2] = 100;
         b.resize(3 + 100);
     },
     "Valid response received <03h>.", "Invalid response received <read holding registers>.",
     [](const ScriptedSlave&, bool valid) {
         EXPECT_EQ(DB_Modbus.HoldingRegistersValid, valid);
         // RequestPending must be cleared in both outcomes: a rejected answer still ends the
         // transaction.
         EXPECT_FALSE(DB_Modbus.RequestPending);
         EXPECT_EQ(DB_Modbus.HoldingRegisterTable[51], valid ? 0xBEEF : 0);
     }},
    {0x04,
     [](ScriptedSlave& s, bool valid) {
         // No closeDefault here. The standing 04h read is answered with 88 data bytes (44
         // registers), and 43 is its last index.
         s.inputRegisters[43] = 0x1234;
         DB_Modbus.InputRegistersValid = !valid;
     },
     [](Body& b) {
         // 86 bytes is 43 registers, one short of the request, so register 43 would be missing
         // from the answer.
         b[2] = 86;
         b.resize(3 + 86);
     },
     "Valid response received <04h>.", "Invalid response received <read input registers>.",
     [](const ScriptedSlave&, bool valid) {
         EXPECT_EQ(DB_Modbus.InputRegistersValid, valid);
         EXPECT_EQ(DB_Modbus.InputRegisterTable[43], valid ? 0x1234 : 0);
     }},
    {0x05,
     [](ScriptedSlave&, bool) {
         closeDefault();
         // A single coil write armed by hand. The failed flag is cleared first so that only the
         // handler can set it.
         DB_Modbus.CoilWriteStart = 5;
         DB_Modbus.SingleCoilValue = true;
         DB_Modbus.SingleCoilFailed = false;
         DB_Modbus.SingleCoilArmed = true;
     },
     // An echo of 0000h for a request to switch the coil on.
     [](Body& b) { b[4] = b[5] = 0; }, "Valid response received <force single coil>.",
     "Invalid response received <force single coil>.",
     [](const ScriptedSlave& s, bool valid) {
         EXPECT_FALSE(DB_Modbus.SingleCoilArmed);
         EXPECT_EQ(DB_Modbus.SingleCoilFailed, !valid);
         // CoilWriteStart 5 lands on the slave's index 4. The slave switched the coil on in both
         // outcomes because only the echo is spoiled; just the engine's flags differ.
         EXPECT_EQ(s.coils[4], 1);
     }},
    {0x06,
     [](ScriptedSlave&, bool) {
         closeDefault();
         // PresetStart 7 lands on slave index 6. The spoil flips the low bit of the echoed value,
         // so the echo no longer matches 0x1234.
         DB_Modbus.PresetStart = 7;
         DB_Modbus.SingleRegisterValue = 0x1234;
         DB_Modbus.SingleRegisterFailed = false;
         DB_Modbus.SingleRegisterArmed = true;
     },
     [](Body& b) { b[5] ^= 1; }, "Valid response received <preset single register>.",
     "Invalid response received <preset single register>.",
     [](const ScriptedSlave& s, bool valid) {
         EXPECT_FALSE(DB_Modbus.SingleRegisterArmed);
         EXPECT_EQ(DB_Modbus.SingleRegisterFailed, !valid);
         EXPECT_EQ(s.holdingRegisters[6], 0x1234);
     }},
    {0x0F,
     [](ScriptedSlave&, bool) {
         closeDefault();
         // Coils 3 and 17 set in the master's table, with 20 coils written from address 1. The
         // spoil puts 19 in the echoed count.
         SetStatusPoint(DB_Modbus.CoilStatusTable, 3, true);
         SetStatusPoint(DB_Modbus.CoilStatusTable, 17, true);
         DB_Modbus.CoilWriteStart = 1;
         DB_Modbus.CoilWriteCount = 20;
         DB_Modbus.CoilsFailed = false;
         DB_Modbus.CoilsArmed = true;
     },
     [](Body& b) { b[5] = 19; }, "Valid response received <force multiple coils>.",
     "Invalid response received <force multiple coils>.",
     [](const ScriptedSlave& s, bool valid) {
         EXPECT_FALSE(DB_Modbus.CoilsArmed);
         EXPECT_EQ(DB_Modbus.CoilsFailed, !valid);
         EXPECT_TRUE(s.coils[3] && s.coils[17] && !s.coils[4]);
     }},
    {0x10,
     [](ScriptedSlave&, bool) {
         closeDefault();
         const uint16_t values[3] = {1, 2, 3};
         // RequestPending is set by hand so that the handler is seen to clear it. The spoil
         // changes the echoed address's low byte.
         PostPresetWrite(1, 3, values);
         DB_Modbus.PresetFailed = false;
         DB_Modbus.RequestPending = true;
     },
     [](Body& b) { b[3] = 5; }, "Valid response received <10h>.",
     "Invalid response received <preset multiple registers>.",
     [](const ScriptedSlave& s, bool valid) {
         EXPECT_FALSE(DB_Modbus.PresetArmed);
         EXPECT_EQ(DB_Modbus.PresetFailed, !valid);
         EXPECT_FALSE(DB_Modbus.RequestPending);
         EXPECT_EQ(s.holdingRegisters[2], 3);
     }},
};

}  // namespace

// Every case runs twice in a fresh harness, so no flag or table value carries over between passes.
// Text, colour, latch bit and hook code 9 are checked the same way for all eight functions.
TEST(ResponseHandlers, EachFunctionValidAndInvalid) {
    for (const HandlerCase& c : kHandlerCases) {
        for (const bool valid : {true, false}) {
            SCOPED_TRACE(testing::Message()
                         << "function " << int(c.function) << (valid ? " valid" : " invalid"));
            EngineHarness rig;
            rig.start();
            c.open(rig.slave, valid);
            if (!valid)
                rig.slave.standing = Reply::edited(c.spoil);
            const std::string text = valid ? c.validText : c.invalidText;
            ASSERT_TRUE(rig.runUntil([&] { return rig.status.saw(text); }, 10000));
            // last() must equal the text, so no other status, such as a time-out, followed the
            // handled answer.
            EXPECT_EQ(rig.status.last(), text);
            EXPECT_EQ(rig.status.lastRed(), !valid);
            EXPECT_EQ(rig.slave.requests.back().function, c.function);
            EXPECT_FALSE(Ports.AwaitingResponse);
            EXPECT_EQ((DB_Modbus.ErrorLatch & kInvalidBit) != 0, !valid);
            EXPECT_EQ(countCodes(rig.hookCodes, 9), valid ? 0 : 1);
            c.expect(rig.slave, valid);
        }
    }
}

namespace {

class ResponseTest : public EngineTest {
  protected:
    // A preset write that the slave answers with `reply`; returns once the
    // engine has ended it.
    void postWriteAnsweredWith(Reply reply) {
        // With the standing read closed, the preset write is the only request on the line.
        closeDefaultWindow();
        rig.slave.standing = std::move(reply);
        const uint16_t values[2] = {40617, 1};
        PostPresetWrite(201, 2, values);
        // Set by hand so the wait below can use the engine clearing it as the sign that the write
        // has ended.
        DB_Modbus.RequestPending = true;
        ASSERT_TRUE(rig.runUntil([] { return !DB_Modbus.RequestPending; }, 10000));
    }
};

struct ExceptionCase {
    // The exception code placed in the slave's reply.
    int code;
    // Index of the ErrorLatch bit the test expects; the expected hook code is kind + 8.
    int kind;
    const char* text;
};

// Code 4 is not listed; ExceptionCode4EndsTheTransactionSilently expects no text, no latch bit and
// no hook call for it.
const ExceptionCase kExceptionCases[] = {
    {1, 2, "Exception response received <illegal function>."},
    {2, 3, "Exception response received <data address>."},
    {3, 4, "Exception response received <data value>."},
    {6, 5, "Exception response received <busy>."},
    {7, 6, "Exception response received <nack>."},
};

}  // namespace

TEST(ExceptionResponses, EndTheTransactionWithTheirText) {
    for (const ExceptionCase& c : kExceptionCases) {
        SCOPED_TRACE(c.code);
        EngineHarness rig;
        rig.start();
        DB_Modbus.InputReadCount = 0;
        rig.slave.standing = Reply::exceptionCode(c.code);
        const uint16_t values[2] = {40617, 1};
        PostPresetWrite(201, 2, values);
        DB_Modbus.RequestPending = true;
        ASSERT_TRUE(rig.runUntil([] { return !DB_Modbus.RequestPending; }, 10000));
        EXPECT_EQ(rig.status.last(), c.text);
        EXPECT_TRUE(rig.status.lastRed());
        EXPECT_TRUE(DB_Modbus.PresetFailed);
        EXPECT_FALSE(DB_Modbus.PresetArmed);
        EXPECT_FALSE(Ports.AwaitingResponse);
        // Exactly one bit must be set, so the invalid bit or any other bit must not be set along
        // with it.
        EXPECT_EQ(DB_Modbus.ErrorLatch, 1u << c.kind);
        // One hook call only, for example code 6 → kind 5 → hook code 13.
        EXPECT_EQ(rig.hookCodes, std::vector<int>{c.kind + 8});
    }
}

// A frame whose function byte is the current state, in a state that has no
// handler: the idle state 0, or an unknown state.
TEST_F(ResponseTest, AFrameForAStateWithoutAHandlerIsAnInvalidRxState) {
    const uint8_t states[] = {0, 7};
    for (const uint8_t state : states) {
        SCOPED_TRACE(int(state));
        // Cleared on each pass so the check sees only this state's hook call.
        rig.hookCodes.clear();
        // Builds the receive side by hand and calls ProcessResponse directly, bypassing the port
        // and timers. The function byte equals the state, and WithCrc appends a correct CRC, so
        // the only fault left is the missing handler.
        Ports.TxState = state;
        Ports.AwaitingResponse = true;
        const std::vector<uint8_t> frame = WithCrc({0x01, state, 0x02, 0x00, 0x00});
        std::copy(frame.begin(), frame.end(), Ports.RxBuffer);
        Ports.RxCount = int(frame.size());
        ProcessResponse();
        EXPECT_EQ(rig.hookCodes, std::vector<int>{5});
        EXPECT_EQ(rig.status.last(), "Fatal error. Invalid Rx state.");
        EXPECT_TRUE(rig.status.lastRed());
    }
}

TEST_F(ResponseTest, ExceptionCode4EndsTheTransactionSilently) {
    postWriteAnsweredWith(Reply::exceptionCode(4));
    EXPECT_EQ(rig.status.last(), "Query <10h> issued...");
    EXPECT_TRUE(DB_Modbus.PresetFailed);
    EXPECT_FALSE(Ports.AwaitingResponse);
    // Depending on where the run stopped, either the step is marked done or the machine has
    // already left state 16.
    EXPECT_TRUE(Ports.StepDone || Ports.TxState != 16);
    EXPECT_EQ(DB_Modbus.ErrorLatch, 0);
    EXPECT_TRUE(rig.hookCodes.empty());
}

// Also the silent code 4: an upload must not take the older contents of
// the holding table for this answer.
TEST(ExceptionResponses, ExceptionToAReadClearsItsValidFlag) {
    // Code 2 shows its exception text and code 4 shows nothing, but both must clear the holding
    // table's valid flag.
    for (const int code : {2, 4}) {
        SCOPED_TRACE(code);
        EngineHarness rig;
        rig.start();
        DB_Modbus.InputReadCount = 0;
        rig.slave.standing = Reply::exceptionCode(code);
        OpenHoldingRead(1, 52);
        // Primed true so that a handler which leaves the flag untouched fails the check.
        DB_Modbus.HoldingRegistersValid = true;
        ASSERT_TRUE(rig.runUntil([] { return !DB_Modbus.RequestPending; }, 10000));
        EXPECT_FALSE(DB_Modbus.HoldingRegistersValid);
        EXPECT_EQ(rig.status.last(), code == 2 ? "Exception response received <data address>."
                                               : "Query <03h> issued...");
    }
}

// The echo of a force single coil is the request itself.
TEST_F(ResponseTest, SingleCoilEchoMustRepeatTheValueSent) {
    closeDefaultWindow();
    DB_Modbus.CoilWriteStart = 9;
    // The request switches coil 9 off, but the edited echo carries 0x1234, which matches neither
    // value sent.
    DB_Modbus.SingleCoilValue = false;
    DB_Modbus.SingleCoilArmed = true;
    rig.slave.standing = Reply::edited([](Body& b) {
        b[4] = 0x12;
        b[5] = 0x34;
    });
    ASSERT_TRUE(waitForStatus("Invalid response received <force single coil>."));
    EXPECT_TRUE(DB_Modbus.SingleCoilFailed);
}

// A bad CRC or an unexpected function leaves the transaction open: a good
// frame is still taken, and otherwise the time-out ends it.
struct OpenCase {
    const char* name;
    Reply reply;
    const char* text;
    // Hook code expected once for the bad frame.
    int code;
};

TEST_F(ResponseTest, BadFrameLeavesTheTransactionOpenUntilAGoodFrame) {
    const OpenCase cases[] = {
        {"crc", Reply::corrupted(5), "Receive CRC check failed.", 6},
        {"function", Reply::withFunction(0x03), "Unexpected response received.", 7},
    };
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.name);
        rig.status.clear();
        rig.hookCodes.clear();
        // A scripted reply answers only the next request; later requests get the standing answer.
        rig.slave.script.push_back(c.reply);
        ASSERT_TRUE(waitForStatus(c.text));
        EXPECT_TRUE(rig.status.lastRed());
        // Still awaiting after the bad frame, meaning the rejection did not end the transaction.
        EXPECT_TRUE(Ports.AwaitingResponse);
        EXPECT_EQ(rig.hookCodes, std::vector<int>{c.code});

        // Hand-built 04h answer of 88 bytes of 0x11, so register 0 reads 0x1111. That value tells
        // it apart from the slave's own zero registers.
        Body good = {0x01, 0x04, 88};
        good.resize(3 + 88, 0x11);
        rig.port().sendToMaster(WithCrc(good));
        ASSERT_TRUE(waitForStatus("Valid response received <04h>.", 1000));
        EXPECT_EQ(DB_Modbus.InputRegisterTable[0], 0x1111);
        EXPECT_FALSE(rig.status.saw("No response from slave device."));
        // Waits for the scan to come back to state 0 so the second case starts from the same
        // point.
        ASSERT_TRUE(rig.runUntil([] { return Ports.TxState == 0; }, 5000));
    }
}

TEST_F(ResponseTest, BadFrameAloneEndsWithTheTimeOut) {
    const OpenCase cases[] = {
        {"crc", Reply::corrupted(5), "Receive CRC check failed.", 6},
        {"function", Reply::withFunction(0x03), "Unexpected response received.", 7},
    };
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.name);
        rig.status.clear();
        // Records the request count before the push, so the request answered by this case's bad
        // reply can be picked out by index.
        const size_t before = rig.slave.requests.size();
        rig.slave.script.push_back(c.reply);
        ASSERT_TRUE(waitForStatus(c.text));
        ASSERT_TRUE(waitForStatus("No response from slave device.", 2000));
        EXPECT_TRUE(rig.status.lastRed());
        // 21 ticks of 55 ms from the moment the request was written.
        const SlaveRequest& request = rig.slave.requests.at(before);
        // The request's time is taken after its 8 bytes were on the wire, so 8 character times are
        // subtracted to get when writing began. The elapsed time must then be 21 × 55 ms = 1155
        // ms.
        const int64_t writtenUs = request.atUs - 8 * rig.port().charTimeUs();
        EXPECT_EQ(rig.platform.clock.nowUs() - writtenUs, 21 * 55 * 1000);
        EXPECT_FALSE(Ports.AwaitingResponse);
    }
}

TEST_F(ResponseTest, AnswerAfterTheTimeOutIsIgnored) {
    rig.slave.inputRegisters[0] = 77;
    // A delay of 1500 is longer than the 1155 ms time-out, so the answer arrives after the
    // transaction has ended.
    rig.slave.script.push_back(Reply::delayed(1500));
    ASSERT_TRUE(waitForStatus("No response from slave device."));
    rig.status.clear();
    ASSERT_TRUE(waitForStatus("Query <04h> issued..."));
    // The late frame did arrive, and nothing came of it.
    EXPECT_EQ(Ports.RxCount, 3 + 88 + 2);
    // Since the clear, only the next query's text was shown, with no valid or invalid message for
    // the late frame.
    EXPECT_EQ(rig.status.shown.size(), 1u);
    EXPECT_EQ(DB_Modbus.InputRegisterTable[0], 0);
    EXPECT_FALSE(DB_Modbus.InputRegistersValid);
}

TEST_F(ResponseTest, AnswerFromAnotherSlaveAddressIsAccepted) {
    rig.slave.inputRegisters[5] = 0xABCD;
    // The answer carries address 7 rather than the one the request was sent to, and is still
    // stored.
    rig.slave.script.push_back(Reply::fromAddress(7));
    ASSERT_TRUE(waitForStatus("Valid response received <04h>."));
    EXPECT_EQ(DB_Modbus.InputRegisterTable[5], 0xABCD);
}

TEST_F(ResponseTest, TimeOutsInARowReachTheHookOnce) {
    rig.slave.standing = Reply::dropped();
    const std::string none = "No response from slave device.";
    // Three time-outs in a row must give hook code 8 only once.
    ASSERT_TRUE(rig.runUntil([&] { return countShown(rig.status, none) == 3; }, 20000));
    EXPECT_EQ(countCodes(rig.hookCodes, 8), 1);

    // A valid answer ends the run of time-outs, so the next time-out reaches the hook again and
    // raises the count to 2.
    rig.slave.standing = Reply::prompt();
    ASSERT_TRUE(waitForStatus("Valid response received <04h>."));
    rig.slave.standing = Reply::dropped();
    ASSERT_TRUE(rig.runUntil([&] { return countShown(rig.status, none) == 4; }, 20000));
    EXPECT_EQ(countCodes(rig.hookCodes, 8), 2);
}

namespace {

// Frames whose length does not match what they carry are invalid answers;
// nothing of them is stored.
struct LengthCase {
    const char* name;
    bool singleRegister;  // else the standing 04h read
    Reply reply;
    const char* invalidText;
};

// Builds an edited reply. A nonzero `exception` makes the edited body an exception answer, as in
// the case that uses code 2.
Reply spoiled(std::function<void(Body&)> edit, int exception = 0) {
    Reply r = Reply::edited(std::move(edit));
    r.exception = exception;
    return r;
}

}  // namespace

TEST(LengthChecks, WrongLengthIsAnInvalidAnswer) {
    const char* read = "Invalid response received <read input registers>.";
    const char* write = "Invalid response received <preset single register>.";
    // "byte count beyond the frame" keeps the 88 byte count but cuts the frame to 13 bytes;
    // "address and function only" leaves 2 bytes.
    const LengthCase cases[] = {
        {"one data byte more", false, spoiled([](Body& b) { b.push_back(0x55); }), read},
        {"one data byte less", false, spoiled([](Body& b) { b.pop_back(); }), read},
        {"byte count beyond the frame", false, spoiled([](Body& b) { b.resize(13); }), read},
        {"address and function only", false, spoiled([](Body& b) { b.resize(2); }), read},
        {"exception one byte long", false, spoiled([](Body& b) { b.push_back(0); }, 2), read},
        {"echo one byte short", true, spoiled([](Body& b) { b.pop_back(); }), write},
        {"echo one byte long", true, spoiled([](Body& b) { b.push_back(0); }), write},
    };
    for (const LengthCase& c : cases) {
        SCOPED_TRACE(c.name);
        EngineHarness rig;
        rig.start();
        // Fills the 44 registers of the standing read with nonzero values, so any stored data
        // would show in the all-zero check.
        for (size_t i = 0; i < 44; ++i)
            rig.slave.inputRegisters[i] = uint16_t(0x5500 + i);
        // These cases close the read and arm a single register write, so the expected invalid text
        // is the write's.
        if (c.singleRegister) {
            DB_Modbus.InputReadCount = 0;
            DB_Modbus.PresetStart = 3;
            DB_Modbus.SingleRegisterValue = 9;
            DB_Modbus.SingleRegisterArmed = true;
        }
        rig.slave.standing = c.reply;
        ASSERT_TRUE(rig.runUntil([&] { return rig.status.saw(c.invalidText); }, 10000));
        EXPECT_TRUE(rig.status.lastRed());
        EXPECT_FALSE(Ports.AwaitingResponse);
        EXPECT_NE(DB_Modbus.ErrorLatch & kInvalidBit, 0);
        // In the write cases no read ran, so the table and flag must stay zero there too.
        EXPECT_FALSE(DB_Modbus.InputRegistersValid);
        const uint16_t* t = DB_Modbus.InputRegisterTable;
        EXPECT_TRUE(std::all_of(t, t + kRegisterTableSize, [](uint16_t v) { return v == 0; }));
        EXPECT_EQ(DB_Modbus.SingleRegisterFailed, c.singleRegister);
    }
}

// A write armed while the read's request is out: the read's answer is not
// looked at. The coil table stays the source of the write; an upload must
// not take the holding table's older contents for this answer.
TEST_F(ResponseTest, ReadAnsweredWhileAWriteIsArmedIsNotLookedAt) {
    closeDefaultWindow();
    rig.slave.coils[0] = 1;
    rig.slave.holdingRegisters[0] = 0x0303;
    DB_Modbus.CoilReadCount = 8;
    OpenHoldingRead(1, 4);
    DB_Modbus.HoldingRegistersValid = true;
    // Changes the engine's state in the middle of a transaction: a coil write is armed when the
    // 01h request reaches the slave, and a preset is posted when the 03h request arrives.
    rig.slave.onRequest = [](const SlaveRequest& r) {
        const uint16_t value = 5;
        if (r.function == 0x01) {
            DB_Modbus.CoilWriteStart = 100;
            DB_Modbus.CoilWriteCount = 1;
            DB_Modbus.CoilsArmed = true;
        }
        if (r.function == 0x03)
            PostPresetWrite(300, 1, &value);
    };
    ASSERT_TRUE(rig.runUntil([] { return !DB_Modbus.RequestPending; }, 10000));
    EXPECT_FALSE(rig.status.saw("Valid response received <read coil status>."));
    EXPECT_FALSE(rig.status.saw("Valid response received <03h>."));
    // The slave's coil 0 is set but the master's stays clear: the read's answer was not stored
    // over the write's source table.
    EXPECT_FALSE(StatusPoint(DB_Modbus.CoilStatusTable, 0));
    EXPECT_EQ(DB_Modbus.HoldingRegisterTable[0], 0);
    EXPECT_FALSE(DB_Modbus.HoldingRegistersValid);
    EXPECT_FALSE(Ports.AwaitingResponse);
}

// The output buffer has no room, so the write waits in the transmit buffer;
// an echo that arrives meanwhile cannot be its answer.
TEST_F(ResponseTest, AnswerBeforeTheRequestLeftIsIgnored) {
    closeDefaultWindow();
    std::vector<uint16_t> values(120, 0x0A0A);
    // With output blocked, the 120-register write cannot leave the transmit buffer.
    rig.port().blockOutput(true);
    PostPresetWrite(1, 120, values.data());
    DB_Modbus.RequestPending = true;
    bool injected = false;
    // Injects a well-formed 10h echo, once, at the first tick where the write is pending in the
    // transmit buffer.
    rig.afterPollTick = [&] {
        if (injected || !Ports.TxPending)
            return;
        rig.port().sendToMaster(WithCrc({0x01, 0x10, 0x00, 0x00, 0x00, 120}));
        injected = true;
    };
    ASSERT_TRUE(rig.runUntil([] { return !DB_Modbus.RequestPending; }, 5000));
    EXPECT_TRUE(injected);
    EXPECT_FALSE(rig.status.saw("Valid response received <10h>."));
    // The write ends by the Tx time-out, not by the injected echo.
    EXPECT_TRUE(rig.status.saw("Fatal error. Tx timeout."));
    EXPECT_TRUE(DB_Modbus.PresetFailed);
    // The slave saw no request at all, so nothing reached the line.
    EXPECT_TRUE(rig.slave.requests.empty());
}
