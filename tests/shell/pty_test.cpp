// The program on real pseudo-terminals: the port list built by the real
// availability test, and one poll from start-up to the status line.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <QComboBox>

#include <QFile>
#include <QLabel>
#include <cerrno>

#include "modbus/Crc.h"
#include "platform/QtPlatform.h"
#include "shell/Program.h"
#include "tests/qtport/Pty.h"
#include "tests/shell/Capabilities.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/Named.h"
#include "tests/support/Waiting.h"

using namespace kestro;
using namespace kestro::test;

namespace {

// Another program that holds a terminal exclusively.
class Holder {
  public:
    // Opens the device read-write, without making it the controlling terminal and without
    // blocking. TIOCEXCL then makes the terminal exclusive, so later opens by processes without
    // privilege fail with EBUSY.
    explicit Holder(const std::string& device)
        : fd_(::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {
        if (fd_ >= 0)
            ::ioctl(fd_, TIOCEXCL);
    }
    // Closes the descriptor only if the open succeeded.
    ~Holder() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool ok() const { return fd_ >= 0; }

  private:
    int fd_;
};

}  // namespace

TEST_F(ShellTest, APortHeldByAnotherProgramIsListedAndAMissingOneIsNot) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    Holder other(pty.slaveName());
    ASSERT_TRUE(other.ok());
    // COM2 names the held terminal, and COM4 names a file that does not exist in the program
    // folder.
    writeIni(programDir.path(), ("[PORTS]\nCOM2=" + pty.slaveName() +
                                 "\nCOM4=" + programDir.filePath("missing").toStdString() + "\n")
                                    .c_str());
    // Uses the real availability probe, so the listing comes from actual opens.
    ComSelectProbe = ProbePort;
    WithoutExclusiveOverride asUser;
    // Proves the hold works before the program is tested against it. errno is read straight after
    // the failed open, before any other call can change it.
    const int refused = ::open(pty.slaveName().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    const int reason = errno;
    ASSERT_LT(refused, 0) << "the holder does not hold the terminal";
    EXPECT_EQ(reason, EBUSY);

    QString tooltip;
    start({[&](TfrmComSelect& dialog) {
        // The COM2 entry's tooltip must carry the terminal's device path.
        const int entry = Named<QComboBox>(dialog, "cbComPorts")->findText("COM2");
        if (entry >= 0)
            tooltip =
                Named<QComboBox>(dialog, "cbComPorts")->itemData(entry, Qt::ToolTipRole).toString();
        return PressCancel()(dialog);
    }});

    ASSERT_EQ(dialogLists.size(), 1u);
    EXPECT_TRUE(dialogLists[0].contains("COM2"));
    EXPECT_FALSE(dialogLists[0].contains("COM4"));
    EXPECT_EQ(tooltip.toStdString(), pty.slaveName());
}

TEST(EndToEnd, StartsPollsTheAnalyzerOnARealLineAndShowsItsAnswer) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    QTemporaryDir programDir;
    {
        QFile ini(QDir(programDir.path()).filePath("Kestro.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(("[PORTS]\nCOM1=" + pty.slaveName() + "\n").c_str());
    }
    ScriptedInteraction interaction;
    QString preselected;
    RunComSelect = [&](TfrmComSelect& dialog) {
        preselected = Named<QComboBox>(dialog, "cbComPorts")->currentText();
        return PressOk()(dialog);
    };
    QtPlatform platform;
    auto program = std::make_unique<Program>(platform, programDir.path());
    RunComSelect = nullptr;
    TfrmMain& window = program->mainWindow();
    EXPECT_EQ(preselected, "COM1");
    EXPECT_EQ(window.sbMainPanel(0)->text(), "COM1,9600,N,8,1");

    EXPECT_EQ(pty.read(8, 3000),
              std::vector<uint8_t>({0x01, 0x04, 0x00, 0x00, 0x00, 0x2C, 0xF1, 0xD7}));
    // The answer is slave 1, function 4 and a byte count of 88, which is 44 registers of two bytes
    // each. Those data bytes are zero-filled, and WithCrc appends the CRC.
    std::vector<uint8_t> answer = {0x01, 0x04, 88};
    answer.resize(3 + 88, 0);
    pty.write(WithCrc(answer));
    EXPECT_TRUE(waitUntil(
        [&] { return window.sbMainPanel(2)->text() == "Valid response received <04h>."; }, 3000))
        << window.sbMainPanel(2)->text().toStdString();
    EXPECT_TRUE(interaction.messages.empty());

    // Closing the window stops polling and writes the settings file that is read below.
    window.close();
    EXPECT_FALSE(window.tmrPoll->enabled());
    QFile ini(QDir(programDir.path()).filePath("Kestro.ini"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray settings = ini.readAll();
    EXPECT_TRUE(settings.contains("[PORT]\nName=COM1\n"));
    // The COM1 mapping appears exactly once, so writing the settings does not duplicate it.
    EXPECT_EQ(settings.count("COM1=" + QByteArray(pty.slaveName().c_str())), 1);
    program.reset();
}
