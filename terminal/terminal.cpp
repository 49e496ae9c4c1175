// terminal.cpp - the console on the player's terminal, through ncursesw; the
// only file of the game that includes the terminal library. It holds the
// terminal's strings (what its description says), its keys (the game's
// bindings, and what the library reports) and the backend (set-up, show,
// fetch and tones); the frames, the bindings' table, the key queue, the
// signals and the held error output are pieces of their own that know
// nothing of the library.
#define _XOPEN_SOURCE_EXTENDED 1  // NOLINT(bugprone-reserved-identifier): curses' wide API
#include <curses.h>
#include <langinfo.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>

#include "common/fatal_error.h"
#include "screen/console.h"
#include "screen/key_decoder.h"
#include "screen/printable.h"
#include "terminal/audio.h"
#include "terminal/capability_form.h"
#include "terminal/frame_writer.h"
#include "terminal/held_error.h"
#include "terminal/key_queue.h"
#include "terminal/signals.h"
#include "terminal/terminal.h"
#include "terminal/terminal_keys.h"

// term.h defines macros with everyday names; the code below needs none of them.
#undef lines
#undef columns

const char* Capability(const char* name) {
  const char* value = tigetstr(name);
  return reinterpret_cast<intptr_t>(value) == -1 ? nullptr : value;
}

namespace {

// The terminal's strings: what its description says, expanded as the
// terminal wants it, looked up once.

bool HasCapability(const char* name) {
  return Capability(name) != nullptr;
}

// tputs hands each byte of a capability to a plain function, which adds it
// to the string being expanded.
std::string* ExpansionTarget = nullptr;

int PutExpandedByte(int c) {
  ExpansionTarget->push_back(static_cast<char>(c));
  return c;
}

// A capability string as the terminal description means it: its padding
// becomes the pad bytes this terminal wants, never text. Empty for none.
std::string Expanded(const char* capability) {
  std::string bytes;
  if (capability == nullptr) return bytes;
  // tputs changes nothing but padding ("$<5>", or a delay in leading
  // digits), which few strings have; the frames' motions are expanded by
  // the thousand when a window is placed.
  if (std::strchr(capability, '$') == nullptr && std::isdigit(capability[0]) == 0) {
    return capability;
  }
  ExpansionTarget = &bytes;
  tputs(capability, 1, PutExpandedByte);
  ExpansionTarget = nullptr;
  return bytes;
}

std::string ExpandedCapability(const char* name) {
  return Expanded(Capability(name));
}

// The terminal's name as the player set it, for a line that refuses it.
const char* PrintableTerm(PrintableText& shown) {
  const char* term = std::getenv("TERM");
  return Printable(term != nullptr ? term : "", shown);
}

[[noreturn]] void Refuse(const char* why) {
  std::fprintf(stderr, "tessarin: %s\n", why);
  std::exit(1);
}

[[noreturn]] void RefuseTerminal() {
  PrintableText term;
  char why[PrintableSize + 64];
  std::snprintf(why, sizeof why, "this terminal (TERM=%s) cannot show the game",
                PrintableTerm(term));
  Refuse(why);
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
  if (!drivable) RefuseTerminal();
}

// The keys: the game's bindings of the sequences terminals send, and the
// codes it queues for what the terminal library reports.

// The terminal library's code for each key the game binds sequences to.
int CodeOf(BoundKey key) {
  constexpr int Codes[] = {KEY_HOME,  KEY_END,   KEY_PPAGE, KEY_NPAGE, KEY_UP, KEY_DOWN, KEY_LEFT,
                           KEY_RIGHT, KEY_ENTER, KEY_B2,    KEY_IC,    KEY_DC, KEY_BTAB};
  const int at = static_cast<int>(key);
  const int firstFunction = static_cast<int>(BoundKey::F1);
  return at < firstFunction ? Codes[at] : KEY_F(at - firstFunction + 1);
}

}  // namespace

// Binds the key sequences the game knows and asks for mouse clicks; true
// when the terminal reports them.
bool SetUpKeys() {
  // A sequence the terminal description binds to a key of its own (the
  // keypad's middle row, say) is bound again to the key the game knows.
  for (const KeyBinding& key : TerminalKeyBindings()) {
    const int code = CodeOf(key.Key);
    if (key_defined(key.Sequence.c_str()) == code) continue;
    define_key(key.Sequence.c_str(), 0);
    define_key(key.Sequence.c_str(), code);
  }
  const bool mouse = mousemask(BUTTON1_CLICKED | BUTTON1_PRESSED, nullptr) != 0;
  mouseinterval(0);
  return mouse;
}

// Queues the codes of one report of get_wch. A click's cell is counted from
// (offsetX, offsetY), where the screen's first cell sits in the window.
Report TakeReport(int result, wint_t ch, int offsetX, int offsetY, KeyQueue& pending) {
  if (result != KEY_CODE_YES) {
    return QueueKey(pending, DecodeCharacter(static_cast<char32_t>(ch))) ? Report::Suspend
                                                                         : Report::Keys;
  }
  if (ch == KEY_RESIZE) return Report::Resized;
  if (ch == KEY_MOUSE) {
    MEVENT event;
    if (getmouse(&event) == OK && (event.bstate & (BUTTON1_CLICKED | BUTTON1_PRESSED))) {
      QueueClick(pending, event.x - offsetX + 1, event.y - offsetY + 1);
    }
    return Report::Keys;
  }
  const char* name = keyname(static_cast<int>(ch));
  return QueueKey(pending, DecodeNamedKey(name != nullptr ? name : "")) ? Report::Suspend
                                                                        : Report::Keys;
}

namespace {

// The strings the frames are written with, and the bytes a crash sends.

// A capability that takes one number, or an empty function for none. The
// window's every count and column is asked for when it is placed: one of
// the plain form is worked out here, any other by the library.
std::function<std::string(int)> WithNumber(const char* name) {
  const char* capability = Capability(name);
  if (capability == nullptr) return {};
  CapabilityForm form;
  if (form.Read(capability)) return [form](int n) { return form.With(n); };
  return [capability](int n) { return Expanded(tiparm(capability, n)); };
}

// The cursor address, asked for every cell of the screen when the window
// is placed; of the plain form, worked out here.
std::function<std::string(int, int)> MoveToCell(const char* moveCursor) {
  CapabilityForm form;
  if (form.Read(moveCursor)) {
    return [form](int line, int column) { return form.With(line, column); };
  }
  return [moveCursor](int line, int column) { return Expanded(tiparm(moveCursor, line, column)); };
}

// Whether the terminal's line-drawing set still shows in a UTF-8 locale.
// A terminal that ignores it there (the Linux console does) says so in its
// description with U8; a player whose terminal ignores it without saying so
// sets NCURSES_NO_UTF8_ACS, as for every program of this terminal library.
bool LineDrawingWorksInUtf8() {
  const char* refused = std::getenv("NCURSES_NO_UTF8_ACS");
  if (refused != nullptr) return std::strcmp(refused, "0") == 0;
  return tigetnum("U8") <= 0;
}

// The 256-colour palette entries nearest the sixteen classic text colours.
constexpr short PaletteColours[16] = {16,  19, 34, 37, 124, 127, 130, 248,
                                      240, 63, 83, 87, 203, 207, 227, 231};
// The text colours in the order of the terminal's eight basic colours,
// which put red where the text colours put blue.
constexpr short BasicColours[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                   COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// What the frame writer needs of this terminal's description.
TerminalStrings LookUpStrings(bool unicode) {
  TerminalStrings s;
  s.Unicode = unicode;
  s.Reset = ExpandedCapability("sgr0");
  s.Bold = ExpandedCapability("bold");
  s.Blink = ExpandedCapability("blink");
  s.Reverse = ExpandedCapability("rev");
  s.LineDrawingOn = ExpandedCapability("smacs");
  s.LineDrawingOff = ExpandedCapability("rmacs");
  s.CursorOff = ExpandedCapability("civis");
  s.CursorOn = ExpandedCapability("cnorm");
  s.Clear = ExpandedCapability("clear");
  s.OriginalColours = ExpandedCapability("op");
  s.MoveTo = MoveToCell(Capability("cup"));
  s.Return = ExpandedCapability("cr");
  s.RightOne = ExpandedCapability("cuf1");
  s.LeftOne = ExpandedCapability("cub1");
  s.DownOne = ExpandedCapability("cud1");
  // A line feed goes down in its column unless the terminal's output
  // processing makes it a return as well.
  struct termios modes = {};
  const bool lineFeedReturns = ::tcgetattr(STDOUT_FILENO, &modes) != 0 ||
                               ((modes.c_oflag & OPOST) != 0 && (modes.c_oflag & ONLCR) != 0);
  s.DownKeepsColumn = s.DownOne != "\n" || !lineFeedReturns;
  s.Right = WithNumber("cuf");
  s.Left = WithNumber("cub");
  s.Column = WithNumber("hpa");
  s.Up = WithNumber("cuu");
  s.Down = WithNumber("cud");
  s.Line = WithNumber("vpa");
  s.EraseChars = WithNumber("ech");
  s.EraseToEnd = ExpandedCapability("el");
  s.BackgroundErase = tigetflag("bce") > 0;
  s.AvoidLastCell = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
  // From the description's acsc itself: the library's own map claims
  // letters the terminal does not draw (the block, on xterm).
  s.LineDrawing =
      LineDrawingOf(Capability("acsc"), !s.LineDrawingOn.empty() && !s.LineDrawingOff.empty(),
                    !s.Reverse.empty());
  s.LineDrawingBesideUnicode =
      unicode && !s.LineDrawingOn.empty() && !s.LineDrawingOff.empty() && LineDrawingWorksInUtf8();
  const char* setForeground = Capability("setaf");
  const char* setBackground = Capability("setab");
  const int colours = tigetnum("colors");
  if (setForeground == nullptr || setBackground == nullptr) return s;
  s.Tier = colours >= 256  ? ColourTier::Palette
           : colours >= 16 ? ColourTier::Sixteen
           : colours >= 8  ? ColourTier::Eight
                           : ColourTier::None;
  if (s.Tier == ColourTier::None) return s;
  for (int c = 0; c < 16; ++c) {
    const int basic = BasicColours[c & 7] + (s.Tier == ColourTier::Sixteen ? (c & 8) : 0);
    const int index = s.Tier == ColourTier::Palette ? PaletteColours[c] : basic;
    s.Fg[c] = Expanded(tiparm(setForeground, index));
    s.Bg[c] = Expanded(tiparm(setBackground, index));
  }
  return s;
}

// What a crash writes: the normal screen, the cursor, plain text, the
// keypad's and the mouse's reports off.
std::string CrashRestoreBytes(bool mouseOn) {
  std::string bytes = ExpandedCapability("rmcup") + ExpandedCapability("cnorm") +
                      ExpandedCapability("sgr0") + ExpandedCapability("rmkx");
  if (mouseOn) {
    const char* mouseMode = Capability("XM");
    bytes += mouseMode != nullptr ? Expanded(tiparm(mouseMode, 0)) : "\033[?1000l";
  }
  return bytes;
}

// Sends the frame's bytes with as few writes as it takes.
void Send(std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the terminal is gone; nothing more can be shown
    done += static_cast<size_t>(n);
  }
  bytes.clear();
}

// The backend: the terminal set up and given back, the frames shown, the
// keys fetched, the tones sounded.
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
  int EndRequested() override { return TerminationRequested(); }

 private:
  void Place();
  // Takes one key from the terminal into Pending, waiting for it when `wait`.
  // Returns false when nothing came.
  bool Fetch(bool wait);
  // Ctrl-Z: the terminal as the shell had it, the game stopped, and on its
  // return the game's screen drawn whole again.
  void Suspend();
  void LeaveScreen();
  void EnterScreen();
  void CheckSignals();
  void TakeInWaitingInput();
  // Takes in one key the terminal has already sent, if there is one.
  bool TakeInOneKey();
  void PauseFor(int ms);
  void OpenSoundWhileIdle();

  bool IsOpen = false;
  SCREEN* Terminal = nullptr;
  bool MouseOn = false;
  bool SuspendAllowed = false;  // false where the game was started with Ctrl-Z ignored
  KeyQueue Pending;             // KeyCodes decoded but not yet handed out
  TerminalStrings Strings;
  FrameTerminal Description;  // the terminal in its window, as the frames see it
  FrameWriter Writer;
  TextScreen Last{};  // what the terminal shows now
  bool LastValid = false;
  int16_t LastCursorX = 0, LastCursorY = 0;
  bool AudioTried = false, AudioOpen = false;
  bool RangSinceKey = false;
};

void TerminalBackend::Open() {
  std::setlocale(LC_ALL, "");
  RefuseUndrivableTerminal();
  const bool unicode = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  SaveTerminalModes();
  if (std::getenv("ESCDELAY") == nullptr) set_escdelay(25);
  SuspendAllowed = SuspendAllowedAtStart();
  Terminal = newterm(nullptr, stdout, stdin);
  if (Terminal == nullptr) RefuseTerminal();
  IsOpen = true;
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  leaveok(stdscr, TRUE);
  MouseOn = SetUpKeys();
  Strings = LookUpStrings(unicode);
  Writer = FrameWriter{};
  // ncurses sends its own start-up (the game's screen, keypad and mouse
  // modes) with its first refresh; from then on the game draws its frames
  // itself, and ncurses only reads the keys.
  refresh();
  SetCrashRestore(CrashRestoreBytes(MouseOn));
  InstallGameSignals(SuspendAllowed);
  HoldStandardError();
  Writer.CursorShown = -1;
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
  ForgetCrashRestore();
  ReleaseStandardError();
  for (int i = 0; i < Console.Closing.Count; ++i)
    std::printf("%s\n", Console.Closing.Text[i]);
  std::fflush(stdout);
}

// Gives the terminal back as the game found it: the shell's colours, its
// cursor, its modes and its own screen, the mouse off.
void TerminalBackend::LeaveScreen() {
  WriteLeave(Writer);
  Send(Writer.Out);
  if (MouseOn) mousemask(0, nullptr);
  curs_set(1);
  endwin();
}

void TerminalBackend::EnterScreen() {
  refresh();  // ncurses sends the game's screen and modes again
  if (MouseOn) mousemask(BUTTON1_CLICKED | BUTTON1_PRESSED, nullptr);
  Writer.CursorShown = -1;
  Place();
  Show();
}

void TerminalBackend::Suspend() {
  if (!SuspendAllowed || !ShellCanResume()) return;  // nobody could bring the game back
  LeaveScreen();
  StopUntilContinued();
  EnterScreen();
}

// Works out where the screen sits after a start or a resize, and clears the
// terminal; the next frame draws every cell.
void TerminalBackend::Place() {
  Description = DescribeTerminal(Strings, PlaceInWindow(COLS, LINES));
  Writer.Terminal = &Description;
  WriteClear(Writer);
  LastValid = false;
}

void TerminalBackend::Show() {
  if (!IsOpen) return;
  const FrameCursor cursor{Console.CursorX, Console.CursorY,
                           Console.CursorFirstLine <= Console.CursorLastLine};
  if (!Description.Place.TooSmall) {
    const bool unchanged = LastValid &&
                           std::memcmp(Last.Bytes, Console.Screen.Bytes, ScreenBytes) == 0 &&
                           LastCursorX == Console.CursorX && LastCursorY == Console.CursorY;
    if (unchanged) return;
  }
  WriteFrame(Writer, LastValid ? &Last : nullptr, Console.Screen, cursor);
  if (!Description.Place.TooSmall) {
    Last = Console.Screen;
    LastValid = true;
  }
  LastCursorX = Console.CursorX;
  LastCursorY = Console.CursorY;
  Send(Writer.Out);
}

void TerminalBackend::CheckSignals() {
  if (TerminationRequested() != 0) throw TerminationRequest{TerminationRequested()};
  if (TakeBreakSignal()) QueueBreak(Pending);
  if (TakeSuspendSignal()) Suspend();
}

bool TerminalBackend::Fetch(bool wait) {
  for (;;) {
    CheckSignals();
    if (!Pending.Codes.empty()) return true;
    if (TakeInOneKey()) continue;
    if (!wait) return false;
    OpenSoundWhileIdle();
    WaitForInputOrSignal(STDIN_FILENO);
  }
}

bool TerminalBackend::TakeInOneKey() {
  wint_t ch = 0;
  const int result = get_wch(&ch);
  if (result == ERR) return false;
  const bool wasTooSmall = Description.Place.TooSmall;
  switch (TakeReport(result, ch, Description.Place.OffsetX, Description.Place.OffsetY, Pending)) {
    case Report::Resized:
      refresh();  // ncurses repaints its own idea of the resized screen
      Place();
      break;
    case Report::Suspend:
      NoteSuspendRequest();
      break;
    case Report::Keys:
      break;
  }
  if (Description.Place.TooSmall) KeepOnlyWaysOut(Pending, result != KEY_CODE_YES && ch == 27);
  if (wasTooSmall || Description.Place.TooSmall || !LastValid) Show();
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
  return TakeKey(Pending);
}

bool TerminalBackend::KeyWaiting() {
  return Fetch(false);
}

// Loading the sound library and opening its device costs more than all the
// rest of the start-up: it is done where the player waits for nothing, the
// first time the game waits for a key with none typed, its frame shown.
void TerminalBackend::OpenSoundWhileIdle() {
  if (AudioTried) return;
  AudioTried = true;
  AudioOpen = OpenAudio();
}

void TerminalBackend::StartTone(int hz) {
  // A cue before that moment (keys typed ahead of the first frame) opens
  // the device itself, so that it is heard, or rings where none opens.
  OpenSoundWhileIdle();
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
    if (TerminationRequested() != 0) return;
  }
}

void TerminalBackend::Pause(int ms) {
  if (AudioOpen) {
    PlayAudio(ms);
  } else {
    PauseFor(ms);
  }
  if (TerminationRequested() != 0) throw TerminationRequest{TerminationRequested()};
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
