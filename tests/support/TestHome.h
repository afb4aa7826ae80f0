#pragma once
// Test programs run with a home of their own in the build tree (ORLIM_TEST_HOME): what they and
// the programs they start keep per user (Qt's settings such as the file dialog's history,
// fontconfig's cache) goes there, never into the home of whoever runs the tests. The XDG
// folders of user files follow HOME.
#include <sys/stat.h>

#include <cstdlib>

inline void useTestHome() {
  mkdir(ORLIM_TEST_HOME, 0700);  // the first test program makes it
  setenv("HOME", ORLIM_TEST_HOME, 1);
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"}) unsetenv(name);
}
