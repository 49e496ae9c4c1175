// capability_form_test.cpp - the plain capabilities the game expands itself,
// against the terminal library's expansion of the same strings
#include "terminal/capability_form.h"

#include <curses.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <term.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "terminal/terminal.h"

// term.h defines macros with everyday names; the code below needs none of them.
#undef lines
#undef columns

namespace {

// Numbers either side of each change in the count of digits, and the
// window's edges.
constexpr int Numbers[] = {0, 1, 2, 8, 9, 10, 11, 23, 24, 25, 78, 79, 80, 98, 99, 100, 101, 255};

// What the library makes of `capability`, where the form reads it, must be
// what the form makes of it, for one number or two.
void ExpandsAsTheLibraryDoes(const char* capability, int parameters, const std::string& where) {
  CapabilityForm form;
  if (!form.Read(capability)) return;
  for (int first : Numbers) {
    for (int second : Numbers) {
      const std::string library =
          parameters == 1 ? tiparm(capability, first) : tiparm(capability, first, second);
      ASSERT_EQ(form.With(first, second), library) << where << " with " << first << ", " << second;
      if (parameters == 1) break;
    }
  }
}

TEST(CapabilityForm, MadeUpStringsReadOrLeftToTheLibrary) {
  struct Case {
    const char* Capability;
    bool Read;
  };
  const Case cases[] = {
      {"\033[%i%p1%d;%p2%dH", true},  // xterm's cup
      {"\033[%p1%dC", true},          // a count, nothing added
      {"\033[%i%p1%dG", true},        // a column counted from one
      {"%p2%d,%p1%d%%", true},        // the second parameter first, a percent sign
      {"<%p1%d%i %p1%d>", true},      // %i adds from where it stands
      {"plain", true},
      {"\033[%p1%02dH", false},                      // a width of its own
      {"\033[%p1%{1}%+%dH", false},                  // arithmetic
      {"\033=%p1%' '%+%c%p2%' '%+%c", false},        // numbers as characters
      {"\033[%?%p1%{8}%<%t3%p1%d%e9%p1%dm", false},  // a condition
      {"\033[%i%d;%dH", false},                      // parameters taken in turn
      {"\033[H$<5>", false},                         // padding
      {"5\033[H", false},                            // a delay in leading digits
      {"\033[%p3%dH", false},                        // a third parameter
      {"%i%i[%p1%d]", false},                        // %i twice
      {"%", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.Capability)));
    CapabilityForm form;
    EXPECT_EQ(form.Read(c.Capability), c.Read);
    ExpandsAsTheLibraryDoes(c.Capability, 2, "the string");
  }
}

// Every terminal description on this machine: each motion and count the
// frames ask for, where the form reads it, comes out as the library's.
TEST(CapabilityForm, EveryInstalledTerminalsMotionsExpandAsTheLibrarys) {
  std::set<std::string> names;
  for (const char* folder : {"/usr/share/terminfo", "/lib/terminfo", "/etc/terminfo"}) {
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
      if (entry.is_regular_file(error)) names.insert(entry.path().filename().string());
    }
  }
  ASSERT_TRUE(names.count("xterm-256color") != 0) << "no terminal descriptions found";
  const int null = ::open("/dev/null", O_WRONLY);
  int read = 0;
  for (const std::string& name : names) {
    int status = 0;
    if (setupterm(name.c_str(), null, &status) != OK) {
      // A description the library will not drive (a hard-copy or generic
      // one) is still loaded, and is let go like the others.
      if (cur_term != nullptr) del_curterm(cur_term);
      continue;
    }
    const char* const twoNumbers[] = {"cup"};
    const char* const oneNumber[] = {"cuf", "cub", "hpa", "cuu", "cud", "vpa", "ech"};
    for (const char* capability : twoNumbers) {
      const char* value = Capability(capability);
      if (value == nullptr) continue;
      CapabilityForm form;
      read += form.Read(value) ? 1 : 0;
      ExpandsAsTheLibraryDoes(value, 2, name + " " + capability);
    }
    for (const char* capability : oneNumber) {
      const char* value = Capability(capability);
      if (value == nullptr) continue;
      ExpandsAsTheLibraryDoes(value, 1, name + " " + capability);
    }
    del_curterm(cur_term);
    if (HasFatalFailure()) break;
  }
  ::close(null);
  EXPECT_GT(read, 100) << "the form reads few terminals' cursor addresses";
}

}  // namespace
