// page.js - the PC's text screen and keyboard on a browser page
//
// The game (tessarin.js and tessarin.wasm) calls TessarinPage to show its
// 4000-byte screen image and to take keys (and TessarinSound, sound.js, to
// sound tones). The image is drawn in a 9 x 16 text-mode font (font.js) on
// a 720 x 400 canvas, which fit.js sizes to the window. The size of the
// screen and its readers (a cell's code and attribute, a line as text, the
// cursor) are the page's other scripts' view of the screen, given here
// once; window.tessarin lets the tests read what the game shows and plays,
// as the terminal tests read the terminal.
"use strict";

const TessarinPage = (() => {
  const Columns = 80, Lines = 25, CellWidth = 9, CellHeight = 16;
  const Width = Columns * CellWidth, Height = Lines * CellHeight;
  // The sixteen colours of the PC's text mode.
  const Palette = [
    0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
    0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff,
  ];
  // The PC's rates at 70 frames a second: blinking text turns every 16
  // frames, the cursor every 8.
  const BlinkMs = 16000 / 70, CursorBlinkMs = 8000 / 70;

  const screen = new Uint8Array(2 * Columns * Lines);
  const cursor = { x: 1, y: 1, first: 6, last: 7, visible: false };
  // The game's entries, as the game itself made them (web_backend.cpp): the
  // page knows no key's code, nor how a click or a break is told.
  const keys = [];
  const takenLog = [];
  let keyWaiter = null, gameReady = false;
  let canvas = null, context = null, image = null, pixels = null;
  const glyphs = new Uint8Array(256 * CellHeight);
  let shown = false, drawPending = false, blinkTimer = 0, leaving = false;
  const showListeners = [];
  const status = { frames: 0, firstFrameMs: -1, ended: 0, exitStatus: null, keysQueued: 0,
                   keysTaken: 0, keepAsked: false, kept: null };

  function readFont() {
    for (let i = 0; i < glyphs.length; ++i)
      glyphs[i] = parseInt(TessarinFont.substr(2 * i, 2), 16);
  }

  function blinkOn(now) { return Math.floor(now / BlinkMs) % 2 === 0; }
  function cursorOn(now) { return Math.floor(now / CursorBlinkMs) % 2 === 0; }

  function hasBlinkingText() {
    for (let i = 1; i < screen.length; i += 2) if (screen[i] & 0x80) return true;
    return false;
  }

  // The cursor's scan lines of the 8-line shape, on the 16-line cell as the
  // PC's cursor emulation puts them: 6..7 is the underline on lines 13..14.
  function cursorRows() {
    const top = 2 * cursor.first + 1;
    const bottom = cursor.last >= 7 ? 14 : 2 * cursor.last + 1;
    return [Math.max(0, top), Math.min(CellHeight - 1, bottom)];
  }

  function pixelOf(colour) {
    return 0xff000000 | (colour & 0xff) << 16 | (colour & 0xff00) | (colour >> 16);
  }

  // The canvas holds the screen in device pixels, each cell the same whole
  // number of them (fit.js picks the size): every device pixel of a cell
  // shows the font pixel nearest to it, counted from the cell's own corner,
  // so no cell differs from another of the same glyph. Only a window too
  // small for that holds the 720 x 400 pixels themselves, which the browser
  // shrinks.
  const cell = { width: CellWidth, height: CellHeight };
  let columnBits = null, sourceRows = null;
  // What each cell last showed, so a frame draws only the cells that changed.
  const drawn = new Int32Array(Columns * Lines).fill(-1);

  function takeCanvas() {
    if (canvas) return;
    canvas = document.getElementById("screen");
    context = canvas.getContext("2d", { alpha: false });
  }

  // Cells of width x height device pixels, or the screen's own 9 x 16.
  function resize(width, height) {
    takeCanvas();
    if (image && width === cell.width && height === cell.height) return;
    Object.assign(cell, { width, height });
    // A device column's font bit: 0x80 >> column for the eight, 0x100 the ninth.
    columnBits = Uint16Array.from({ length: width },
                                  (_, c) => { const x = Math.floor(c * CellWidth / width);
                                              return x < 8 ? 0x80 >> x : 0x100; });
    sourceRows = Uint8Array.from({ length: height }, (_, r) => Math.floor(r * CellHeight / height));
    canvas.width = Columns * width;
    canvas.height = Lines * height;
    image = context.createImageData(canvas.width, canvas.height);
    pixels = new Uint32Array(image.data.buffer);
    pixels.fill(0xff000000);
    drawn.fill(-1);
    if (shown) draw(); else context.putImageData(image, 0, 0);
  }

  function drawCell(index, textOn, cursorRowsShown) {
    const code = screen[2 * index], attr = screen[2 * index + 1];
    const blinks = (attr & 0x80) !== 0;
    const hidden = blinks && !textOn;
    const look = code | attr << 8 | (hidden ? 1 << 16 : 0) |
                 (cursorRowsShown ? (1 + cursorRowsShown[0] * 16 + cursorRowsShown[1]) << 17 : 0);
    if (drawn[index] === look) return false;
    drawn[index] = look;
    const fg = pixelOf(Palette[attr & 0x0f]), bg = pixelOf(Palette[(attr >> 4) & 0x07]);
    // Line-drawing characters run on into the ninth column, so frames join.
    const joins = code >= 0xc0 && code <= 0xdf;
    const { width, height } = cell, lineWidth = Columns * width;
    const x0 = (index % Columns) * width, y0 = Math.floor(index / Columns) * height;
    for (let r = 0; r < height; ++r) {
      const row = sourceRows[r];
      const under = cursorRowsShown && row >= cursorRowsShown[0] && row <= cursorRowsShown[1];
      let bits = hidden ? 0 : glyphs[code * CellHeight + row];
      if (joins && bits & 1) bits |= 0x100;
      let at = (y0 + r) * lineWidth + x0;
      for (let c = 0; c < width; ++c) pixels[at++] = under || bits & columnBits[c] ? fg : bg;
    }
    return true;
  }

  function draw() {
    drawPending = false;
    takeCanvas();
    if (!image) resize(CellWidth, CellHeight);
    const now = performance.now();
    const textOn = blinkOn(now);
    const cursorShows = cursor.visible && cursor.x >= 1 && cursor.x <= Columns &&
                        cursor.y >= 1 && cursor.y <= Lines;
    const cursorAt = cursorShows && cursorOn(now) ? (cursor.y - 1) * Columns + cursor.x - 1 : -1;
    const rows = cursorRows();
    // The rectangle of cells drawn anew, which alone goes to the canvas.
    let left = Columns, right = -1, top = Lines, bottom = -1;
    for (let i = 0; i < Columns * Lines; ++i) {
      if (!drawCell(i, textOn, i === cursorAt ? rows : null)) continue;
      const x = i % Columns, y = Math.floor(i / Columns);
      left = Math.min(left, x); right = Math.max(right, x);
      top = Math.min(top, y); bottom = Math.max(bottom, y);
    }
    if (right >= 0)
      context.putImageData(image, 0, 0, left * cell.width, top * cell.height,
                           (right - left + 1) * cell.width, (bottom - top + 1) * cell.height);
    ++status.frames;
    if (status.firstFrameMs < 0) status.firstFrameMs = now;
    // Draw again only when something blinks, at its next turn.
    clearTimeout(blinkTimer);
    if (cursorShows || hasBlinkingText()) {
      const step = cursorShows ? CursorBlinkMs : BlinkMs;
      blinkTimer = setTimeout(requestDraw, step - (now % step) + 1);
    }
  }

  function requestDraw() {
    if (drawPending) return;
    drawPending = true;
    requestAnimationFrame(draw);
  }

  // The cell readers, 1-based as the game counts.
  function codeAt(x, y) { return screen[2 * ((y - 1) * Columns + (x - 1))]; }
  function attrAt(x, y) { return screen[2 * ((y - 1) * Columns + (x - 1)) + 1]; }
  // Line y as it stands, a character for each cell's code.
  function line(y) {
    let text = "";
    for (let x = 1; x <= Columns; ++x) text += String.fromCharCode(codeAt(x, y));
    return text;
  }

  // The game's entries for the keys and clicks go at the end; a break, and
  // the page's being left, ahead of keys typed before them.
  function queue(entry, first = false) {
    if (first) keys.unshift(entry); else keys.push(entry);
    ++status.keysQueued;
    wakeGame();
  }

  function wakeGame() {
    if (keyWaiter && keys.length > 0) {
      const waiter = keyWaiter;
      keyWaiter = null;
      waiter();
    }
  }

  // The game decodes every key as the terminal's decoder does the same key
  // (screen/browser_keys.cpp) and queues what it comes to; a key it takes is
  // kept from the browser. The Meta key's combinations and every key the
  // terminal would send nothing for stay the browser's.
  function onKey(event) {
    TessarinSound.start();
    if (event.metaKey || event.isComposing) return;
    const keypad = event.location === KeyboardEvent.DOM_KEY_LOCATION_NUMPAD;
    if (pressKey(event.key, keypad, event.shiftKey, event.ctrlKey, event.altKey))
      event.preventDefault();
  }

  // A key by its KeyboardEvent name, from the keyboard or from a control of
  // the page's own; true when the game took it.
  function pressKey(key, keypad = false, shift = false, ctrl = false, alt = false) {
    if (!gameReady) return false;
    return Module.ccall("TessarinKeyDown", "number",
                        ["string", "number", "number", "number", "number"],
                        [key, keypad, shift, ctrl, alt]) !== 0;
  }

  // A typed character's code page 437 code, -1 where it has none.
  function codeOf(text) {
    const chars = Array.from(text);
    if (chars.length !== 1 || !gameReady) return -1;
    return Module._TessarinCodeOf(chars[0].codePointAt(0));
  }

  // The screen cell under a point of the viewport, { x, y } 1-based, or null.
  function cellAt(clientX, clientY) {
    const box = canvas.getBoundingClientRect();
    const x = Math.floor((clientX - box.left) / box.width * Columns) + 1;
    const y = Math.floor((clientY - box.top) / box.height * Lines) + 1;
    return x < 1 || x > Columns || y < 1 || y > Lines ? null : { x, y };
  }

  function onPointer(event) {
    TessarinSound.start();
    if (event.button !== 0) return;
    event.preventDefault();
    canvas.focus();
    const at = cellAt(event.clientX, event.clientY);
    if (gameReady && at) Module._TessarinClick(at.x, at.y);
  }

  function start() {
    readFont();
    takeCanvas();
    window.addEventListener("keydown", onKey);
    canvas.addEventListener("pointerdown", onPointer);
    canvas.addEventListener("contextmenu", event => event.preventDefault());
    // Leaving the page (closing, reloading, going elsewhere) ends the game as
    // a terminal's hang-up does, at its key wait, which saves the table.
    window.addEventListener("pagehide", () => {
      leaving = true;
      if (gameReady) Module._TessarinPageLeft();
    });
    window.addEventListener("pageshow", () => { leaving = false; });
    canvas.focus();
  }

  return {
    Columns, Lines, CellWidth, CellHeight, Width, Height,
    start,
    resize,
    show(bytes, x, y, first, last, visible) {
      screen.set(bytes);
      Object.assign(cursor, { x, y, first, last, visible: visible !== 0 });
      // The first image at once, the rest at the browser's next frame, so
      // that many images in one frame (a run of keys) are drawn once.
      if (!shown && image) {
        shown = true;
        draw();
      } else {
        shown = true;
        requestDraw();
      }
      for (const listener of showListeners) listener();
    },
    queue,
    queueFirst(entry) { queue(entry, true); },
    gameReady() { gameReady = true; },
    keyWaiting() { return keys.length > 0; },
    leaving() { return leaving; },
    takeKey() {
      ++status.keysTaken;
      const entry = keys.shift();
      takenLog.push(entry);
      return entry;
    },
    keyArrived() {
      return new Promise(done => {
        keyWaiter = done;
        wakeGame();
      });
    },
    // One line under the screen, outside the canvas: why scores are not kept.
    note(text) {
      const note = document.getElementById("note");
      note.textContent = text;
      note.hidden = false;
    },
    // At each save: the first asks the browser to keep the page's storage
    // through a shortage of space, as it keeps what the player chose to keep.
    keepScores() {
      if (status.keepAsked || !navigator.storage || !navigator.storage.persist) return;
      status.keepAsked = true;
      navigator.storage.persist().then(kept => { status.kept = kept; },
                                       () => { status.kept = false; });
    },
    ended(exitStatus) {
      ++status.ended;
      status.exitStatus = exitStatus;
    },
    // For the page's other scripts (touch.js, live.js): keys from
    // elsewhere than the keyboard, by their KeyboardEvent names, a call
    // after each new screen image, and the screen's cells.
    press(key) {
      TessarinSound.start();
      return pressKey(key);
    },
    codeOf,
    cellAt,
    onShow(listener) { showListeners.push(listener); },
    code: codeAt,
    attr: attrAt,
    line,
    cursor: () => Object.assign({}, cursor),
    // For the tests: the screen image, the cursor, the tones so far.
    window: {
      screen: () => Array.from(screen),
      cursor: () => Object.assign({}, cursor),
      tones: () => TessarinSound.tones(),
      clearTones: () => TessarinSound.clearTones(),
      // The entries the game has taken: its codes for keys and clicks.
      takenKeys: () => takenLog.slice(),
      clearTakenKeys: () => { takenLog.length = 0; },
      status: () => Object.assign({ shown, audio: TessarinSound.state() }, status),
      waitingForKey: () => keyWaiter !== null && keys.length === 0,
    },
  };
})();

window.tessarin = TessarinPage.window;

var Module = {
  print: text => console.log(text),
  printErr: text => console.warn(text),
};

// The game's code is compiled while the rest of the page loads, rather than
// once its loader (tessarin.js) runs after it.
if (window.WebAssembly && WebAssembly.compileStreaming) {
  const gameCode = WebAssembly.compileStreaming(fetch("tessarin.wasm", { credentials: "same-origin" }));
  Module.instantiateWasm = (imports, done) => {
    gameCode.then(code => WebAssembly.instantiate(code, imports).then(game => done(game, code)))
        .catch(failure => console.error("Tessarin: the game's code did not load", failure));
    return {};
  };
}

window.addEventListener("DOMContentLoaded", TessarinPage.start);
