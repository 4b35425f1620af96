// Installed under Program Files, Kestro keeps its settings in the user's
// AppData, even when the user could write the program's folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QStandardPaths>

#include "shell/SettingsLocation.h"

using namespace kestro;

namespace {

// The user's folder in Qt's test location, not the real AppData.
class ProgramFilesTest : public ::testing::Test {
  protected:
    void SetUp() override { QStandardPaths::setTestModeEnabled(true); }
    void TearDown() override { QStandardPaths::setTestModeEnabled(false); }
};

}  // namespace

TEST_F(ProgramFilesTest, AProgramUnderProgramFilesKeepsItsSettingsInTheUsersFolder) {
    for (const char* installed : {"C:\\Program Files\\Kestro", "c:/program files/kestro/"}) {
        const SettingsLocation location = LocateSettings(installed);
        const QString user = UserSettingsFolder();
        EXPECT_TRUE(user.endsWith("\\Kestro\\")) << user.toStdString();
        EXPECT_FALSE(user.startsWith("C:\\Program Files", Qt::CaseInsensitive));
        EXPECT_EQ(location.writeFile, user + "Kestro.ini") << installed;
        EXPECT_EQ(location.defaultPath, user) << installed;
    }
}

TEST_F(ProgramFilesTest, AProgramInAFolderOfItsOwnKeepsItsSettingsBesideIt) {
    const QString folder = QDir::temp().filePath("kestro-portable");
    ASSERT_TRUE(QDir().mkpath(folder));
    const SettingsLocation location = LocateSettings(folder);
    EXPECT_EQ(location.writeFile, FolderWithSeparator(folder) + "Kestro.ini");
    QDir(folder).removeRecursively();
}
