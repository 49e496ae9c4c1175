// touch.js - the keys a phone lacks, and its keyboard for the name field
//
// On a touch screen a row of buttons below the screen gives the keys the
// game asks for that a tap on the board or the key box cannot: Esc, Y, N,
// Enter and Backspace. While the game waits in the name field, a text
// input lies over the field: a tap there (or the field opening, on a touch
// screen) brings up the system's keyboard, and what is typed into it goes
// to the game as the keys it stands for. A character without a code page
// 437 code is dropped, as the terminal drops it.
"use strict";

const TessarinTouch = (() => {
  const Buttons = [
    { name: "Esc", key: "Escape", label: "Esc" },
    { name: "Y", key: "Y", label: "Y, yes" },
    { name: "N", key: "N", label: "N, no" },
    { name: "Enter", key: "Enter", label: "Enter" },
    { name: "Backspace", key: "Backspace", label: "Backspace" },
  ];
  const Columns = 80, Lines = 25;
  const NamePrompt = "Enter your name:";
  let row = null, field = null, canvas = null;
  let typed = "";  // what the game has of the name, as the input shows it
  let inNameField = false, prompt = null;
  const FieldCells = 38;  // the prompt and the longest name after it

  function isTouchScreen() {
    return navigator.maxTouchPoints > 0 ||
           (window.matchMedia && window.matchMedia("(pointer: coarse)").matches);
  }

  function makeRow() {
    row = document.getElementById("touch-keys");
    for (const button of Buttons) {
      const element = document.createElement("button");
      element.type = "button";
      element.textContent = button.name;
      element.setAttribute("aria-label", button.label);
      // Pressing a button leaves the focus where it is, so the system's
      // keyboard stays up while a name is typed.
      element.addEventListener("pointerdown", event => event.preventDefault());
      element.addEventListener("click", () => {
        if (button.key === "Backspace" && inNameField) field.value = typed = typed.slice(0, -1);
        TessarinPage.press(button.key);
      });
      row.appendChild(element);
    }
    showRow();
  }

  function showRow() {
    const wanted = isTouchScreen();
    if (row.hidden === !wanted) return;
    row.hidden = !wanted;
    TessarinFit.fit();
  }

  // Where the name prompt stands, { x, y }, or null while the game shows none.
  function findPrompt() {
    for (let y = 1; y <= Lines; ++y) {
      const x = TessarinPage.line(y).indexOf(NamePrompt) + 1;
      if (x > 0) return { x, y };
    }
    return null;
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
    prompt = window.tessarin.cursor().visible ? findPrompt() : null;
    const now = prompt !== null;
    placeField();
    if (now === inNameField) return;
    inNameField = now;
    typed = "";
    field.value = "";
    field.hidden = !now;
    if (now && isTouchScreen()) field.focus();
    if (!now && document.activeElement === field) canvas.focus();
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

  function start() {
    canvas = document.getElementById("screen");
    field = document.getElementById("name-field");
    makeRow();
    window.addEventListener("resize", () => {
      showRow();
      placeField();
    });
    field.addEventListener("input", onInput);
    // A system keyboard's Enter, where it comes as no key of its own.
    field.form.addEventListener("submit", event => {
      event.preventDefault();
      TessarinPage.press("Enter");
    });
    // A tap on the screen while the name is asked brings the keyboard back.
    canvas.addEventListener("pointerup", () => {
      if (inNameField) field.focus();
    });
    TessarinPage.onShow(onShow);
  }

  window.addEventListener("DOMContentLoaded", start);
  return {};
})();
