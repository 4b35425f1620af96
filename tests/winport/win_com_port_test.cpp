/*
 * Tests WinComPort against a joined pair of real serial ports. COM12 is the port under test, and
 * COM13 is the far end, driven through raw Win32 calls by PeerPort. The fixture counts open and
 * close callbacks and records every data-available count. It drains the port into received unless
 * takeBytes is false. open() applies the same line settings, in the same order, for every test.
 * The cases cover device naming, opening and closing, a missing port, byte-exact transfer both
 * ways, bytes left unread, bytes from before the open, writes while closed, and port availability.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/PortAvailability.h"
#include "platform/WinComDevice.h"
#include "platform/WinComPort.h"
#include "platform/core/PortMap.h"
#include "tests/support/Waiting.h"

using namespace kestro;
using namespace kestro::test;

namespace {

constexpr int kTestPort = 12;  // above COM9: opened through the device namespace
constexpr int kPeerPort = 13;
// A port number expected to have no device behind it.
constexpr int kMissingPort = 40;

// The far end of the line: plain blocking Win32 calls, on the same line
// settings. Reads ask the driver what it holds, so that they end in time
// under any read time-outs a driver supports.
class PeerPort {
  public:
    // Handle is INVALID_HANDLE_VALUE when COM13 is absent; ok() reports that and SetUp stops the
    // test.
    PeerPort() : handle_(OpenComDevice(WinDeviceName("COM" + std::to_string(kPeerPort)), 0)) {
        if (!ok())
            return;
        DCB dcb{};
        dcb.DCBlength = sizeof(dcb);
        GetCommState(handle_, &dcb);
        dcb.BaudRate = 9600;
        dcb.ByteSize = 8;
        dcb.Parity = NOPARITY;
        dcb.StopBits = ONESTOPBIT;
        dcb.fBinary = TRUE;
        SetCommState(handle_, &dcb);
        // ReadIntervalTimeout MAXDWORD with zero read multiplier and constant makes ReadFile
        // return at once with whatever is already buffered.
        COMMTIMEOUTS timeouts{MAXDWORD, 0, 0, 0, 0};
        SetCommTimeouts(handle_, &timeouts);
    }
    ~PeerPort() {
        if (ok())
            CloseHandle(handle_);
    }
    bool ok() const { return handle_ != INVALID_HANDLE_VALUE; }

    void write(const std::vector<uint8_t>& bytes) {
        DWORD written = 0;
        WriteFile(handle_, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    }
    // Up to `count` bytes; gives up after a second without one.
    std::vector<uint8_t> read(size_t count) {
        std::vector<uint8_t> bytes;
        // Each pass waits up to a second for data; a second with nothing ends the read short of
        // `count`.
        while (bytes.size() < count) {
            const DWORD waiting = waitForBytes(1000);
            if (waiting == 0)
                break;
            // Never asks for more than the driver holds or than is still wanted, so ReadFile does
            // not wait.
            std::vector<uint8_t> chunk(std::min<size_t>(waiting, count - bytes.size()));
            DWORD got = 0;
            ReadFile(handle_, chunk.data(), DWORD(chunk.size()), &got, nullptr);
            // Only the `got` bytes actually read are appended.
            bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
        }
        return bytes;
    }

  private:
    // Polls every 10 ms. ClearCommError reports the input queue length in cbInQue. Returns that
    // count, or 0 once `ms` have passed.
    DWORD waitForBytes(int ms) {
        for (int waited = 0;; waited += 10) {
            DWORD errors = 0;
            COMSTAT status{};
            if (ClearCommError(handle_, &errors, &status) && status.cbInQue > 0)
                return status.cbInQue;
            if (waited >= ms)
                return 0;
            Sleep(10);
        }
    }

    HANDLE handle_;
};

class WinComPortTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(peer.ok()) << "COM" << kPeerPort
                               << " is missing: script/windows --test joins COM12 and COM13";
        PortMap::clear();
        port.OnPortOpen = [this] { ++opened; };
        port.OnPortClose = [this] { ++closed; };
        // Records each reported count. When takeBytes is set it also reads that many bytes from
        // the port.
        port.OnTriggerAvail = [this](int n) {
            available.push_back(n);
            if (!takeBytes)
                return;
            std::vector<uint8_t> bytes(size_t(n), 0);
            // getBlock returns how many bytes it delivered, and the buffer is trimmed to that.
            bytes.resize(size_t(port.getBlock(bytes.data(), n)));
            received.insert(received.end(), bytes.begin(), bytes.end());
        };
    }

    // The settings the link layer gives every port it opens.
    void open(int portNumber = kTestPort) {
        // Settings are applied before setOpen(true), which opens the port with them.
        port.setComNumber(portNumber);
        port.setBaud(9600);
        port.setDataBits(8);
        port.setStopBits(1);
        port.setParity(Parity::None);
        port.setRS485Mode(true);
        port.setDTR(true);
        port.setRTS(true);
        port.setOpen(true);
    }
    void put(const std::vector<uint8_t>& bytes) { port.putBlock(bytes.data(), int(bytes.size())); }
    int availableInAll() const {
        int sum = 0;
        for (int n : available)
            sum += n;
        return sum;
    }

    PeerPort peer;
    WinComPort port;
    int opened = 0;
    int closed = 0;
    bool takeBytes = true;
    std::vector<int> available;
    std::vector<uint8_t> received;
};

}  // namespace

TEST(WinDeviceName, PortsOpenThroughTheDeviceNamespace) {
    const std::pair<std::string, std::string> cases[] = {
        {"COM1", "\\\\.\\COM1"},
        {"COM12", "\\\\.\\COM12"},
        {"\\\\.\\COM3", "\\\\.\\COM3"},
        {"", ""},
    };
    for (const auto& [entry, name] : cases)
        EXPECT_EQ(WinDeviceName(entry), name) << entry;
}

TEST_F(WinComPortTest, OpensPortTwelveAndClosesOnce) {
    open();
    ASSERT_TRUE(port.isOpen());
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(port.deviceName(), "\\\\.\\COM12");
    EXPECT_EQ(port.problem().fault, PortFault::None);

    port.setOpen(false);
    // Closing an already closed port must not fire OnPortClose again.
    port.setOpen(false);
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(opened, 1);
}

TEST_F(WinComPortTest, AMissingPortDoesNotOpen) {
    open(kMissingPort);
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(port.problem().fault, PortFault::Unplugged);
    EXPECT_EQ(port.problem().device, "COM40");
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(closed, 0);
    // A port that failed to open reports its whole 4096-byte output buffer as free.
    EXPECT_EQ(port.outBuffFree(), 4096);
}

// Bytes a line discipline would translate or swallow (LF, CR, XON, XOFF,
// NUL) must reach the line unchanged.
TEST_F(WinComPortTest, AFrameGoesOutByteForByte) {
    open();
    // LF, CR, XON, XOFF and NUL among ordinary bytes.
    const std::vector<uint8_t> frame = {0x01, 0x0A, 0x0D, 0x11, 0x13, 0x00, 0xFF, 0x7F, 0x03};
    put(frame);
    EXPECT_EQ(peer.read(frame.size()), frame);
    // Once sent, the output buffer is empty again.
    EXPECT_TRUE(waitUntil([&] { return port.outBuffFree() == 4096; }, 1000));
}

TEST_F(WinComPortTest, ReceivedBytesComeAsDataAvailableWithTheirCount) {
    open();
    const std::vector<uint8_t> reply = {0x01, 0x04, 0x0A, 0x0D, 0x11, 0x13, 0x00};
    peer.write(reply);
    ASSERT_TRUE(waitUntil([&] { return received.size() == reply.size(); }, 2000));
    EXPECT_EQ(received, reply);
    // The counts sum to the bytes delivered, so no byte was reported twice.
    EXPECT_EQ(availableInAll(), int(reply.size()));
}

// Bytes the link leaves in the port count again when more arrive.
TEST_F(WinComPortTest, BytesNotTakenAreCountedWithTheNextArrival) {
    open();
    takeBytes = false;
    peer.write({1, 2, 3});
    ASSERT_TRUE(waitUntil([&] { return !available.empty() && available.back() == 3; }, 2000));
    // Lets any further events settle before the count is taken, so the next check sees only the
    // new arrival.
    runFor(150);
    const size_t events = available.size();

    peer.write({4, 5});
    ASSERT_TRUE(
        waitUntil([&] { return available.size() > events && available.back() == 5; }, 2000));
    uint8_t bytes[8] = {};
    ASSERT_EQ(port.getBlock(bytes, 8), 5);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 5), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
}

TEST_F(WinComPortTest, BytesFromBeforeTheOpenAreDropped) {
    peer.write({0xEE, 0xEE, 0xEE});
    // The three bytes reach the driver while the port is still closed.
    runFor(100);
    open();
    peer.write({0x42});
    ASSERT_TRUE(waitUntil([&] { return !received.empty(); }, 2000));
    runFor(100);
    // Only 0x42 arrives, so input queued before the open is discarded.
    EXPECT_EQ(received, std::vector<uint8_t>{0x42});
}

TEST_F(WinComPortTest, WritesToAClosedPortAreDropped) {
    // Written while closed: nothing is queued and the buffer stays fully free.
    put({1, 2, 3});
    EXPECT_EQ(port.outBuffFree(), 4096);
    open();
    // After opening, nothing from the earlier write reaches the peer within a second.
    EXPECT_TRUE(peer.read(1).empty());
}

// A port another program holds is listed all the same: Windows refuses the
// second open with access denied (Wine lets it open).
TEST_F(WinComPortTest, PortsThatOpenOrAreHeldAreAvailable) {
    EXPECT_TRUE(IsPortAvailable(kTestPort));
    EXPECT_FALSE(IsPortAvailable(kMissingPort));
    // A file that opens is still refused because it is not a serial device.
    EXPECT_FALSE(IsDeviceAvailable("C:\\windows\\win.ini"));  // opens, but is no port
    open();
    ASSERT_TRUE(port.isOpen());
    // The port stays listed while this process holds it open.
    EXPECT_TRUE(IsPortAvailable(kTestPort));
}
