/* Preloaded into pcscd by the card program's test (nhicard-keeps-pcscd.sh): every alarm(N)
 * fires after N/20 seconds. pcscd --auto-exit arms alarm(60) when its last client has gone
 * and ends when it fires; with this library it ends after 3 s, so that the test need not
 * wait a minute. pcscd is otherwise the one the machine runs. */
#include <sys/time.h>
#include <unistd.h>

enum { kMillisecondsPerSecond = 50 }; /* one second asked for lasts 50 ms */

unsigned int alarm(unsigned int seconds) {
  unsigned long ms = seconds * (unsigned long)kMillisecondsPerSecond;
  struct itimerval value = {{0, 0}, {(time_t)(ms / 1000), (suseconds_t)(ms % 1000 * 1000)}};
  struct itimerval old;
  if (setitimer(ITIMER_REAL, &value, &old) != 0) return 0;
  /* What was left of an earlier alarm, in the caller's (unscaled) seconds, rounded up. */
  unsigned long left = (unsigned long)old.it_value.tv_sec * 1000 + (unsigned long)old.it_value.tv_usec / 1000;
  return (unsigned int)((left + kMillisecondsPerSecond - 1) / kMillisecondsPerSecond);
}
