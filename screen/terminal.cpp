// terminal.cpp - the console on the player's terminal, through ncursesw; the
// only file that talks to the terminal library
#define _XOPEN_SOURCE_EXTENDED 1  // NOLINT(bugprone-reserved-identifier): curses' wide API
#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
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

#include "app/fatal_error.h"
#include "play/cursor.h"
#include "screen/audio.h"
#include "screen/console.h"
#include "screen/cp437.h"
#include "screen/terminal.h"

// term.h defines macros with everyday names; the code below needs none of them.
#undef lines
#undef columns

namespace {

// What the signal handlers leave for the key wait, which alone acts on them.
volatile sig_atomic_t TerminationSignal = 0;
volatile sig_atomic_t BreakSignalled = 0;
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

void AppendRestore(const char* capability) {
  const char* bytes = Capability(capability);
  if (bytes == nullptr) return;
  const size_t n = std::strlen(bytes);
  if (RestoreLength + n >= sizeof RestoreBytes) return;
  std::copy_n(bytes, n, RestoreBytes + RestoreLength);
  RestoreLength += n;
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
    {"\033[1~", KEY_HOME},  {"\033[4~", KEY_END},   {"\033[7~", KEY_HOME},  {"\033[8~", KEY_END},
    {"\033[H", KEY_HOME},   {"\033[F", KEY_END},    {"\033OH", KEY_HOME},   {"\033OF", KEY_END},
    {"\033[5~", KEY_PPAGE}, {"\033[6~", KEY_NPAGE}, {"\033[A", KEY_UP},     {"\033[B", KEY_DOWN},
    {"\033[C", KEY_RIGHT},  {"\033[D", KEY_LEFT},   {"\033OA", KEY_UP},     {"\033OB", KEY_DOWN},
    {"\033OC", KEY_RIGHT},  {"\033OD", KEY_LEFT},   {"\033[11~", KEY_F(1)}, {"\033[12~", KEY_F(2)},
    {"\033[13~", KEY_F(3)}, {"\033[14~", KEY_F(4)}, {"\033[15~", KEY_F(5)}, {"\033[17~", KEY_F(6)},
    {"\033[18~", KEY_F(7)}, {"\033OP", KEY_F(1)},   {"\033OQ", KEY_F(2)},   {"\033OR", KEY_F(3)},
    {"\033OS", KEY_F(4)},   {"\033[[A", KEY_F(1)},  {"\033[[B", KEY_F(2)},  {"\033[[C", KEY_F(3)},
    {"\033[[D", KEY_F(4)},  {"\033[[E", KEY_F(5)},  {"\033Ow", KEY_HOME},   {"\033Ox", KEY_UP},
    {"\033Oy", KEY_PPAGE},  {"\033Ot", KEY_LEFT},   {"\033Ov", KEY_RIGHT},  {"\033Oq", KEY_END},
    {"\033Or", KEY_DOWN},   {"\033Os", KEY_NPAGE},  {"\033OM", KEY_ENTER},
};

// Scan codes of the terminal's keys; 0 for a key the game has no use for.
int ScanCodeOf(int key) {
  switch (key) {
    case KEY_HOME:
    case KEY_A1:
    case KEY_FIND:
      return Key::Home;
    case KEY_UP:
      return Key::Up;
    case KEY_PPAGE:
    case KEY_A3:
      return Key::PgUp;
    case KEY_LEFT:
      return Key::Left;
    case KEY_RIGHT:
      return Key::Right;
    case KEY_END:
    case KEY_C1:
    case KEY_SELECT:
      return Key::End;
    case KEY_DOWN:
      return Key::Down;
    case KEY_NPAGE:
    case KEY_C3:
      return Key::PgDn;
    default:
      if (key >= KEY_F(1) && key <= KEY_F(7)) return Key::F1 + (key - KEY_F(1));
      return 0;
  }
}

// The bytes of one frame, sent to the terminal with as few writes as it takes.
struct FrameBytes {
  char Data[32768];
  size_t Length = 0;

  void Add(const char* bytes, size_t n) {
    if (Length + n > sizeof Data) Send();
    std::memcpy(Data + Length, bytes, n);
    Length += n;
  }
  void Add(const char* text) {
    if (text != nullptr) Add(text, std::strlen(text));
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
  void SetUpKeys();
  void SetUpSignals();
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
  void Decode(int result, wint_t ch);
  void WaitForInput();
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
  int HeldErrorFd = -1, SavedErrorFd = -1;
  std::deque<int> Pending;  // KeyCodes decoded but not yet handed out
  Sequences Seq{};
  FrameBytes Out;
  Pen Drawing;             // the pen as the terminal holds it
  int AtX = -1, AtY = -1;  // where the terminal's cursor is, when known
  TextScreen Last{};       // what the terminal shows now
  bool LastValid = false;
  int16_t LastCursorX = 0, LastCursorY = 0;
  int OffsetX = 0, OffsetY = 0;  // where the 80 x 25 screen sits in a larger window
  bool TooSmall = false;
  bool NoticeShown = false;
  bool AvoidLastCell = false;  // writing it would scroll the terminal
  int CursorShown = -1;        // 1 shown, 0 hidden, -1 not yet sent
  bool AudioTried = false, AudioOpen = false;
  bool RangSinceKey = false;
};

void TerminalBackend::Open() {
  std::setlocale(LC_ALL, "");
  Unicode = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  if (::tcgetattr(STDIN_FILENO, &SavedModes) == 0) HaveSavedModes = true;
  if (::pipe(WakePipe) == 0) {
    for (int fd : WakePipe)
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
  if (std::getenv("ESCDELAY") == nullptr) set_escdelay(25);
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
  SetUpKeys();
  SetUpOutput();
  // ncurses sends its own start-up (the game's screen, keypad and mouse
  // modes) with its first refresh; from then on the game draws its frames
  // itself, and ncurses only reads the keys.
  refresh();
  AppendRestore("rmcup");
  AppendRestore("cnorm");
  AppendRestore("sgr0");
  AppendRestore("rmkx");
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
  Out.Add(Seq.Reset);
  Out.Add(Seq.OriginalColours);
  Out.Add(Seq.CursorOn);
  Out.Send();
  if (MouseOn) mousemask(0, nullptr);
  curs_set(1);
  endwin();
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

void TerminalBackend::SetUpKeys() {
  // A sequence the terminal description binds to a key of its own (the
  // keypad's middle row, say) is bound again to the key the game knows.
  for (const ExtraKey& key : ExtraKeys) {
    if (key_defined(key.Sequence) == key.Code) continue;
    define_key(key.Sequence, 0);
    define_key(key.Sequence, key.Code);
  }
  MouseOn = mousemask(BUTTON1_CLICKED | BUTTON1_PRESSED, nullptr) != 0;
  mouseinterval(0);
}

void TerminalBackend::SetUpSignals() {
  Install(SIGTERM, OnTerminationSignal, 0);
  Install(SIGHUP, OnTerminationSignal, 0);
  Install(SIGQUIT, OnTerminationSignal, 0);
  Install(SIGINT, OnBreakSignal, 0);
  Install(SIGPIPE, SIG_IGN, 0);
  for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
    Install(signal, OnCrashSignal, SA_RESETHAND);
  }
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
  TooSmall = COLS < ScreenWidth || LINES < ScreenHeight;
  OffsetX = TooSmall ? 0 : (COLS - ScreenWidth) / 2;
  OffsetY = TooSmall ? 0 : (LINES - ScreenHeight) / 2;
  Out.Add(Seq.Reset);
  Out.Add(Seq.Clear);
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
    Out.Add(Seq.Reset);
    Drawing = Pen{};
    Drawing.Known = true;
  }
  if (look.Bold && !Drawing.Bold) Out.Add(Seq.Bold);
  if (look.Blink && !Drawing.Blink) Out.Add(Seq.Blink);
  if (look.Reverse && !Drawing.Reverse) Out.Add(Seq.Reverse);
  Drawing.Bold = look.Bold;
  Drawing.Blink = look.Blink;
  Drawing.Reverse = look.Reverse;
  if (look.Fg >= 0 && look.Fg != Drawing.Fg) Out.Add(Seq.Fg[look.Fg]);
  if (look.Bg >= 0 && look.Bg != Drawing.Bg) Out.Add(Seq.Bg[look.Bg]);
  Drawing.Fg = look.Fg;
  Drawing.Bg = look.Bg;
  if (lineDrawing != Drawing.LineDrawing)
    Out.Add(lineDrawing ? Seq.LineDrawingOn : Seq.LineDrawingOff);
  Drawing.LineDrawing = lineDrawing;
}

void TerminalBackend::MoveTo(int x, int y) {
  if (x == AtX && y == AtY) return;
  Out.Add(tiparm(Seq.MoveCursor, y, x));
  AtX = x;
  AtY = y;
}

void TerminalBackend::DrawCell(int index) {
  const uint8_t code = Console.Screen.Bytes[2 * index];
  const int x = OffsetX + index % ScreenWidth, y = OffsetY + index / ScreenWidth;
  if (AvoidLastCell && x == COLS - 1 && y == LINES - 1) return;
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
  static const char* const Notice[2] = {"Tessarin needs a window of 80 x 25.",
                                        "Please make this one larger."};
  if (NoticeShown) return;
  Out.Add(Seq.Reset);
  Out.Add(Seq.Clear);
  Drawing = Pen{};
  Drawing.Known = true;
  for (int i = 0; i < 2; ++i) {
    const int width = static_cast<int>(std::strlen(Notice[i]));
    Out.Add(
        tiparm(Seq.MoveCursor, std::max(LINES / 2 - 1 + i, 0), std::max((COLS - width) / 2, 0)));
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
  const bool visible = !TooSmall && (attr & 0x0F) != ((attr >> 4) & 0x07) &&
                       Console.CursorFirstLine <= Console.CursorLastLine;
  if (CursorShown != (visible ? 1 : 0)) {
    Out.Add(visible ? Seq.CursorOn : Seq.CursorOff);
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

void TerminalBackend::Decode(int result, wint_t ch) {
  if (result == KEY_CODE_YES) {
    if (ch == KEY_RESIZE) {
      refresh();  // ncurses repaints its own idea of the resized screen
      Place();
      return;
    }
    if (ch == KEY_MOUSE) {
      MEVENT event;
      if (getmouse(&event) != OK || !(event.bstate & (BUTTON1_CLICKED | BUTTON1_PRESSED))) return;
      Console.ClickX = static_cast<int16_t>(event.x - OffsetX + 1);
      Console.ClickY = static_cast<int16_t>(event.y - OffsetY + 1);
      Pending.push_back(0);
      Pending.push_back(Key::Click);
      return;
    }
    if (ch == KEY_BACKSPACE) {
      Pending.push_back(Key::Backspace);
    } else if (ch == KEY_ENTER) {
      Pending.push_back(Key::Enter);
    } else if (const int scan = ScanCodeOf(static_cast<int>(ch)); scan != 0) {
      Pending.push_back(0);
      Pending.push_back(scan);
    }
    return;
  }
  switch (ch) {
    case 3:  // Ctrl-C, a byte of its own in raw mode: it goes ahead of any key
      Pending.push_front(UserBreak);
      return;
    case 10:
      Pending.push_back(Key::Enter);
      return;
    case 127:
      Pending.push_back(Key::Backspace);
      return;
    default:
      break;
  }
  if (ch < 0x80) {
    Pending.push_back(static_cast<int>(ch));
  } else if (const int code = Cp437Of(static_cast<char32_t>(ch)); code >= 0) {
    Pending.push_back(code);
  }
}

void TerminalBackend::DropKeysButBreak() {
  const bool broken = std::find(Pending.begin(), Pending.end(), UserBreak) != Pending.end();
  Pending.clear();
  if (broken) Pending.push_back(UserBreak);
}

void TerminalBackend::CheckSignals() {
  if (TerminationSignal != 0) throw TerminationRequest{TerminationSignal};
  if (BreakSignalled != 0) {
    BreakSignalled = 0;
    Pending.push_front(UserBreak);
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
  if (watched[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
    TerminationSignal = SIGHUP;  // the terminal is gone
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
  Decode(result, ch);
  if (TooSmall) DropKeysButBreak();  // the player cannot see what a key would do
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
