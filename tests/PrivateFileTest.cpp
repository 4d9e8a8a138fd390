// The tool's own private files (the Remote Apps key): written in one step,
// owner-only on POSIX; read only when a small regular file, without ever
// blocking on what else may sit at the path.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "platform/UserFiles.h"

namespace quorvel::testing {
namespace {

namespace fs = std::filesystem;
namespace UserFiles = platform::UserFiles;

class PrivateFileTest : public ::testing::Test {
 protected:
  PrivateFileTest()
      : folder_(fs::temp_directory_path() / ("quorvel-private-" + std::to_string(std::random_device()()))) {}
  ~PrivateFileTest() override {
    std::error_code Ignored;
    fs::remove_all(folder_, Ignored);
  }
  // Two levels that do not exist yet.
  fs::path File() const { return folder_ / "config" / "quorvel" / "remote-apps-key"; }
  fs::path folder_;
};

TEST_F(PrivateFileTest, WritesReplacesReadsAndRemoves) {
  ASSERT_EQ(UserFiles::WritePrivateFile(File(), "first\n"), std::nullopt);
  EXPECT_EQ(UserFiles::ReadFile(File(), 64), "first\n");
  ASSERT_EQ(UserFiles::WritePrivateFile(File(), "second"), std::nullopt);
  EXPECT_EQ(UserFiles::ReadFile(File(), 64), "second");
  EXPECT_EQ(std::distance(fs::directory_iterator(File().parent_path()), fs::directory_iterator()), 1)
      << "no temporary file is left";
#ifndef _WIN32
  EXPECT_EQ(fs::status(File()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(File().parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(fs::status(File().parent_path().parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
#endif
  EXPECT_EQ(UserFiles::RemoveFile(File()), std::nullopt);
  EXPECT_FALSE(fs::exists(File()));
  EXPECT_EQ(UserFiles::RemoveFile(File()), std::nullopt) << "a missing file is no error";
}

TEST_F(PrivateFileTest, ReadsOnlySmallRegularFiles) {
  EXPECT_EQ(UserFiles::ReadFile(File(), 64), std::nullopt) << "missing";
  ASSERT_EQ(UserFiles::WritePrivateFile(File(), std::string(65, 'k')), std::nullopt);
  EXPECT_EQ(UserFiles::ReadFile(File(), 64), std::nullopt) << "over the limit";
  EXPECT_EQ(UserFiles::ReadFile(File(), 65), std::string(65, 'k'));
  EXPECT_EQ(UserFiles::ReadFile(File().parent_path(), 64), std::nullopt) << "a folder";
#ifndef _WIN32
  // A FIFO with no writer would block an ordinary open for good.
  ASSERT_EQ(UserFiles::RemoveFile(File()), std::nullopt);
  ASSERT_EQ(::mkfifo(File().c_str(), 0600), 0);
  EXPECT_EQ(UserFiles::ReadFile(File(), 64), std::nullopt) << "a FIFO";
#endif
}

}  // namespace
}  // namespace quorvel::testing
