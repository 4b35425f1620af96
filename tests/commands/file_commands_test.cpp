// New, Open, Save and Save As from the File menu: which file becomes the
// current one, what is asked, what reaches the disk, and what a cancel or a
// failure leaves as it was.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QSpinBox>

#include "tests/commands/CommandsFixture.h"
#include "tests/support/Named.h"

namespace kestro::test {
namespace {

const QString kPrompt = "Current configuration not saved. Save ?";

// True only when Save, Save As and the Configuration menu are all enabled; right after
// startProgram with no file all three are off, so this tells whether the window treats a
// configuration as loaded.
bool ConfigCommandsEnabled(const TfrmMain& w) {
    return Named<QAction>(w, "bbSaveConfiguration")->isEnabled() &&
           Named<QAction>(w, "bbSaveConfigurationAs")->isEnabled() &&
           Named<QMenu>(w, "siConfiguration")->menuAction()->isEnabled();
}

// What the program holds as the current configuration.
struct Current {
    // fileName and path come from Settings and panel from the second status-bar panel; config is
    // the describe() text of Config, so two snapshots compare by content rather than by object.
    QString fileName, path, panel;
    std::string config;
    bool saved;
    // Every field takes part, so an EXPECT_EQ on two snapshots fails when a command changes any
    // one of them, for instance the panel while Settings stays as it was.
    bool operator==(const Current& o) const {
        return fileName == o.fileName && path == o.path && panel == o.panel && config == o.config &&
               saved == o.saved;
    }
};

// googletest finds this PrintTo by argument-dependent lookup and uses it to print a Current whose
// comparison failed; without it the failure would show raw bytes.
void PrintTo(const Current& c, std::ostream* os) {
    *os << c.fileName.toStdString() << " in " << c.path.toStdString() << ", panel "
        << c.panel.toStdString() << ", saved " << c.saved << ", " << c.config;
}

class FileCommandsTest : public CommandsTest {
  protected:
    // A snapshot taken now; taking one before a command and comparing it afterwards shows whether
    // the command left everything as it was.
    Current current() const {
        return {Settings.FileName, Settings.Path, window->sbMainPanel(1)->text(), describe(Config),
                ConfigSaved};
    }
    // The describe() text of a fresh configuration: Slave ID 1, 9600 baud, each float named in
    // ConfigFloats set to 1.0, and every other field at ConfigRecord's initial value.
    static std::string defaults() {
        ConfigRecord record;
        record.SlaveID = 1;
        record.Baud = 9600;
        // Each entry of ConfigFloats is a pointer to a float member, so record.*field picks that
        // member of this record.
        for (const auto field : ConfigFloats)
            record.*field = 1.0f;
        return describe(record);
    }
};

TEST_F(FileCommandsTest, NewAsksToSaveUnsavedChangesAndGoesOnUnlessCancelled) {
    struct Case {
        const char* name;
        Answer answer;
        bool newGoesOn;
    };
    // Only Cancel at the prompt stops New; Yes followed by a cancelled save dialog still goes on,
    // just like No.
    for (const Case& c : {Case{"Yes, then Cancel in the save dialog", Answer::Yes, true},
                          Case{"No", Answer::No, true}, Case{"Cancel", Answer::Cancel, false}}) {
        SCOPED_TRACE(c.name);
        // Each case starts a new program with plant.cfg loaded; the window is destroyed at the end
        // of the case.
        startProgramWith("plant.cfg", sample());
        const QByteArray onDisk = readFile(inProgram("plant.cfg"));
        Config.Name = "changed";
        ConfigSaved = false;
        const Current before = current();
        interaction.answers = {c.answer};
        // The empty entry makes the save dialog come back as cancelled, so nothing is written when
        // the answer is Yes.
        interaction.files = {std::nullopt};

        Named<QAction>(*window, "bbNewConfig")->trigger();

        ASSERT_EQ(interaction.messages.size(), 1u);
        EXPECT_EQ(interaction.messages[0].text, kPrompt);
        EXPECT_EQ(interaction.messages[0].buttons, Buttons::YesNoCancel);
        if (c.answer == Answer::Yes) {
            ASSERT_EQ(interaction.dialogs.size(), 1u);
            const FileDialogRequest& save = interaction.dialogs[0];
            EXPECT_EQ(save.title, "Save Configuration");
            EXPECT_EQ(save.folder, programPath());
            EXPECT_EQ(save.fileName, "plant.cfg");
            EXPECT_TRUE(save.save && save.confirmOverwrite);
            EXPECT_EQ(save.filter, "Configuration (*.cfg)");
            EXPECT_EQ(save.defaultSuffix, "cfg");
        } else {
            EXPECT_TRUE(interaction.dialogs.empty());
        }
        if (c.newGoesOn) {
            // After New the current file is the untitled name in the program folder, the panel
            // shows that name, the configuration holds the defaults and it counts as unsaved.
            EXPECT_EQ(current(), (Current{"RVX82AUNTITLED.CFG", programPath(), "RVX82AUNTITLED.CFG",
                                          defaults(), false}));
            EXPECT_EQ(Named<QSpinBox>(*window, "seSlaveID")->value(), 1);
        } else {
            EXPECT_EQ(current(), before);
        }
        // Neither case writes anything: plant.cfg keeps its bytes and the untitled file is not
        // created until a Save.
        EXPECT_EQ(readFile(inProgram("plant.cfg")), onDisk);
        EXPECT_FALSE(QFile::exists(inProgram("RVX82AUNTITLED.CFG")));

        // With ConfigSaved set, closing the window asks nothing; the reset destroys the window,
        // and the recorded lists are cleared so that the next case's size checks count only its
        // own messages and dialogs.
        ConfigSaved = true;  // nothing to ask at the close
        window.reset();
        interaction.messages.clear();
        interaction.dialogs.clear();
        interaction.files.clear();
    }
}

TEST_F(FileCommandsTest, NewWithYesSavesTheChangesWhereTheDialogSaysThenStartsAfresh) {
    startProgramWith("plant.cfg", sample());
    const QByteArray onDisk = readFile(inProgram("plant.cfg"));
    Config.SlaveID = 23;
    ConfigSaved = false;
    interaction.answers = {Answer::Yes};
    // The dialog returns kept.cfg, so the changes must go there and plant.cfg must keep its bytes.
    interaction.files = {inProgram("kept.cfg")};

    Named<QAction>(*window, "bbNewConfig")->trigger();

    ASSERT_EQ(interaction.messages.size(), 1u);
    EXPECT_EQ(interaction.messages[0].text, kPrompt);
    ASSERT_EQ(interaction.dialogs.size(), 1u);
    EXPECT_EQ(interaction.dialogs[0].title, "Save Configuration");
    // Slave ID 23 in kept.cfg shows the changed configuration was saved before the defaults
    // replaced it.
    EXPECT_EQ(section(inProgram("kept.cfg"), "SYSTEM").value("Slave ID"), "23");
    EXPECT_EQ(readFile(inProgram("plant.cfg")), onDisk);
    EXPECT_EQ(current(), (Current{"RVX82AUNTITLED.CFG", programPath(), "RVX82AUNTITLED.CFG",
                                  defaults(), false}));
    EXPECT_EQ(Named<QSpinBox>(*window, "seSlaveID")->value(), 1);
    ConfigSaved = true;  // nothing to ask at the close
}

TEST_F(FileCommandsTest, NewThenSaveWritesTheUntitledFileWithoutADialog) {
    startProgram();
    // With nothing loaded the commands are off; New turns them on but leaves the Calibration menu
    // off.
    ASSERT_FALSE(ConfigCommandsEnabled(*window));

    Named<QAction>(*window, "bbNewConfig")->trigger();
    EXPECT_TRUE(ConfigCommandsEnabled(*window));
    EXPECT_FALSE(Named<QMenu>(*window, "siCalibration")->menuAction()->isEnabled());
    EXPECT_FALSE(QFile::exists(inProgram("RVX82AUNTITLED.CFG")));

    // With the untitled name current, Save writes straight into the program folder without any
    // dialog or message.
    Named<QAction>(*window, "bbSaveConfiguration")->trigger();
    EXPECT_TRUE(interaction.messages.empty());
    EXPECT_TRUE(interaction.dialogs.empty());
    EXPECT_TRUE(ConfigSaved);
    const auto system = section(inProgram("RVX82AUNTITLED.CFG"), "SYSTEM");
    EXPECT_EQ(system.value("Slave ID"), "1");
    EXPECT_EQ(system.value("Baud"), "9600");
    // The 1 comes from the default of 1.0 that defaults() gives every float in ConfigFloats.
    EXPECT_EQ(section(inProgram("RVX82AUNTITLED.CFG"), "ENG").value("Ir Input FS"), "1");
}

// The dialog has confirmCreate set, so it may return a name that does not exist yet; the program
// takes the defaults under that name and creates the file only on the next Save.
TEST_F(FileCommandsTest, OpenOfAMissingFileAgreedToCreateStartsDefaultsUnderItsName) {
    startProgram();
    interaction.files = {inProgram("fresh.cfg")};

    Named<QAction>(*window, "bbOpenConfig")->trigger();

    ASSERT_EQ(interaction.dialogs.size(), 1u);
    const FileDialogRequest& open = interaction.dialogs[0];
    EXPECT_EQ(open.title, "Open Configuration");
    EXPECT_EQ(open.folder, programPath());
    EXPECT_EQ(open.fileName, "");
    EXPECT_EQ(open.filter, "Configuration (*.cfg)");
    EXPECT_EQ(open.defaultSuffix, "cfg");
    EXPECT_TRUE(open.confirmCreate);
    EXPECT_FALSE(open.save);
    // The panel shows the name in capitals, fresh.cfg becoming FRESH.CFG, while Settings keeps it
    // as chosen.
    EXPECT_EQ(current(), (Current{"fresh.cfg", programPath(), "FRESH.CFG", defaults(), false}));
    EXPECT_TRUE(ConfigCommandsEnabled(*window));
    EXPECT_FALSE(QFile::exists(inProgram("fresh.cfg")));
    EXPECT_TRUE(interaction.messages.empty());

    Named<QAction>(*window, "bbSaveConfiguration")->trigger();
    EXPECT_TRUE(QFile::exists(inProgram("fresh.cfg")));
}

TEST_F(FileCommandsTest, OpenOfAWrongSignatureWhileNothingIsLoadedEnablesTheCommands) {
    startProgram();
    // This signature differs only in letter case from the one in broken.cfg, which loads past it,
    // so the signature check is case-sensitive.
    writeText(inProgram("other.cfg"), "[SIGNATURE]\nValue=rvx82a configuration file. v 1.10\n");
    const Current before = current();
    interaction.files = {inProgram("other.cfg")};

    Named<QAction>(*window, "bbOpenConfig")->trigger();

    ASSERT_EQ(interaction.messages.size(), 1u);
    EXPECT_EQ(interaction.messages[0].text, "other.cfg is not a valid configuration file");
    EXPECT_EQ(current(), before);
    // The rejected file changes nothing, yet the configuration commands end up enabled even though
    // no file was loaded.
    EXPECT_TRUE(ConfigCommandsEnabled(*window));
    EXPECT_FALSE(Named<QMenu>(*window, "siCalibration")->menuAction()->isEnabled());
}

TEST_F(FileCommandsTest, ACancelledDialogChangesNothing) {
    startProgramWith("plant.cfg", sample());
    ConfigSaved = false;
    const Current before = current();
    const QByteArray onDisk = readFile(inProgram("plant.cfg"));
    // Two empty entries: the Open dialog and then the Save As dialog both come back as cancelled.
    interaction.files = {std::nullopt, std::nullopt};

    Named<QAction>(*window, "bbOpenConfig")->trigger();
    Named<QAction>(*window, "bbSaveConfigurationAs")->trigger();

    ASSERT_EQ(interaction.dialogs.size(), 2u);
    const FileDialogRequest& saveAs = interaction.dialogs[1];
    EXPECT_EQ(saveAs.title, "Save Configuration");
    EXPECT_EQ(saveAs.folder, programPath());
    // Save As offers *.cfg as the name, whereas the save dialog opened from New offers the current
    // file name.
    EXPECT_EQ(saveAs.fileName, "*.cfg");
    EXPECT_TRUE(saveAs.save && saveAs.confirmOverwrite);
    EXPECT_EQ(current(), before);
    EXPECT_EQ(readFile(inProgram("plant.cfg")), onDisk);
    // No other .cfg file appears in the program folder, so the cancelled Save As wrote nothing
    // under any name.
    EXPECT_EQ(QDir(programPath()).entryList({"*.cfg"}), QStringList({"plant.cfg"}));
    ConfigSaved = true;
}

TEST_F(FileCommandsTest, SaveAsMakesTheChosenFileCurrent) {
    startProgramWith("plant.cfg", sample());
    QDir(programPath()).mkdir("archive");
    const QString chosen = programDir.filePath("archive/copy.cfg");
    interaction.files = {chosen};

    Named<QAction>(*window, "bbSaveConfigurationAs")->trigger();

    // Path becomes the chosen folder in native separators with a trailing separator, and the
    // configuration counts as saved.
    EXPECT_EQ(current(),
              (Current{"copy.cfg", QDir::toNativeSeparators(programDir.filePath("archive") + "/"),
                       "COPY.CFG", describe(sample()), true}));
    EXPECT_EQ(section(chosen, "SYSTEM").value("Name"), "Feeder 3");
}

// A save that fails keeps the file that is current, so that the settings
// and a later Save still name the file the configuration came from.
TEST_F(FileCommandsTest, AFailedSaveAsKeepsTheCurrentFile) {
    startProgramWith("plant.cfg", sample());
    ConfigSaved = false;
    const Current before = current();
    // The folder does not exist, so writing copy.cfg fails and the program must report an error.
    interaction.files = {programDir.filePath("no such folder/copy.cfg")};

    Named<QAction>(*window, "bbSaveConfigurationAs")->trigger();

    ASSERT_EQ(interaction.messages.size(), 1u);
    EXPECT_EQ(interaction.messages[0].kind, MessageKind::Error);
    EXPECT_EQ(current(), before);
    ConfigSaved = true;
}

// Parameterized over locales through LocaleCommandsTest; it needs its own current() because it
// does not derive from FileCommandsTest.
class OpenTest : public LocaleCommandsTest {
  protected:
    Current current() const {
        return {Settings.FileName, Settings.Path, window->sbMainPanel(1)->text(), describe(Config),
                ConfigSaved};
    }
};

TEST_P(OpenTest, OpensTheChosenFileAndPollsItsSlave) {
    startProgramWith("plant.cfg", sample());
    ConfigRecord other = sample();
    other.Name = "Feeder 4";
    other.SlaveID = 5;
    other.InpIr = 2.5f;
    QDir(programPath()).mkdir("site");
    const QString chosen = programDir.filePath("site/Other.cfg");
    writeConfigFile(chosen, other);
    // This guard confirms the file holds 2.5 as the locale writes it, so the load has to read the
    // locale's decimal separator.
    ASSERT_EQ(section(chosen, "ENG").value("Ir Input FS"), local("2.5"));
    interaction.files = {chosen};

    Named<QAction>(*window, "bbOpenConfig")->trigger();

    EXPECT_TRUE(interaction.messages.empty());
    EXPECT_EQ(current(),
              (Current{"Other.cfg", QDir::toNativeSeparators(programDir.filePath("site") + "/"),
                       "OTHER.CFG", describe(other), true}));
    EXPECT_EQ(Named<QSpinBox>(*window, "seSlaveID")->value(), 5);
    // The first byte of the next request is the slave address, so 5 shows the opened file's Slave
    // ID reaches the poll.
    EXPECT_EQ(nextRequest().at(0), 5);
}

// The load stops at a number that does not convert and changes nothing:
// the configuration, its file and the Slave ID stay those of the file
// loaded before, and a Save writes that file, not the one that failed.
TEST_P(OpenTest, ALoadThatStopsAtABadNumberLeavesTheCurrentConfigurationAsItWas) {
    startProgramWith("plant.cfg", sample());
    const QString broken = inProgram("broken.cfg");
    // Ir Input FS is written in the locale's form and converts; Is Input FS holds 2..5, which
    // converts in neither locale, so the load stops there.
    const QByteArray brokenText =
        "[SIGNATURE]\nValue=RVX82A Configuration File. V 1.10\n"
        "[SYSTEM]\nName=Broken\nSlave ID=5\n[ENG]\nIr Input FS=" +
        local("2.5").toUtf8() + "\nIs Input FS=2..5\n";
    writeText(broken, brokenText);
    const Current before = current();
    interaction.files = {broken};

    Named<QAction>(*window, "bbOpenConfig")->trigger();

    ASSERT_EQ(interaction.messages.size(), 1u);
    EXPECT_EQ(interaction.messages[0].text, "'2..5' is not a valid floating point value");
    EXPECT_EQ(current(), before);
    // 17 is the value the field already held from plant.cfg, unchanged by the failed load.
    EXPECT_EQ(Named<QSpinBox>(*window, "seSlaveID")->value(), 17);
    EXPECT_TRUE(ConfigCommandsEnabled(*window));

    // A Save after the failure must write plant.cfg, the file still current, and leave broken.cfg
    // byte for byte as written.
    Config.Name = "Feeder 3, checked";
    Named<QAction>(*window, "bbSaveConfiguration")->trigger();
    EXPECT_EQ(readFile(broken), brokenText);
    EXPECT_EQ(section(inProgram("plant.cfg"), "SYSTEM").value("Name"), "Feeder 3, checked");
}

// Instantiates the OpenTest cases once for each locale the macro supplies.
KESTRO_POINT_AND_COMMA_LOCALES(OpenTest);

}  // namespace
}  // namespace kestro::test
