/*
 * Sets up the command tests. Each virtual port the platform creates is attached to the responder.
 * Waiting for the engine runs the virtual clock until no Modbus request is pending or the port is
 * closed, with a limit of 30000. Helpers start the program and create the three dialogs,
 * publishing them through the global frmEng, frmCal and frmStatus pointers. Other helpers write
 * configuration files and drive the configuration dialog.
 */
#include "tests/commands/CommandsFixture.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "device/DeviceCommands.h"
#include "modbus/Driver_Modbus.h"
#include "platform/Regional.h"
#include "shell/Program.h"
#include "tests/support/Named.h"

namespace kestro::test {

CommandsTest::CommandsTest() {
    platform.OnPortCreated = [this](VirtualPort& port) { responder.attach(port); };
    CommandHost.WaitForEngine = [this] {
        platform.clock.runUntil([] { return !(DB_Modbus.RequestPending && Ports.PortOpen); },
                                30000);
    };
}

// Global pointers are cleared before the dialogs they point to are destroyed. The command host is
// reset after the base teardown.
void CommandsTest::TearDown() {
    frmStatus = nullptr;
    frmCal = nullptr;
    frmEng = nullptr;
    about.reset();
    cal.reset();
    eng.reset();
    ShellTest::TearDown();
    CommandHost = DeviceCommandHost{};
}

void CommandsTest::createDialogs() {
    eng = std::make_unique<TfrmEng>();
    frmEng = eng.get();
    cal = std::make_unique<TfrmCal>();
    frmCal = cal.get();
    about = std::make_unique<TfrmStatus>();
    frmStatus = about.get();
}

void CommandsTest::startProgram() {
    start({PressOk()});
    createDialogs();
}

// Writes the record into the program folder and an ini naming that file, so the program loads it
// at start.
void CommandsTest::startProgramWith(const QString& name, const ConfigRecord& record) {
    writeConfigFile(inProgram(name), record);
    writeIni(programDir.path(),
             "[CONFIG]\nFileName=" + name.toUtf8() + "\nPath=" + programPath().toUtf8() + "\n");
    startProgram();
}

ConfigRecord CommandsTest::sample() {
    ConfigRecord record = numberedRecord("Feeder 3", "RVX82A V1.10", 17, 19200, 1.5f);
    // The file keeps one voltage input value for all three phases.
    record.InpVr = record.InpVs = record.InpVt;
    return record;
}

// WriteConfigFile writes the global Config to the global Settings path. The globals are therefore
// saved, pointed at this path and record, then restored along with ConfigSaved and the view,
// leaving the program's state as it was.
void CommandsTest::writeConfigFile(const QString& path, const ConfigRecord& record) {
    const IniRecord settings = Settings;
    const ConfigRecord config = Config;
    const bool saved = ConfigSaved;
    const ConfigurationView view = ConfigView;
    ConfigView = ConfigurationView();
    Settings.Path = path.left(path.lastIndexOf('/') + 1);
    Settings.FileName = path.mid(path.lastIndexOf('/') + 1);
    Config = record;
    EXPECT_TRUE(WriteConfigFile()) << path.toStdString();
    ConfigView = view;
    Settings = settings;
    Config = config;
    ConfigSaved = saved;
}

void CommandsTest::writeText(const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(text);
}

void CommandsTest::activate() {
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
}

// Opens the configuration dialog and clicks the button. Any status shown is copied and closed,
// then the dialog is closed. Returns the status text, or an empty string when none appeared.
QString CommandsTest::pressInConfigDialog(const char* button) {
    QString status;
    const bool shown = whileShown(*Named<QAction>(*window, "bbEditConfig"), *eng, [&] {
        eng->findChild<QPushButton*>(button)->click();
        if (eng->findChild<QWidget*>("pnlStatus")->isVisible()) {
            status = eng->findChild<QLabel*>("lblStatus")->text();
            eng->findChild<QPushButton*>("btnStatClose")->click();
        }
        eng->findChild<QPushButton*>("btnClose")->click();
    });
    EXPECT_TRUE(shown);
    return status;
}

// Runs the virtual clock until eight more bytes have been written to the port, with a limit of
// 5000, and returns those eight bytes. Returns nothing on timeout. Eight is the length of a
// fixed-size request such as a register read.
std::vector<uint8_t> CommandsTest::nextRequest() {
    VirtualPort& port = *platform.port;
    const size_t from = port.written.size();
    if (!platform.clock.runUntil([&] { return port.written.size() >= from + 8; }, 5000))
        return {};
    return {port.written.begin() + long(from), port.written.begin() + long(from) + 8};
}

// The locale is set before the base SetUp, so the program starts under it.
void LocaleCommandsTest::SetUp() {
    locale_.emplace(GetParam());
    CommandsTest::SetUp();
}

// Replaces every '.' with the locale's decimal separator: "1.5" becomes "1,5" under a comma
// locale.
QString LocaleCommandsTest::local(QString number) {
    return number.replace('.', QChar(DecimalSeparator()));
}

}  // namespace kestro::test
