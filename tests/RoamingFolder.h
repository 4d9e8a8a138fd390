// The user's roaming application data folder, set for a test's time, for the
// Windows test programs of the tools.
#ifndef QUORVEL_TESTS_ROAMINGFOLDER_H_
#define QUORVEL_TESTS_ROAMINGFOLDER_H_

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace quorvel::testing {

inline constexpr wchar_t kShellFolders[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

// The known folder of the user's roaming application data, as the registry
// names it for this user; restored when done.
class RoamingFolder {
 public:
  explicit RoamingFolder(const std::wstring& Path) {
    HKEY Key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kShellFolders, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &Key) != ERROR_SUCCESS) {
      ADD_FAILURE() << "cannot open the user's shell folders in the registry";
      return;
    }
    key_ = Key;
    wchar_t Value[MAX_PATH * 2];
    DWORD Size = sizeof Value;
    DWORD Type = 0;
    if (RegQueryValueExW(key_, L"AppData", nullptr, &Type, reinterpret_cast<BYTE*>(Value), &Size) == ERROR_SUCCESS) {
      saved_ = std::wstring(Value, Size / sizeof(wchar_t));
      while (!saved_->empty() && saved_->back() == L'\0') saved_->pop_back();
    }
    Set(Path);
  }
  ~RoamingFolder() {
    if (!key_) return;
    if (saved_) {
      Set(*saved_);
    } else {
      RegDeleteValueW(key_, L"AppData");
    }
    RegCloseKey(key_);
  }
  RoamingFolder(const RoamingFolder&) = delete;
  RoamingFolder& operator=(const RoamingFolder&) = delete;

 private:
  void Set(const std::wstring& Path) {
    RegSetValueExW(key_, L"AppData", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(Path.c_str()),
                   static_cast<DWORD>((Path.size() + 1) * sizeof(wchar_t)));
  }
  HKEY key_ = nullptr;
  std::optional<std::wstring> saved_;
};

inline void WriteFile(const std::filesystem::path& Path, const std::string& Text) {
  std::filesystem::create_directories(Path.parent_path());
  std::ofstream(Path, std::ios::binary) << Text;
}

}  // namespace quorvel::testing

#endif  // QUORVEL_TESTS_ROAMINGFOLDER_H_
