// The API key as quorvel-nicks reads it from the TeamSpeak 3 client's
// clientquery.ini: each row is a small file written to a scratch folder, read
// back read-only and searched for api_key in [General].
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>

#include "app/IniFile.h"
#include "platform/UserFiles.h"

namespace quorvel::testing {
namespace {

// One row: the bytes written to clientquery.ini, or none, and the key expected from them.
struct IniCase {
  const char* Name;
  std::optional<std::string> File;  // none: there is no file
  std::optional<std::string> Key;   // none: no key found
  // Reports a row by its name only.
  friend void PrintTo(const IniCase& C, std::ostream* Out) { *Out << C.Name; }
};

// A scratch folder of the test's own.
class ScratchFolder {
 public:
  // The random number makes a clash with another run's folder unlikely. create_directories also
  // makes the temp folder's missing parents.
  ScratchFolder()
      : path_(std::filesystem::temp_directory_path() / ("quorvel-ini-" + std::to_string(std::random_device()()))) {
    std::filesystem::create_directories(path_);
  }
  // Deletes the folder together with the ini file the test wrote into it.
  ~ScratchFolder() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class IniFileTest : public ::testing::TestWithParam<IniCase> {};

TEST_P(IniFileTest, FindsTheApiKey) {
  const IniCase& Case = GetParam();
  ScratchFolder Folder;
  const std::filesystem::path Path = Folder.Path() / "clientquery.ini";
  // A row without File writes nothing, so NoFile finds no file. EmptyFile writes a file of zero
  // bytes.
  if (Case.File) std::ofstream(Path, std::ios::binary) << *Case.File;

  // Binary writing above and this read keep the bytes exact. The CrLf and ByteOrderMark rows
  // depend on IniValue getting the \r and the BOM bytes itself.
  std::optional<std::string> Text = platform::UserFiles::ReadFile(Path);
  EXPECT_EQ(Text, Case.File) << "read as it is, line ends and all";
  // IniValue runs only on text that was read; with no text the key is none. It looks up api_key in
  // General.
  std::optional<std::string> Key = Text ? app::IniValue(*Text, "General", "api_key") : std::nullopt;
  EXPECT_EQ(Key, Case.Key);
}

// A folder at the file's path reads as no file, not as empty text.
TEST(SettingsFileTest, AFolderIsNoFile) {
  ScratchFolder Folder;
  std::filesystem::create_directory(Folder.Path() / "clientquery.ini");
  EXPECT_EQ(platform::UserFiles::ReadFile(Folder.Path() / "clientquery.ini"), std::nullopt);
}

// KeysAboveAnySection shows that keys before the first header count as General. FirstOfTwo shows
// the first match wins, and QuotedValue that the quotes are taken off. EmptyValue gives an empty
// key, while KeyWithoutEquals gives none. LongerKeyNames shows that only the exact key name
// matches.
INSTANTIATE_TEST_SUITE_P(
    Files, IniFileTest,
    ::testing::Values(IniCase{"KeyAlone", "[General]\napi_key=V8KQ-2MZ1-ABCD\n", "V8KQ-2MZ1-ABCD"},
                      IniCase{"KeyAmongOthers", "[General]\nport=25639\napi_key=V8KQ\nenabled=true\n", "V8KQ"},
                      IniCase{"KeyLast", "[General]\nenabled=true\nport=25639\napi_key=V8KQ", "V8KQ"},
                      IniCase{"BlanksAroundEquals", "[General]\n  api_key \t=  V8KQ \t\n", "V8KQ"},
                      IniCase{"Comments",
                              "; settings\n# api_key=NOPE\n[General]\n;api_key=NOPE\n  # api_key=NOPE\napi_key=V8KQ\n",
                              "V8KQ"},
                      IniCase{"CrLf", "[General]\r\nport=25639\r\napi_key=V8KQ\r\n", "V8KQ"},
                      IniCase{"ByteOrderMark", "\xEF\xBB\xBF[General]\r\napi_key=V8KQ\r\n", "V8KQ"},
                      IniCase{"BlankLines", "\n\n[General]\n\n\napi_key=V8KQ\n\n", "V8KQ"},
                      IniCase{"OtherSectionBefore", "[Plugins]\napi_key=NOPE\n[General]\napi_key=V8KQ\n", "V8KQ"},
                      IniCase{"OnlyOtherSections",
                              "[Plugins]\napi_key=NOPE\n[General]\nport=25639\n[Other]\napi_key=NOPE\n", std::nullopt},
                      IniCase{"SectionNameInBlanks", "[ General ]\napi_key=V8KQ\n", "V8KQ"},
                      IniCase{"NamesInOtherCase", "[general]\nAPI_KEY=V8KQ\n", "V8KQ"},
                      IniCase{"LongerKeyNames", "[General]\napi_key_old=NOPE\napi_keys=NOPE\napi_key=V8KQ\n", "V8KQ"},
                      IniCase{"KeysAboveAnySection", "api_key=V8KQ\n[Plugins]\napi_key=NOPE\n", "V8KQ"},
                      IniCase{"QuotedValue", "[General]\napi_key=\"V8KQ\"\n", "V8KQ"},
                      IniCase{"EqualsInValue", "[General]\napi_key=V8KQ=\n", "V8KQ="},
                      IniCase{"FirstOfTwo", "[General]\napi_key=V8KQ\napi_key=NOPE\n", "V8KQ"},
                      IniCase{"EmptyValue", "[General]\napi_key=\n", ""},
                      IniCase{"KeyWithoutEquals", "[General]\napi_key\n", std::nullopt},
                      IniCase{"EmptyFile", "", std::nullopt}, IniCase{"NoFile", std::nullopt, std::nullopt}),
    [](const auto& Info) { return Info.param.Name; });

}  // namespace
}  // namespace quorvel::testing
