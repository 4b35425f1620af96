// Where Kestro.ini lives: the program's folder, or the user's folder when
// the program's folder cannot be written.
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include "config/Configuration.h"
#include "shell/SettingsLocation.h"
#include "tests/shell/Capabilities.h"
#include "tests/shell/ShellFixture.h"

using namespace kestro;
using namespace kestro::test;

namespace {

// Read-only gives read and search to owner and others and no write; writable gives owner read,
// write and search only.
void MakeReadOnly(const QDir& folder, bool readOnly) {
    QFile::setPermissions(
        folder.path(), readOnly
                           ? QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther
                           : QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

class LocationTest : public ShellTest {
  protected:
    // Write permission is given back after the base TearDown so that the temporary folders can be
    // removed.
    void TearDown() override {
        ShellTest::TearDown();
        MakeReadOnly(programDir, false);
        MakeReadOnly(userConfigDir, false);
    }
    // The user's folder is XDG_CONFIG_HOME/Kestro, with a trailing separator.
    QString userFolder() const { return FolderWithSeparator(userConfigDir.filePath("Kestro")); }
    QString userIni() const { return userFolder() + "Kestro.ini"; }
};

}  // namespace

TEST_F(LocationTest, AWritableProgramFolderHoldsTheSettings) {
    start({PressOk()});
    EXPECT_EQ(window->settingsLocation().writeFile, iniFile());
    EXPECT_TRUE(QFile::exists(iniFile()));
    EXPECT_FALSE(QFile::exists(userIni()));
    EXPECT_EQ(Settings.Path, programPath());
}

// With the program folder read-only, the settings go to the user's folder without a message, and
// CONFIG Path points there too.
TEST_F(LocationTest, AReadOnlyProgramFolderMovesSettingsAndConfigurationsToTheUsersFolder) {
    MakeReadOnly(programDir, true);
    WithoutFileOverrides asUser;
    start({PressOk()});

    EXPECT_TRUE(interaction.messages.empty());
    EXPECT_FALSE(QFile::exists(iniFile()));
    ASSERT_TRUE(QFile::exists(userIni()));
    EXPECT_EQ(section(userIni(), "CONFIG").value("Path"), userFolder());
    EXPECT_EQ(Settings.Path, userFolder());
    // A new configuration saved under its default name lands there.
    Settings.FileName = "RVX82AUNTITLED.CFG";
    SetDefaultConfig();
    window->SaveConfig();
    EXPECT_TRUE(QFile::exists(userFolder() + "RVX82AUNTITLED.CFG"));
    EXPECT_TRUE(ConfigSaved);
}

// An existing settings file in a read-only program folder is copied: its port and port map values
// show up in the user's new file.
TEST_F(LocationTest, ASystemWideSettingsFileBecomesTheUsersFirstSettings) {
    writeIni(programDir.path(), "[PORT]\nBaud=19200\n[PORTS]\nCOM2=/dev/ttyUSB0\n");
    MakeReadOnly(programDir, true);
    WithoutFileOverrides asUser;
    start({PressOk()});

    EXPECT_EQ(Settings.Port.Baud, "19200");
    EXPECT_EQ(section(userIni(), "PORT").value("Baud"), "19200");
    EXPECT_EQ(section(userIni(), "PORTS").value("COM2"), "/dev/ttyUSB0");
}

// With both folders read-only, the user gets a single warning and the program still opens COM1.
// Reselecting a port and closing neither warn again nor create a settings file.
TEST_F(LocationTest, NoWritableFolderIsSaidOnceAndTheProgramGoesOn) {
    MakeReadOnly(programDir, true);
    MakeReadOnly(userConfigDir, true);
    WithoutFileOverrides asUser;
    start({PressOk()});

    ASSERT_EQ(interaction.messages.size(), 1u);
    EXPECT_EQ(interaction.messages[0].kind, MessageKind::Warning);
    EXPECT_TRUE(interaction.messages[0].text.startsWith("The settings cannot be saved"));
    EXPECT_TRUE(window->tmrPoll->enabled());
    EXPECT_EQ(window->sbMainPanel(0)->text(), "COM1,9600,N,8,1");
    reselect(PressOk("COM3"));
    close();
    EXPECT_EQ(interaction.messages.size(), 1u);
    EXPECT_FALSE(QFile::exists(iniFile()));
    EXPECT_FALSE(QFile::exists(userIni()));
}

TEST(SystemInstallTest, SettingsOfAProgramUnderUsrGoToTheUsersFolderEvenForRoot) {
    QTemporaryDir home;
    // XDG_CONFIG_HOME is set only while LocateSettings runs; a program under /usr/bin gets the
    // user's folder whatever the rights of the one running it.
    const SettingsLocation location = [&] {
        EnvScope xdgConfig("XDG_CONFIG_HOME", home.path().toUtf8());
        return LocateSettings("/usr/bin");
    }();
    const QString user = FolderWithSeparator(QDir(home.path()).filePath("Kestro"));
    EXPECT_EQ(location.writeFile, user + "Kestro.ini");
    EXPECT_EQ(location.defaultPath, user);
}
