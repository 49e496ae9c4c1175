// touch.js - the keys a phone lacks, and its keyboard for the name field
//
// On a touch screen a row of buttons below the screen gives, while a window
// of the game is open, the keys that window takes and a tap on the board
// or the key box cannot give: Up, Down, PgUp, PgDn, Home, End and Esc in the
// help, Y and N for a question, Enter and Backspace in the name field, Enter
// to close a box that any key closes. Over the play itself the row is empty:
// taps do it all. The help scrolls as its keys scroll it, so PgUp and PgDn
// are the ten lines it shows of Up or Down, and Home and End as many as
// the longest help has; a vertical swipe on the screen scrolls it a line for
// every line's height the finger moves. After a button the focus is on the
// screen, so that a keyboard plays at once.
//
// While the game waits in the name field, a text input lies over the field:
// a tap there (or the field opening, on a touch screen) brings up the
// system's keyboard, and what is typed into it goes to the game as the keys
// it stands for. A character without a code page 437 code is dropped, as
// the terminal drops it.
"use strict";

const TessarinTouch = (() => {
  const { Columns, Lines } = TessarinPage;
  const HelpLines = 10;     // the help's rows in view
  const LongestHelp = 150;  // lines, as far as the help's keys ever need to go
  const Buttons = {
    Up: { label: "Up", keys: ["ArrowUp"] },
    Down: { label: "Down", keys: ["ArrowDown"] },
    PgUp: { label: "Page up", keys: Array(HelpLines).fill("ArrowUp") },
    PgDn: { label: "Page down", keys: Array(HelpLines).fill("ArrowDown") },
    Home: { label: "Home, the top", keys: Array(LongestHelp).fill("ArrowUp") },
    End: { label: "End, the last line", keys: Array(LongestHelp).fill("ArrowDown") },
    Esc: { label: "Esc, close", keys: ["Escape"] },
    Y: { label: "Y, yes", keys: ["Y"] },
    N: { label: "N, no", keys: ["N"] },
    Enter: { label: "Enter", keys: ["Enter"] },
    Backspace: { label: "Backspace", keys: ["Backspace"] },
  };
  // Each window by what it shows, and its buttons, in the order looked for.
  const Windows = [
    { name: "help", shows: "Use arrow keys to scroll instructions",
      buttons: ["Up", "Down", "PgUp", "PgDn", "Home", "End", "Esc"] },
    { name: "question", shows: "(Y/N)", buttons: ["Y", "N"] },
    { name: "box", shows: "Game Over!", buttons: ["Enter"] },
    { name: "box", shows: "TESSARIN High Scores", buttons: ["Enter"] },
  ];
  const NameWindow = { name: "name", buttons: ["Enter", "Backspace"] };
  const NamePrompt = "Enter your name:";
  const FieldCells = 38;  // the prompt and the longest name after it
  let row = null, field = null, canvas = null;
  let typed = "";  // what the game has of the name, as the input shows it
  let open = null, prompt = null;
  let swipe = null;  // { id, y, lines } while a finger moves over the help

  // Where text stands on the screen, { x, y }, or null.
  function find(text) {
    for (let y = 1; y <= Lines; ++y) {
      const x = TessarinPage.line(y).indexOf(text) + 1;
      if (x > 0) return { x, y };
    }
    return null;
  }

  function windowOpen() {
    if (prompt) return NameWindow;
    return Windows.find(shown => find(shown.shows) !== null) || null;
  }

  function press(name) {
    const button = Buttons[name];
    if (name === "Backspace" && open === NameWindow) field.value = typed = typed.slice(0, -1);
    for (const key of button.keys) TessarinPage.press(key);
    // The name field keeps the focus while it is open, so the system's
    // keyboard stays up; everywhere else the screen has it.
    if (open !== NameWindow) canvas.focus();
  }

  function showButtons() {
    const names = open && TessarinFit.isTouchScreen() ? open.buttons : [];
    if (row.dataset.buttons === names.join(" ")) return;
    row.dataset.buttons = names.join(" ");
    row.replaceChildren(...names.map(name => {
      const element = document.createElement("button");
      element.type = "button";
      element.textContent = name;
      element.setAttribute("aria-label", Buttons[name].label);
      // Pressing a button leaves the focus where it is, so the system's
      // keyboard stays up while a name is typed.
      element.addEventListener("pointerdown", event => event.preventDefault());
      element.addEventListener("click", () => press(name));
      return element;
    }));
  }

  // The input over the prompt and the name after it.
  function placeField() {
    if (!prompt) return;
    const box = canvas.getBoundingClientRect();
    const cellWidth = box.width / Columns, cellHeight = box.height / Lines;
    Object.assign(field.style, {
      left: box.left + (prompt.x - 1) * cellWidth + "px",
      top: box.top + (prompt.y - 1) * cellHeight + "px",
      width: FieldCells * cellWidth + "px",
      height: cellHeight + "px",
    });
  }

  function onShow() {
    prompt = TessarinPage.cursor().visible ? find(NamePrompt) : null;
    const wasName = open === NameWindow;
    open = windowOpen();
    showButtons();
    placeField();
    const isName = open === NameWindow;
    if (isName === wasName) return;
    typed = "";
    field.value = "";
    // The screen takes the focus back before the field goes, so that it
    // never falls to the page.
    if (!isName && (document.activeElement === field || document.activeElement === document.body))
      canvas.focus();
    field.hidden = !isName;
    if (isName && TessarinFit.isTouchScreen()) field.focus();
  }

  // What the input now holds, against what the game has: a backspace for
  // each character gone, a key for each one added.
  function onInput() {
    const now = field.value;
    let same = 0;
    while (same < typed.length && same < now.length && typed[same] === now[same]) ++same;
    const keys = [];
    for (let i = same; i < typed.length; ++i) keys.push("Backspace");
    let kept = typed.slice(0, same);
    for (const char of Array.from(now.slice(same))) {
      const code = TessarinPage.codeOf(char);
      if (code < 0 || code === 13 || code === 8) continue;
      keys.push(char);
      kept += char;
    }
    typed = kept;
    if (field.value !== kept) field.value = kept;
    for (const key of keys) TessarinPage.press(key);
  }

  // A finger moving up the help shows the lines below, as Down does.
  function onSwipeMove(event) {
    if (!swipe || event.pointerId !== swipe.id || !open || open.name !== "help") return;
    const lineHeight = canvas.getBoundingClientRect().height / Lines;
    const lines = Math.trunc((swipe.y - event.clientY) / lineHeight);
    for (; swipe.lines < lines; ++swipe.lines) TessarinPage.press("ArrowDown");
    for (; swipe.lines > lines; --swipe.lines) TessarinPage.press("ArrowUp");
  }

  function start() {
    canvas = document.getElementById("screen");
    field = document.getElementById("name-field");
    row = document.getElementById("touch-keys");
    window.addEventListener("resize", placeField);
    field.addEventListener("input", onInput);
    // A system keyboard's Enter, where it comes as no key of its own.
    field.form.addEventListener("submit", event => {
      event.preventDefault();
      TessarinPage.press("Enter");
    });
    canvas.addEventListener("pointerdown", event => {
      if (event.pointerType !== "mouse") swipe = { id: event.pointerId, y: event.clientY, lines: 0 };
    });
    canvas.addEventListener("pointermove", onSwipeMove);
    for (const end of ["pointerup", "pointercancel"])
      canvas.addEventListener(end, () => { swipe = null; });
    // A tap on the screen while the name is asked brings the keyboard back.
    canvas.addEventListener("pointerup", () => {
      if (open === NameWindow) field.focus();
    });
    TessarinPage.onShow(onShow);
  }

  window.addEventListener("DOMContentLoaded", start);
  return { windowOpen: () => open && open.name };
})();
