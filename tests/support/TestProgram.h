#pragma once
// What every test program sets up first in its main, before anything reads it: the desktop's
// time zone (Asia/Taipei), an offscreen screen unless another is named, a home of the tests'
// own (TestHome.h) and a runtime folder of the program's own (ScratchRuntimeFolder.h), removed
// when the program ends.
#include "tests/support/ScratchRuntimeFolder.h"
#include "tests/support/TestHome.h"

#include <cstdlib>
#include <ctime>

namespace testsupport {

class TestProgram {
 public:
  TestProgram() {
    useTestHome();
    setenv("TZ", "Asia/Taipei", 1);
    tzset();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  }

 private:
  ScratchRuntimeFolder runtime_;
};

}  // namespace testsupport
