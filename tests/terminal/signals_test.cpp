// signals_test.cpp - real signals, in a child process each: noted for the
// key wait rather than acted on, ignored ones left ignored, the wait woken,
// and a crash writing the terminal's restore before it takes its course
#include "terminal/signals.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "test_support.h"

namespace {

TEST(Signals, EndingSignalsAreNotedForTheKeyWait) {
  struct Case {
    int Signal;
    bool IgnoredAtStart;
    int Noted;
  };
  // The last row ignores SIGHUP before the handlers are installed, so raising it must leave no
  // request, which reads as 0.
  const Case cases[] = {{SIGTERM, false, SIGTERM},
                        {SIGHUP, false, SIGHUP},
                        {SIGUSR1, false, SIGUSR1},
                        {SIGHUP, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.Signal)) + (c.IgnoredAtStart ? ", ignored" : ""));
    // Signal handlers belong to the whole process, so each case gets a child of its own and
    // reports through its exit status.
    const ChildResult result = InChild(
        [&c] {
          if (c.IgnoredAtStart) std::signal(c.Signal, SIG_IGN);
          InstallGameSignals(false);
          std::raise(c.Signal);
          return TerminationRequested() == c.Noted ? 0 : 1;
        },
        false);
    EXPECT_EQ(result.Status, 0);
  }
}

TEST(Signals, ABreakAndASuspendAreNotedOnce) {
  const ChildResult result = InChild(
      [] {
        InstallGameSignals(true);
        std::raise(SIGINT);
        std::raise(SIGTSTP);
        // Both notes are taken here when the test passes, since && goes on to the second only
        // after a true first. The || below then asks for both again and must find neither.
        const bool first = TakeBreakSignal() && TakeSuspendSignal();
        const bool again = TakeBreakSignal() || TakeSuspendSignal();
        return first && !again && TerminationRequested() == 0 ? 0 : 1;
      },
      false);
  EXPECT_EQ(result.Status, 0);
}

TEST(Signals, ASignalEndsTheWaitForInput) {
  const ChildResult result = InChild(
      [] {
        // The write end stays open and unused, so the read end has neither input nor an end of
        // input to report. Status 2 tells a failed pipe from a failed check.
        int keys[2];
        if (::pipe(keys) != 0) return 2;
        // This comes before the alarm because SIGALRM, left to its default action, would end the
        // child.
        InstallGameSignals(false);
        ::alarm(1);  // no key ever comes
        WaitForInputOrSignal(keys[0]);
        return TerminationRequested() == SIGALRM ? 0 : 1;
      },
      false);
  EXPECT_EQ(result.Status, 0);
}

TEST(Signals, ATerminalThatHangsUpEndsTheWait) {
  const ChildResult result = InChild(
      [] {
        int keys[2];
        if (::pipe(keys) != 0) return 2;
        ::close(keys[1]);
        InstallGameSignals(false);
        // No signal is raised here: the closed write end alone must make the wait note SIGHUP.
        WaitForInputOrSignal(keys[0]);
        return TerminationRequested() == SIGHUP ? 0 : 1;
      },
      false);
  EXPECT_EQ(result.Status, 0);
}

TEST(Signals, ACrashWritesTheRestoreAndDiesOfItsSignal) {
  const ChildResult result = InChild(
      [] {
        InstallGameSignals(false);
        SetCrashRestore("restored");
        std::raise(SIGSEGV);
        // Reached only if the signal did not end the child; the status would then be 0 instead of
        // 128 plus the signal's number.
        return 0;
      },
      false);
  EXPECT_EQ(result.Status, 128 + SIGSEGV);
  EXPECT_EQ(result.Output, "restored");
  // Once the game has given the terminal back, a crash writes nothing.
  const ChildResult after = InChild(
      [] {
        InstallGameSignals(false);
        SetCrashRestore("restored");
        // The text was set just before, so empty output shows that this call withdrew it.
        ForgetCrashRestore();
        std::raise(SIGABRT);
        return 0;
      },
      false);
  EXPECT_EQ(after.Status, 128 + SIGABRT);
  EXPECT_EQ(after.Output, "");
}

}  // namespace
