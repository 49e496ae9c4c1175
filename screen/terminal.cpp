// terminal.cpp - the console on the player's terminal, through ncursesw; the
// only file that talks to the terminal library
#define _XOPEN_SOURCE_EXTENDED 1  // NOLINT(bugprone-reserved-identifier): curses' wide API
#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "app/fatal_error.h"
#include "screen/audio.h"
#include "screen/console.h"
#include "screen/cp437.h"
#include "screen/key_decoder.h"
#include "screen/terminal.h"

// term.h defines macros with everyday names; the code below needs none of them.
#undef lines
#undef columns

namespace {

// What the signal handlers leave for the key wait, which alone acts on them.
volatile sig_atomic_t TerminationSignal = 0;
volatile sig_atomic_t BreakSignalled = 0;
volatile sig_atomic_t SuspendSignalled = 0;
int WakePipe[2] = {-1, -1};

// Written by a crash handler straight to the terminal: the bytes that leave
// the game's screen and show the cursor again, and the terminal's modes as
// they were before the game began.
char RestoreBytes[256];
size_t RestoreLength = 0;
struct termios SavedModes;
bool HaveSavedModes = false;

void NoteWake() {
  const char byte = 0;
  const ssize_t ignored = ::write(WakePipe[1], &byte, 1);
  (void)ignored;
}

void OnTerminationSignal(int signal) {
  TerminationSignal = signal;
  NoteWake();
}

void OnBreakSignal(int) {
  BreakSignalled = 1;
  NoteWake();
}

void OnSuspendSignal(int) {
  SuspendSignalled = 1;
  NoteWake();
}

void OnCrashSignal(int signal) {
  if (RestoreLength > 0) {
    const ssize_t ignored = ::write(STDOUT_FILENO, RestoreBytes, RestoreLength);
    (void)ignored;
  }
  if (HaveSavedModes) ::tcsetattr(STDIN_FILENO, TCSANOW, &SavedModes);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void Install(int signal, void (*handler)(int), int flags) {
  struct sigaction action = {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

// The terminal's string for a capability, or null where it has none (the
// library answers -1 for a name that is not a string capability).
const char* Capability(const char* name) {
  const char* value = tigetstr(name);
  return reinterpret_cast<intptr_t>(value) == -1 ? nullptr : value;
}

bool HasCapability(const char* name) {
  return Capability(name) != nullptr;
}

int PutRestoreByte(int c) {
  if (RestoreLength < sizeof RestoreBytes) RestoreBytes[RestoreLength++] = static_cast<char>(c);
  return c;
}

// The restore is written by a signal handler, which cannot call the terminal
// library: its bytes are worked out from the capability strings beforehand.
void AppendRestoreBytes(const char* bytes) {
  if (bytes != nullptr) tputs(bytes, 1, PutRestoreByte);
}

void AppendRestore(const char* capability) {
  AppendRestoreBytes(Capability(capability));
}

[[noreturn]] void Refuse(const char* why) {
  std::fprintf(stderr, "tessarin: %s\n", why);
  std::exit(1);
}

// The game draws by moving the cursor to each cell; a terminal that cannot
// (TERM=dumb, a printing terminal) or is not known is refused before anything
// is sent to it, and so is input or output that is no terminal at all.
void RefuseUndrivableTerminal() {
  if (::isatty(STDIN_FILENO) == 0 || ::isatty(STDOUT_FILENO) == 0) {
    Refuse("the game needs a terminal for its keys and its screen");
  }
  int status = 0;
  const bool known = setupterm(nullptr, STDOUT_FILENO, &status) == OK;
  const bool drivable = known && HasCapability("cup") && tigetflag("hc") <= 0;
  if (known) del_curterm(cur_term);
  if (!drivable) {
    char why[160];
    std::snprintf(why, sizeof why, "this terminal (TERM=%s) cannot show the game",
                  std::getenv("TERM") != nullptr ? std::getenv("TERM") : "");
    Refuse(why);
  }
}

// The parent of process `pid`, from the kernel's process table; 0 where it
// cannot be read.
pid_t ParentOf(pid_t pid) {
  char path[32];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  std::FILE* file = std::fopen(path, "r");
  if (file == nullptr) return 0;
  char stat[512];
  const size_t n = std::fread(stat, 1, sizeof stat - 1, file);
  std::fclose(file);
  stat[n] = '\0';
  // "pid (command) state ppid ...": the command may hold any character.
  const char* end = std::strrchr(stat, ')');
  int parent = 0;
  if (end == nullptr || std::sscanf(end + 1, " %*c %d", &parent) != 1) return 0;
  return parent;
}

// A stopped game can only be brought back by a shell of its own session
// outside its process group. Started straight from a terminal window or a
// launcher, it has none: it would stay stopped, or not stop at all.
bool ShellCanResume() {
  const pid_t group = ::getpgrp(), session = ::getsid(0);
  pid_t process = ::getppid();
  for (int depth = 0; process > 1 && depth < 64; ++depth) {
    if (::getsid(process) != session) return false;
    if (::getpgid(process) != group) return true;
    process = ParentOf(process);
  }
  return false;
}

// The 256-colour palette entries nearest the sixteen classic text colours.
constexpr short PaletteColours[16] = {16,  19, 34, 37, 124, 127, 130, 248,
                                      240, 63, 83, 87, 203, 207, 227, 231};
// The text colours in the order of the terminal's eight basic colours,
// which put red where the text colours put blue.
constexpr short BasicColours[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                   COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

enum class ColourTier { None, Eight, Sixteen, Palette };

// Key sequences some terminals send that their terminfo entries may not list.
struct ExtraKey {
  const char* Sequence;
  int Code;
};

constexpr ExtraKey ExtraKeys[] = {
    {"\033[1~", KEY_HOME},   {"\033[4~", KEY_END},    {"\033[7~", KEY_HOME},
    {"\033[8~", KEY_END},    {"\033[H", KEY_HOME},    {"\033[F", KEY_END},
    {"\033OH", KEY_HOME},    {"\033OF", KEY_END},     {"\033[5~", KEY_PPAGE},
    {"\033[6~", KEY_NPAGE},  {"\033[A", KEY_UP},      {"\033[B", KEY_DOWN},
    {"\033[C", KEY_RIGHT},   {"\033[D", KEY_LEFT},    {"\033OA", KEY_UP},
    {"\033OB", KEY_DOWN},    {"\033OC", KEY_RIGHT},   {"\033OD", KEY_LEFT},
    {"\033[11~", KEY_F(1)},  {"\033[12~", KEY_F(2)},  {"\033[13~", KEY_F(3)},
    {"\033[14~", KEY_F(4)},  {"\033[15~", KEY_F(5)},  {"\033[17~", KEY_F(6)},
    {"\033[18~", KEY_F(7)},  {"\033OP", KEY_F(1)},    {"\033OQ", KEY_F(2)},
    {"\033OR", KEY_F(3)},    {"\033OS", KEY_F(4)},    {"\033[[A", KEY_F(1)},
    {"\033[[B", KEY_F(2)},   {"\033[[C", KEY_F(3)},   {"\033[[D", KEY_F(4)},
    {"\033[[E", KEY_F(5)},   {"\033Ow", KEY_HOME},    {"\033Ox", KEY_UP},
    {"\033Oy", KEY_PPAGE},   {"\033Ot", KEY_LEFT},    {"\033Ov", KEY_RIGHT},
    {"\033Oq", KEY_END},     {"\033Or", KEY_DOWN},    {"\033Os", KEY_NPAGE},
    {"\033OM", KEY_ENTER},   {"\033Ou", KEY_B2},      {"\033OE", KEY_B2},
    {"\033[E", KEY_B2},      {"\033[G", KEY_B2},      {"\033Op", KEY_IC},
    {"\033On", KEY_DC},      {"\033[2~", KEY_IC},     {"\033[3~", KEY_DC},
    {"\033[Z", KEY_BTAB},    {"\033[19~", KEY_F(8)},  {"\033[20~", KEY_F(9)},
    {"\033[21~", KEY_F(10)}, {"\033[23~", KEY_F(11)}, {"\033[24~", KEY_F(12)},
};

// tputs hands each byte of a capability to a plain function, which adds it
// to the frame being built.
struct FrameBytes;
FrameBytes* CapabilityTarget = nullptr;
int PutCapabilityByte(int c);

// The bytes of one frame, sent to the terminal with as few writes as it takes.
struct FrameBytes {
  char Data[32768];
  size_t Length = 0;

  void Add(const char* bytes, size_t n) {
    if (Length + n > sizeof Data) Send();
    std::memcpy(Data + Length, bytes, n);
    Length += n;
  }
  // A capability string as the terminal description means it: its padding
  // becomes the delays or pad bytes this terminal wants, never text.
  void Put(const char* capability) {
    if (capability == nullptr) return;
    CapabilityTarget = this;
    tputs(capability, 1, PutCapabilityByte);
  }
  void Send() {
    for (size_t done = 0; done < Length;) {
      const ssize_t n = ::write(STDOUT_FILENO, Data + done, Length - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;  // the terminal is gone; nothing more can be shown
      done += static_cast<size_t>(n);
    }
    Length = 0;
  }
};

int PutCapabilityByte(int c) {
  const char byte = static_cast<char>(c);
  CapabilityTarget->Add(&byte, 1);
  return c;
}

// What the terminal draws new text in, as far as the game has set it.
struct Pen {
  bool Known = false;    // false until a reset has been sent
  int Fg = -1, Bg = -1;  // -1: the terminal's own colour
  bool Bold = false, Blink = false, Reverse = false, LineDrawing = false;
};

// How a cell's attribute is shown on this terminal.
struct CellLook {
  int Fg, Bg;
  bool Bold, Blink, Reverse;
};

// The terminal's own sequences, looked up once.
struct Sequences {
  const char* Reset;  // all attributes off
  const char* Bold;
  const char* Blink;
  const char* Reverse;
  const char* LineDrawingOn;
  const char* LineDrawingOff;
  const char* CursorOff;
  const char* CursorOn;
  const char* Clear;
  const char* OriginalColours;
  const char* MoveCursor;  // takes a line and a column
  char Fg[16][32], Bg[16][32];
};

// Binds the key sequences the game knows and asks for mouse clicks; true
// when the terminal reports them.
bool SetUpKeys() {
  // A sequence the terminal description binds to a key of its own (the
  // keypad's middle row, say) is bound again to the key the game knows.
  for (const ExtraKey& key : ExtraKeys) {
    if (key_defined(key.Sequence) == key.Code) continue;
    define_key(key.Sequence, 0);
    define_key(key.Sequence, key.Code);
  }
  const bool mouse = mousemask(BUTTON1_CLICKED | BUTTON1_PRESSED, nullptr) != 0;
  mouseinterval(0);
  return mouse;
}

// What a report of the terminal library asks of the backend beyond the
// codes it queues.
enum class Report { Keys, Resized, Suspend };

Report Queue(const DecodedKey& key, std::deque<int>& pending) {
  switch (key.What) {
    case DecodedKey::Break:  // acts at the next key read, ahead of keys typed before it
      pending.push_front(ConsoleBackend::UserBreak);
      return Report::Keys;
    case DecodedKey::Suspend:
      return Report::Suspend;
    case DecodedKey::Codes:
      break;
  }
  for (int i = 0; i < key.Count; ++i)
    pending.push_back(key.Code[i]);
  return Report::Keys;
}

// Queues the codes of one report of get_wch. A click's cell is counted from
// (offsetX, offsetY), where the screen's first cell sits in the window.
Report TakeReport(int result, wint_t ch, int offsetX, int offsetY, std::deque<int>& pending) {
  if (result != KEY_CODE_YES) return Queue(DecodeCharacter(static_cast<char32_t>(ch)), pending);
  if (ch == KEY_RESIZE) return Report::Resized;
  if (ch == KEY_MOUSE) {
    MEVENT event;
    if (getmouse(&event) != OK || !(event.bstate & (BUTTON1_CLICKED | BUTTON1_PRESSED))) {
      return Report::Keys;
    }
    pending.push_back(0);
    pending.push_back(ConsoleBackend::ClickOn(event.x - offsetX + 1, event.y - offsetY + 1));
    return Report::Keys;
  }
  const char* name = keyname(static_cast<int>(ch));
  return Queue(DecodeNamedKey(name != nullptr ? name : ""), pending);
}

class TerminalBackend : public ConsoleBackend {
 public:
  void Open() override;
  void Close() override;
  void Show() override;
  int ReadKey() override;
  bool KeyWaiting() override;
  void StartTone(int hz) override;
  void StopTone() override;
  void Pause(int ms) override;
  uint64_t ClockTicks() override;

 private:
  void SetUpOutput();
  void SetUpSignals();
  void SetUpRestore();
  void HoldStandardError();
  void ReleaseStandardError();
  void Place();
  CellLook LookOf(uint8_t attr) const;
  void SetPen(const CellLook& look, bool lineDrawing);
  void MoveTo(int x, int y);
  void DrawCell(int index);
  void ShowTooSmall();
  void ShowCursor();
  // Takes one key from the terminal into Pending, waiting for it when `wait`.
  // Returns false when nothing came.
  bool Fetch(bool wait);
  void WaitForInput();
  // Ctrl-Z: the terminal as the shell had it, the game stopped, and on its
  // return the game's screen drawn whole again.
  void Suspend();
  void LeaveScreen();
  void EnterScreen();
  void CheckSignals();
  void DropKeysButBreak();
  void TakeInWaitingInput();
  // Takes in one key the terminal has already sent, if there is one.
  bool TakeInOneKey();
  void PauseFor(int ms);

  bool IsOpen = false;
  SCREEN* Terminal = nullptr;
  bool Unicode = true;
  ColourTier Tier = ColourTier::None;
  bool MouseOn = false;
  bool SuspendAllowed = false;  // false where the game was started with Ctrl-Z ignored
  int HeldErrorFd = -1, SavedErrorFd = -1;
  std::deque<int> Pending;  // KeyCodes decoded but not yet handed out
  Sequences Seq{};
  FrameBytes Out;
  Pen Drawing;             // the pen as the terminal holds it
  int AtX = -1, AtY = -1;  // where the terminal's cursor is, when known
  TextScreen Last{};       // what the terminal shows now
  bool LastValid = false;
  int16_t LastCursorX = 0, LastCursorY = 0;
  // Where the 80 x 25 screen sits in a larger window; in a window of 24
  // lines its blank last line is not shown.
  int OffsetX = 0, OffsetY = 0;
  bool TooSmall = false;
  bool NoticeShown = false;
  bool AvoidLastCell = false;  // writing it would scroll the terminal
  int CursorShown = -1;        // 1 shown, 0 hidden, -1 not yet sent
  bool AudioTried = false, AudioOpen = false;
  bool RangSinceKey = false;
};

void TerminalBackend::Open() {
  std::setlocale(LC_ALL, "");
  RefuseUndrivableTerminal();
  Unicode = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  if (::tcgetattr(STDIN_FILENO, &SavedModes) == 0) HaveSavedModes = true;
  if (::pipe(WakePipe) == 0) {
    for (int fd : WakePipe)
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
  if (std::getenv("ESCDELAY") == nullptr) set_escdelay(25);
  struct sigaction suspend = {};
  SuspendAllowed = sigaction(SIGTSTP, nullptr, &suspend) == 0 && suspend.sa_handler != SIG_IGN;
  Terminal = newterm(nullptr, stdout, stdin);
  if (Terminal == nullptr) {
    std::fprintf(stderr, "tessarin: this terminal (TERM=%s) cannot show the game\n",
                 std::getenv("TERM") != nullptr ? std::getenv("TERM") : "");
    std::exit(1);
  }
  IsOpen = true;
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  leaveok(stdscr, TRUE);
  MouseOn = SetUpKeys();
  SetUpOutput();
  // ncurses sends its own start-up (the game's screen, keypad and mouse
  // modes) with its first refresh; from then on the game draws its frames
  // itself, and ncurses only reads the keys.
  refresh();
  SetUpRestore();
  SetUpSignals();
  HoldStandardError();
  CursorShown = -1;
  Place();
}

void TerminalBackend::Close() {
  if (!IsOpen) return;
  IsOpen = false;
  if (AudioOpen) CloseAudio();
  AudioOpen = false;
  LeaveScreen();
  // A terminal with no screen of its own for the game would keep the last
  // frame; the game ends on a cleared screen, its closing lines at the top.
  if (!HasCapability("smcup") && HasCapability("clear")) {
    putp(tigetstr("clear"));
    std::fflush(stdout);
  }
  delscreen(Terminal);
  Terminal = nullptr;
  RestoreLength = 0;
  ReleaseStandardError();
  for (int i = 0; i < Console.Closing.Count; ++i)
    std::printf("%s\n", Console.Closing.Text[i]);
  std::fflush(stdout);
}

void TerminalBackend::SetUpOutput() {
  Seq.Reset = Capability("sgr0");
  Seq.Bold = Capability("bold");
  Seq.Blink = Capability("blink");
  Seq.Reverse = Capability("rev");
  Seq.LineDrawingOn = Capability("smacs");
  Seq.LineDrawingOff = Capability("rmacs");
  Seq.CursorOff = Capability("civis");
  Seq.CursorOn = Capability("cnorm");
  Seq.Clear = Capability("clear");
  Seq.OriginalColours = Capability("op");
  Seq.MoveCursor = Capability("cup");
  AvoidLastCell = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
  const char* setForeground = Capability("setaf");
  const char* setBackground = Capability("setab");
  const int colours = tigetnum("colors");
  if (setForeground == nullptr || setBackground == nullptr) return;
  Tier = colours >= 256  ? ColourTier::Palette
         : colours >= 16 ? ColourTier::Sixteen
         : colours >= 8  ? ColourTier::Eight
                         : ColourTier::None;
  if (Tier == ColourTier::None) return;
  for (int c = 0; c < 16; ++c) {
    const int basic = BasicColours[c & 7] + (Tier == ColourTier::Sixteen ? (c & 8) : 0);
    const int index = Tier == ColourTier::Palette ? PaletteColours[c] : basic;
    std::snprintf(Seq.Fg[c], sizeof Seq.Fg[c], "%s", tiparm(setForeground, index));
    std::snprintf(Seq.Bg[c], sizeof Seq.Bg[c], "%s", tiparm(setBackground, index));
  }
}

// What a crash handler writes: the normal screen, the cursor, plain text,
// the keypad's and the mouse's reports off.
void TerminalBackend::SetUpRestore() {
  RestoreLength = 0;
  AppendRestore("rmcup");
  AppendRestore("cnorm");
  AppendRestore("sgr0");
  AppendRestore("rmkx");
  if (MouseOn) {
    const char* mouseMode = Capability("XM");
    AppendRestoreBytes(mouseMode != nullptr ? tiparm(mouseMode, 0) : "\033[?1000l");
  }
}

// Every signal whose default would end the game ends it through the key
// wait instead, which restores the terminal and saves the scores; a signal
// the game was started with ignored stays ignored. The crash signals
// restore the terminal in the handler itself and then take their course.
void TerminalBackend::SetUpSignals() {
  std::vector<int> ending = {SIGTERM,   SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2,   SIGALRM,
                             SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,   SIGSTKFLT, SIGPWR};
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
    ending.push_back(signal);
  for (int signal : ending) {
    struct sigaction inherited = {};
    if (sigaction(signal, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN) continue;
    Install(signal, OnTerminationSignal, 0);
  }
  Install(SIGINT, OnBreakSignal, 0);
  Install(SIGPIPE, SIG_IGN, 0);
  if (SuspendAllowed) Install(SIGTSTP, OnSuspendSignal, 0);
  for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP}) {
    Install(signal, OnCrashSignal, SA_RESETHAND);
  }
}

// Gives the terminal back as the game found it: the shell's colours, its
// cursor, its modes and its own screen, the mouse off.
void TerminalBackend::LeaveScreen() {
  Out.Put(Seq.Reset);
  Out.Put(Seq.OriginalColours);
  Out.Put(Seq.CursorOn);
  Out.Send();
  if (MouseOn) mousemask(0, nullptr);
  curs_set(1);
  endwin();
}

void TerminalBackend::EnterScreen() {
  refresh();  // ncurses sends the game's screen and modes again
  if (MouseOn) mousemask(BUTTON1_CLICKED | BUTTON1_PRESSED, nullptr);
  CursorShown = -1;
  Place();
  Show();
}

void TerminalBackend::Suspend() {
  if (!SuspendAllowed || !ShellCanResume()) return;  // nobody could bring the game back
  LeaveScreen();
  // The whole process group stops, as at a Ctrl-Z of the terminal itself,
  // so that a program that started the game (make, say) stops with it.
  Install(SIGTSTP, SIG_DFL, 0);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  ::kill(0, SIGTSTP);
  // Here again once the shell has continued the game.
  Install(SIGTSTP, OnSuspendSignal, 0);
  EnterScreen();
}

// Whatever a library prints to the error output while the game owns the
// screen would scribble over it: it is held and shown once the game is gone.
void TerminalBackend::HoldStandardError() {
  std::FILE* held = std::tmpfile();
  if (held == nullptr) return;
  HeldErrorFd = ::dup(fileno(held));
  std::fclose(held);
  SavedErrorFd = ::dup(STDERR_FILENO);
  if (HeldErrorFd < 0 || SavedErrorFd < 0) return;
  std::fflush(stderr);
  ::dup2(HeldErrorFd, STDERR_FILENO);
}

void TerminalBackend::ReleaseStandardError() {
  if (SavedErrorFd < 0) return;
  std::fflush(stderr);
  ::dup2(SavedErrorFd, STDERR_FILENO);
  ::close(SavedErrorFd);
  SavedErrorFd = -1;
  if (HeldErrorFd < 0) return;
  char buffer[4096];
  ::lseek(HeldErrorFd, 0, SEEK_SET);
  for (ssize_t n; (n = ::read(HeldErrorFd, buffer, sizeof buffer)) > 0;) {
    const ssize_t ignored = ::write(STDERR_FILENO, buffer, static_cast<size_t>(n));
    (void)ignored;
  }
  ::close(HeldErrorFd);
  HeldErrorFd = -1;
}

// Works out where the screen sits after a start or a resize, and clears the
// terminal; the next frame draws every cell.
void TerminalBackend::Place() {
  // The game never draws on the last line, so a window of 24 lines, the
  // size most terminals open with, shows everything but that blank line.
  TooSmall = COLS < ScreenWidth || LINES < ScreenHeight - 1;
  OffsetX = TooSmall ? 0 : (COLS - ScreenWidth) / 2;
  OffsetY = LINES < ScreenHeight ? 0 : (LINES - ScreenHeight) / 2;
  Out.Put(Seq.Reset);
  Out.Put(Seq.Clear);
  Drawing = Pen{};
  Drawing.Known = true;
  AtX = AtY = -1;
  LastValid = false;
  NoticeShown = false;
}

// The text colours as this terminal can show them: the palette's or the
// basic colours, bright ones through bold where only eight exist.
CellLook TerminalBackend::LookOf(uint8_t attr) const {
  const int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  CellLook look{fg, bg, false, (attr & 0x80) != 0 && Seq.Blink != nullptr, false};
  if (Tier == ColourTier::Eight || Tier == ColourTier::None) {
    look.Fg = fg & 7;
    look.Bold = (fg & 8) != 0 && Seq.Bold != nullptr;
  }
  if (Tier == ColourTier::None) {
    look.Fg = look.Bg = -1;
    look.Reverse = bg != 0 && Seq.Reverse != nullptr;
  }
  return look;
}

// Sends only what differs from the pen the terminal holds; an attribute
// that must go off takes a reset, after which the colours are sent again.
void TerminalBackend::SetPen(const CellLook& look, bool lineDrawing) {
  if (!Drawing.Known || (Drawing.Bold && !look.Bold) || (Drawing.Blink && !look.Blink) ||
      (Drawing.Reverse && !look.Reverse)) {
    Out.Put(Seq.Reset);
    Drawing = Pen{};
    Drawing.Known = true;
  }
  if (look.Bold && !Drawing.Bold) Out.Put(Seq.Bold);
  if (look.Blink && !Drawing.Blink) Out.Put(Seq.Blink);
  if (look.Reverse && !Drawing.Reverse) Out.Put(Seq.Reverse);
  Drawing.Bold = look.Bold;
  Drawing.Blink = look.Blink;
  Drawing.Reverse = look.Reverse;
  if (look.Fg >= 0 && look.Fg != Drawing.Fg) Out.Put(Seq.Fg[look.Fg]);
  if (look.Bg >= 0 && look.Bg != Drawing.Bg) Out.Put(Seq.Bg[look.Bg]);
  Drawing.Fg = look.Fg;
  Drawing.Bg = look.Bg;
  if (lineDrawing != Drawing.LineDrawing)
    Out.Put(lineDrawing ? Seq.LineDrawingOn : Seq.LineDrawingOff);
  Drawing.LineDrawing = lineDrawing;
}

void TerminalBackend::MoveTo(int x, int y) {
  if (x == AtX && y == AtY) return;
  Out.Put(tiparm(Seq.MoveCursor, y, x));
  AtX = x;
  AtY = y;
}

void TerminalBackend::DrawCell(int index) {
  const uint8_t code = Console.Screen.Bytes[2 * index];
  const int x = OffsetX + index % ScreenWidth, y = OffsetY + index / ScreenWidth;
  if (y >= LINES || (AvoidLastCell && x == COLS - 1 && y == LINES - 1)) return;
  char glyph[4];
  size_t length = 1;
  bool lineDrawing = false;
  if (Unicode) {
    length = static_cast<size_t>(Utf8Of(GlyphOf(code), glyph));
  } else {
    // Without Unicode the terminal's own line-drawing set stands in for the
    // frames, and ASCII for the rest.
    glyph[0] = AsciiStandIn(code, lineDrawing);
    if (lineDrawing) {
      const chtype mapped = NCURSES_ACS(static_cast<unsigned char>(glyph[0]));
      lineDrawing = (mapped & A_ALTCHARSET) != 0 && Seq.LineDrawingOn != nullptr;
      glyph[0] = static_cast<char>(mapped & A_CHARTEXT);
    }
  }
  MoveTo(x, y);
  SetPen(LookOf(Console.Screen.Bytes[2 * index + 1]), lineDrawing);
  Out.Add(glyph, length);
  ++AtX;
  if (AtX >= COLS) AtX = AtY = -1;  // where the cursor goes now depends on the terminal
}

void TerminalBackend::ShowTooSmall() {
  static const char* const Notice[3] = {"Tessarin needs a window of 80 x 24.",
                                        "Please make this one larger,",
                                        "or press Esc to end the game."};
  if (NoticeShown) return;
  Out.Put(Seq.Reset);
  Out.Put(Seq.Clear);
  Drawing = Pen{};
  Drawing.Known = true;
  for (int i = 0; i < 3; ++i) {
    const int width = static_cast<int>(std::strlen(Notice[i]));
    const int line = std::max(LINES / 2 - 1 + i, 0);
    if (line >= LINES) break;
    Out.Put(tiparm(Seq.MoveCursor, line, std::max((COLS - width) / 2, 0)));
    Out.Add(Notice[i], static_cast<size_t>(std::min(width, COLS)));
  }
  AtX = AtY = -1;
  NoticeShown = true;
}

// The hardware cursor takes the colour of the text under it, so it cannot
// be seen where the cell's colours are equal: the corner cell of the play
// screen, black on black, where it rests during play.
void TerminalBackend::ShowCursor() {
  const int x = Console.CursorX - 1, y = Console.CursorY - 1;
  const uint8_t attr = Console.Screen.Bytes[2 * (y * ScreenWidth + x) + 1];
  const bool visible = !TooSmall && OffsetY + y < LINES && (attr & 0x0F) != ((attr >> 4) & 0x07) &&
                       Console.CursorFirstLine <= Console.CursorLastLine;
  if (CursorShown != (visible ? 1 : 0)) {
    Out.Put(visible ? Seq.CursorOn : Seq.CursorOff);
    CursorShown = visible ? 1 : 0;
  }
  if (visible) MoveTo(OffsetX + x, OffsetY + y);
  LastCursorX = Console.CursorX;
  LastCursorY = Console.CursorY;
}

void TerminalBackend::Show() {
  if (!IsOpen) return;
  if (TooSmall) {
    ShowTooSmall();
    ShowCursor();
    Out.Send();
    return;
  }
  const bool unchanged = LastValid &&
                         std::memcmp(Last.Bytes, Console.Screen.Bytes, ScreenBytes) == 0 &&
                         LastCursorX == Console.CursorX && LastCursorY == Console.CursorY;
  if (unchanged) return;
  // Only the cells that changed since the last frame are sent.
  for (int row = 0; row < ScreenHeight; ++row) {
    const int first = row * ScreenWidth;
    if (LastValid && std::memcmp(Last.Bytes + 2 * first, Console.Screen.Bytes + 2 * first,
                                 2 * ScreenWidth) == 0) {
      continue;
    }
    for (int i = first; i < first + ScreenWidth; ++i) {
      if (LastValid && Last.Bytes[2 * i] == Console.Screen.Bytes[2 * i] &&
          Last.Bytes[2 * i + 1] == Console.Screen.Bytes[2 * i + 1]) {
        continue;
      }
      DrawCell(i);
    }
  }
  Last = Console.Screen;
  LastValid = true;
  ShowCursor();
  Out.Send();
}

// Keys typed while the notice shows are dropped; a break and the player's
// leaving from the notice are kept, in that order.
void TerminalBackend::DropKeysButBreak() {
  const bool broken = std::find(Pending.begin(), Pending.end(), UserBreak) != Pending.end();
  const bool left = std::find(Pending.begin(), Pending.end(), EndGame) != Pending.end();
  Pending.clear();
  if (broken) Pending.push_back(UserBreak);
  if (left) Pending.push_back(EndGame);
}

void TerminalBackend::CheckSignals() {
  if (TerminationSignal != 0) throw TerminationRequest{TerminationSignal};
  if (BreakSignalled != 0) {
    BreakSignalled = 0;
    Pending.push_front(UserBreak);
  }
  if (SuspendSignalled != 0) {
    SuspendSignalled = 0;
    Suspend();
  }
}

// Blocks until the terminal or a signal has something; no timer, no wake-ups.
void TerminalBackend::WaitForInput() {
  struct pollfd watched[2] = {{STDIN_FILENO, POLLIN, 0}, {WakePipe[0], POLLIN, 0}};
  if (::poll(watched, 2, -1) > 0 && (watched[1].revents & POLLIN)) {
    char drain[16];
    while (::read(WakePipe[0], drain, sizeof drain) > 0) {
    }
  }
  // The terminal is gone when it hangs up, or when it says there is input
  // and there is none: a read would find the end of the input.
  int waiting = 0;
  if ((watched[0].revents & (POLLHUP | POLLERR | POLLNVAL)) ||
      ((watched[0].revents & POLLIN) &&
       (::ioctl(STDIN_FILENO, FIONREAD, &waiting) != 0 || waiting == 0))) {
    TerminationSignal = SIGHUP;
  }
}

bool TerminalBackend::Fetch(bool wait) {
  for (;;) {
    CheckSignals();
    if (!Pending.empty()) return true;
    if (TakeInOneKey()) continue;
    if (!wait) return false;
    WaitForInput();
  }
}

bool TerminalBackend::TakeInOneKey() {
  wint_t ch = 0;
  const int result = get_wch(&ch);
  if (result == ERR) return false;
  const bool wasTooSmall = TooSmall;
  switch (TakeReport(result, ch, OffsetX, OffsetY, Pending)) {
    case Report::Resized:
      refresh();  // ncurses repaints its own idea of the resized screen
      Place();
      break;
    case Report::Suspend:
      SuspendSignalled = 1;
      break;
    case Report::Keys:
      break;
  }
  if (TooSmall) {
    DropKeysButBreak();  // the player cannot see what a key would do
    // Esc is the one way out for a player who cannot make the window larger.
    if (result != KEY_CODE_YES && ch == 27) Pending.push_back(EndGame);
  }
  if (wasTooSmall || TooSmall || !LastValid) Show();
  return true;
}

// A break acts at the next key read, ahead of keys typed before it, so all
// the terminal has already sent is taken in before a key is handed out.
void TerminalBackend::TakeInWaitingInput() {
  while (TakeInOneKey()) {
  }
}

int TerminalBackend::ReadKey() {
  RangSinceKey = false;
  TakeInWaitingInput();
  Fetch(true);
  const int key = Pending.front();
  Pending.pop_front();
  return key;
}

bool TerminalBackend::KeyWaiting() {
  return Fetch(false);
}

void TerminalBackend::StartTone(int hz) {
  // The sound device is opened at the first cue, not before the first frame.
  if (!AudioTried) {
    AudioTried = true;
    AudioOpen = OpenAudio();
  }
  if (AudioOpen) {
    SetAudioTone(hz);
  } else if (!RangSinceKey) {
    beep();  // one ring a cue where no sound device could be opened
  }
  RangSinceKey = true;
}

void TerminalBackend::StopTone() {
  if (AudioOpen) SetAudioTone(0);
}

void TerminalBackend::PauseFor(int ms) {
  struct timespec left = {ms / 1000, (ms % 1000) * 1000000L};
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    if (TerminationSignal != 0) return;
  }
}

void TerminalBackend::Pause(int ms) {
  if (AudioOpen) {
    PlayAudio(ms);
  } else {
    PauseFor(ms);
  }
  if (TerminationSignal != 0) throw TerminationRequest{TerminationSignal};
}

uint64_t TerminalBackend::ClockTicks() {
  struct timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000000ULL + static_cast<uint64_t>(now.tv_nsec);
}

}  // namespace

ConsoleBackend& TheTerminal() {
  static TerminalBackend terminal;
  return terminal;
}

std::vector<int> KeyCodesFromTerminal(const char* term, std::string_view bytes) {
  int input[2];
  if (::pipe(input) != 0) return {};
  const char* locale = std::setlocale(LC_CTYPE, nullptr);
  const std::string previousLocale = locale != nullptr ? locale : "C";
  std::setlocale(LC_CTYPE, "C.UTF-8");
  std::FILE* in = ::fdopen(input[0], "r");
  std::FILE* out = std::fopen("/dev/null", "w");
  SCREEN* screen = in != nullptr && out != nullptr ? newterm(term, out, in) : nullptr;
  std::vector<int> codes;
  if (screen != nullptr) {
    raw();
    noecho();
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    SetUpKeys();
    // All the bytes are there before the first read, and then the end of
    // the input: a lone Esc is still told by the quiet after it.
    for (size_t done = 0; done < bytes.size();) {
      const ssize_t n = ::write(input[1], bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    ::close(input[1]);
    input[1] = -1;
    std::deque<int> pending;
    wint_t ch = 0;
    for (int result; (result = get_wch(&ch)) != ERR;) {
      if (TakeReport(result, ch, 0, 0, pending) == Report::Suspend) pending.push_back(SuspendKey);
    }
    codes.assign(pending.begin(), pending.end());
    endwin();
    delscreen(screen);
  }
  if (input[1] >= 0) ::close(input[1]);
  if (in != nullptr) std::fclose(in);
  if (out != nullptr) std::fclose(out);
  std::setlocale(LC_CTYPE, previousLocale.c_str());
  return codes;
}
