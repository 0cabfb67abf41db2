// A fresh folder under /tmp that a test works in: entered at set-up (the
// working folder becomes it), left and removed at tear-down.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace tdms::testing_support {

class ScratchFolder {
 public:
  // prefix: the folder's name before the random part. False when no folder
  // can be made.
  bool Enter(const std::string& prefix) {
    std::string tmpl = "/tmp/" + prefix + "XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr) return false;
    path_ = tmpl;
    oldCwd_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
    return true;
  }
  void Leave() {
    if (path_.empty()) return;
    std::filesystem::current_path(oldCwd_);
    std::filesystem::remove_all(path_);
    path_.clear();
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  std::filesystem::path oldCwd_;
};

}  // namespace tdms::testing_support
