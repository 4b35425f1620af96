/*
 * Sets up the shell tests: each test gets a temporary root with a program folder and a user
 * configuration folder, HOME and XDG_CONFIG_HOME pointing into it, the settings globals reset, and
 * the port probe and port selection dialog replaced by scripted versions. A test calls start with
 * the dialog answers it expects, in order; each port selection dialog the main window raises takes
 * the front answer. TearDown destroys the window before putting the real hooks back, then fails
 * the test if any scripted answer was never used.
 */
#include "tests/shell/ShellFixture.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "config/Configuration.h"
#include "platform/IniStore.h"
#include "platform/core/PortMap.h"
#include "tests/support/Named.h"

namespace kestro::test {

// An empty entry leaves the combo box's own preselection in place; the result is whatever the
// dialog reports after the OK click.
DialogAnswer PressOk(const QString& entry) {
    return [entry](TfrmComSelect& dialog) {
        if (!entry.isEmpty())
            Named<QComboBox>(dialog, "cbComPorts")->setCurrentText(entry);
        QTest::mouseClick(Named<QPushButton>(dialog, "btnOk"), Qt::LeftButton);
        return dialog.result();
    };
}

DialogAnswer PressCancel() {
    return [](TfrmComSelect& dialog) {
        QTest::mouseClick(Named<QPushButton>(dialog, "btnCancel"), Qt::LeftButton);
        return dialog.result();
    };
}

void ShellTest::SetUp() {
    ASSERT_TRUE(temp.isValid());
    QDir root(temp.path());
    ASSERT_TRUE(root.mkpath("program") && root.mkpath("config"));
    programDir = QDir(root.filePath("program"));
    userConfigDir = QDir(root.filePath("config"));
    // With both variables in the temporary root, the user's settings folder lands under
    // userConfigDir and not in the real home folder.
    home_.emplace("HOME", temp.path().toLocal8Bit());
    xdgConfig_.emplace("XDG_CONFIG_HOME", userConfigDir.path().toLocal8Bit());

    // These globals outlive a test, so each test starts from default settings, no configuration
    // saved, no full mode and an empty port map.
    Settings = IniRecord();
    Config = ConfigRecord();
    ConfigSaved = false;
    FullMode = false;
    PortMap::clear();
    // A port exists only if its number is in availablePorts; for example, 3 gives /dev/ttyV3.
    ComSelectProbe = [this](int n) {
        return PortProbeResult{availablePorts.count(n) > 0, QString("/dev/ttyV%1").arg(n)};
    };
    // The entries are recorded before the answer, so dialogLists also holds the list of an
    // unscripted dialog, which fails the test and is rejected.
    RunComSelect = [this](TfrmComSelect& dialog) {
        QStringList entries;
        for (int i = 0; i < Named<QComboBox>(dialog, "cbComPorts")->count(); ++i)
            entries << Named<QComboBox>(dialog, "cbComPorts")->itemText(i);
        dialogLists.push_back(entries);
        if (dialogAnswers.empty()) {
            ADD_FAILURE() << "unscripted port selection dialog";
            return int(QDialog::Rejected);
        }
        const DialogAnswer answer = dialogAnswers.front();
        dialogAnswers.pop_front();
        return answer(dialog);
    };
}

// The window goes first, so anything its closing does still runs against the scripted hooks.
void ShellTest::TearDown() {
    window.reset();
    RunComSelect = nullptr;
    ComSelectProbe = ProbePort;
    PortMap::clear();
    EXPECT_TRUE(dialogAnswers.empty()) << "port selection answers left over";
}

void ShellTest::start(std::deque<DialogAnswer> answers) {
    dialogAnswers = std::move(answers);
    window = std::make_unique<TfrmMain>(platform, programDir.path());
    window->show();
}

void ShellTest::close() {
    window->close();
}

// The test relies on a double click on status panel 0 opening the port selection dialog, which
// takes the queued answer.
void ShellTest::reselect(DialogAnswer answer) {
    dialogAnswers.push_back(std::move(answer));
    QTest::mouseDClick(window->sbMainPanel(0), Qt::LeftButton);
}

// Waits up to 2000 virtual milliseconds for at least 8 written bytes and returns every byte
// written so far, or nothing if no port was created.
std::vector<uint8_t> ShellTest::FirstRequest() {
    platform.clock.runUntil([this] { return platform.port && platform.port->written.size() >= 8; },
                            2000);
    return platform.port ? platform.port->written : std::vector<uint8_t>();
}

void ShellTest::writeIni(const QString& folder, const QByteArray& text) const {
    QFile file(QDir(folder).filePath("Kestro.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

QByteArray ShellTest::readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A key listed twice keeps its last value.
QMap<QString, QString> ShellTest::section(const QString& file, const QString& name) {
    IniStore store(file);
    store.Open();
    QMap<QString, QString> keys;
    for (const auto& [key, value] : store.ReadSection(name))
        keys[key] = value;
    return keys;
}

}  // namespace kestro::test
