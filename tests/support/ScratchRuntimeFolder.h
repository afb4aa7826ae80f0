#pragma once
// The runtime folder of a test program: a new private folder (0700) under TMPDIR (else /tmp),
// named in XDG_RUNTIME_DIR for the tests and the programs they start, and removed with what
// they left there (the lock files of the copies of the client, of the updater's waits and of
// the lock tests) when the test program ends. Plain C++: every test program's main uses it,
// those without Qt too.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace testsupport {

class ScratchRuntimeFolder {
 public:
  ScratchRuntimeFolder() {
    const char* temp = ::getenv("TMPDIR");
    std::string path = std::string(temp && *temp ? temp : "/tmp") + "/orlim-test-runtime.XXXXXX";
    if (!::mkdtemp(path.data())) return;  // the tests then use the session's folder
    path_ = path;
    ::setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
  }
  ~ScratchRuntimeFolder() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchRuntimeFolder(const ScratchRuntimeFolder&) = delete;
  ScratchRuntimeFolder& operator=(const ScratchRuntimeFolder&) = delete;

 private:
  std::string path_;
};

}  // namespace testsupport
