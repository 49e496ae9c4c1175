// page.js - the PC's text screen, keyboard and speaker on a browser page
//
// The game (tessarin.js and tessarin.wasm) calls TessarinPage to show its
// 4000-byte screen image, to take keys and to sound tones. The image is
// drawn in a 9 x 16 text-mode font (font.js) on a 720 x 400 canvas, scaled
// to fit the window (fit.js). window.tessarin lets scripts read what the game shows
// and plays, as the terminal tests read the terminal.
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
  // Scan codes of the keys the game knows, by KeyboardEvent.key.
  const ScanCodes = {
    F1: 0x3b, F2: 0x3c, F3: 0x3d, F4: 0x3e, F5: 0x3f, F6: 0x40, F7: 0x41,
    Home: 0x47, ArrowUp: 0x48, PageUp: 0x49, ArrowLeft: 0x4b, ArrowRight: 0x4d,
    End: 0x4f, ArrowDown: 0x50, PageDown: 0x51,
  };
  const PlainCodes = { Enter: 13, Backspace: 8, Escape: 27, Tab: 9 };
  const UserBreak = -1, NoKey = -2, PageLeft = -3, ClickBit = 0x10000;
  const Volume = 0.06;
  // Sound is scheduled this far ahead, so pauses that wake a little late
  // still give tones of the right length.
  const SoundLatency = 0.05;

  const screen = new Uint8Array(4000);
  const cursor = { x: 1, y: 1, first: 6, last: 7, visible: false };
  const keys = [];
  let keyWaiter = null;
  const toneLog = [];
  let audio = null, oscillator = null, gain = null, soundAt = 0;
  let canvas = null, context = null, image = null, pixels = null;
  const glyphs = new Uint8Array(256 * CellHeight);
  let shown = false, drawPending = false, blinkTimer = 0, leaving = false;
  const showListeners = [];
  const status = { frames: 0, firstFrameMs: -1, ended: 0, exitStatus: null, keysQueued: 0,
                   keysTaken: 0 };

  function readFont() {
    for (let i = 0; i < glyphs.length; ++i)
      glyphs[i] = parseInt(TessarinFont.substr(2 * i, 2), 16);
  }

  function blinkOn(now) { return Math.floor(now / BlinkMs) % 2 === 0; }
  function cursorOn(now) { return Math.floor(now / CursorBlinkMs) % 2 === 0; }

  function hasBlinkingText() {
    for (let i = 1; i < 4000; i += 2) if (screen[i] & 0x80) return true;
    return false;
  }

  // The cursor's scan lines of the 8-line shape, on the 16-line cell as the
  // PC's cursor emulation puts them: 6..7 is the underline on lines 13..14.
  function cursorRows() {
    const top = 2 * cursor.first + 1;
    const bottom = cursor.last >= 7 ? 14 : 2 * cursor.last + 1;
    return [Math.max(0, top), Math.min(CellHeight - 1, bottom)];
  }

  function drawCell(index, textOn) {
    const code = screen[2 * index], attr = screen[2 * index + 1];
    const blinks = (attr & 0x80) !== 0;
    const fore = Palette[attr & 0x0f], back = Palette[(attr >> 4) & 0x07];
    const fg = 0xff000000 | (fore & 0xff) << 16 | (fore & 0xff00) | (fore >> 16);
    const bg = 0xff000000 | (back & 0xff) << 16 | (back & 0xff00) | (back >> 16);
    const hidden = blinks && !textOn;
    // Line-drawing characters run on into the ninth column, so frames join.
    const joins = code >= 0xc0 && code <= 0xdf;
    const x0 = (index % Columns) * CellWidth, y0 = Math.floor(index / Columns) * CellHeight;
    for (let row = 0; row < CellHeight; ++row) {
      const bits = hidden ? 0 : glyphs[code * CellHeight + row];
      let at = (y0 + row) * Width + x0;
      for (let col = 0; col < 8; ++col) pixels[at++] = bits & (0x80 >> col) ? fg : bg;
      pixels[at] = joins && bits & 1 ? fg : bg;
    }
  }

  function drawCursor() {
    const index = (cursor.y - 1) * Columns + (cursor.x - 1);
    const fore = Palette[screen[2 * index + 1] & 0x0f];
    const fg = 0xff000000 | (fore & 0xff) << 16 | (fore & 0xff00) | (fore >> 16);
    const [top, bottom] = cursorRows();
    const x0 = (cursor.x - 1) * CellWidth, y0 = (cursor.y - 1) * CellHeight;
    for (let row = top; row <= bottom; ++row)
      for (let col = 0; col < CellWidth; ++col) pixels[(y0 + row) * Width + x0 + col] = fg;
  }

  function draw() {
    drawPending = false;
    if (!context) return;
    const now = performance.now();
    const textOn = blinkOn(now);
    for (let i = 0; i < Columns * Lines; ++i) drawCell(i, textOn);
    const cursorShows = cursor.visible && cursor.x >= 1 && cursor.x <= Columns &&
                        cursor.y >= 1 && cursor.y <= Lines;
    if (cursorShows && cursorOn(now)) drawCursor();
    context.putImageData(image, 0, 0);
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

  function startAudio() {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!audio && Context) {
      try {
        audio = new Context();
        oscillator = audio.createOscillator();
        gain = audio.createGain();
        oscillator.type = "square";
        gain.gain.value = 0;
        oscillator.connect(gain).connect(audio.destination);
        oscillator.start();
      } catch (failure) {
        audio = null;
      }
    }
    if (audio && audio.state === "suspended") audio.resume();
  }

  // The time the next change of the tone sounds at.
  function soundTime() {
    const now = audio.currentTime;
    if (soundAt < now) soundAt = now + SoundLatency;
    return soundAt;
  }

  function queueKey(...entries) {
    keys.push(...entries);
    status.keysQueued += entries.length;
    wakeGame();
  }

  function wakeGame() {
    if (keyWaiter && keys.length > 0) {
      const waiter = keyWaiter;
      keyWaiter = null;
      waiter();
    }
  }

  function codeOf(text) {
    const chars = Array.from(text);
    if (chars.length !== 1 || typeof Module._TessarinCodeOf !== "function") return -1;
    return Module._TessarinCodeOf(chars[0].codePointAt(0));
  }

  function onKey(event) {
    startAudio();
    const key = event.key;
    if (event.ctrlKey && !event.altKey && (key === "c" || key === "C")) {
      keys.unshift(UserBreak);  // a break goes ahead of keys typed before it
      ++status.keysQueued;
      wakeGame();
      event.preventDefault();
      return;
    }
    if (event.metaKey || (event.ctrlKey && !event.altKey)) return;  // the browser's own
    if (key in ScanCodes) {
      queueKey(0, ScanCodes[key]);
    } else if (key in PlainCodes) {
      queueKey(PlainCodes[key]);
    } else {
      const code = codeOf(key);
      if (code < 0) return;
      queueKey(code);
    }
    event.preventDefault();
  }

  function onPointer(event) {
    startAudio();
    if (event.button !== 0) return;
    const box = canvas.getBoundingClientRect();
    const x = Math.floor((event.clientX - box.left) / box.width * Columns) + 1;
    const y = Math.floor((event.clientY - box.top) / box.height * Lines) + 1;
    event.preventDefault();
    canvas.focus();
    if (x < 1 || x > Columns || y < 1 || y > Lines) return;
    queueKey(0, ClickBit | x << 8 | y);
  }

  function start() {
    readFont();
    canvas = document.getElementById("screen");
    context = canvas.getContext("2d", { alpha: false });
    canvas.width = Width;
    canvas.height = Height;
    image = context.createImageData(Width, Height);
    pixels = new Uint32Array(image.data.buffer);
    pixels.fill(0xff000000);
    context.putImageData(image, 0, 0);
    window.addEventListener("keydown", onKey);
    canvas.addEventListener("pointerdown", onPointer);
    canvas.addEventListener("contextmenu", event => event.preventDefault());
    // Leaving the page (closing, reloading, going elsewhere) ends the game as
    // a terminal's hang-up does, at its key wait, which saves the table.
    window.addEventListener("pagehide", () => {
      leaving = true;
      keys.unshift(PageLeft);
      wakeGame();
    });
    window.addEventListener("pageshow", () => { leaving = false; });
    canvas.focus();
  }

  return {
    start,
    show(bytes, x, y, first, last, visible) {
      screen.set(bytes);
      Object.assign(cursor, { x, y, first, last, visible: visible !== 0 });
      shown = true;
      requestDraw();
      for (const listener of showListeners) listener();
    },
    keyWaiting() { return keys.length > 0; },
    leaving() { return leaving; },
    takeKey() {
      if (keys.length === 0) return NoKey;
      ++status.keysTaken;
      return keys.shift();
    },
    keyArrived() {
      return new Promise(done => {
        keyWaiter = done;
        wakeGame();
      });
    },
    startTone(hz) {
      toneLog.push({ kind: "start", hz });
      if (!audio) return;
      const at = soundTime();
      oscillator.frequency.setValueAtTime(hz, at);
      gain.gain.setValueAtTime(Volume, at);
    },
    stopTone() {
      toneLog.push({ kind: "stop" });
      if (audio) gain.gain.setValueAtTime(0, soundTime());
    },
    pause(ms) {
      toneLog.push({ kind: "pause", ms });
      if (audio) soundAt = soundTime() + ms / 1000;
    },
    ended(exitStatus) {
      ++status.ended;
      status.exitStatus = exitStatus;
    },
    // For the page's other scripts (fit.js, touch.js, live.js): keys from
    // elsewhere than the keyboard, and a call after each new screen image.
    press(...entries) {
      startAudio();
      queueKey(...entries);
    },
    codeOf,
    onShow(listener) { showListeners.push(listener); },
    // For scripts: the screen image, the cursor, the tones so far.
    window: {
      screen: () => Array.from(screen),
      cursor: () => Object.assign({}, cursor),
      tones: () => toneLog.slice(),
      clearTones: () => { toneLog.length = 0; },
      status: () => Object.assign({ shown, audio: audio ? audio.state : "none" }, status),
      waitingForKey: () => keyWaiter !== null && keys.length === 0,
    },
  };
})();

window.tessarin = TessarinPage.window;

var Module = {
  print: text => console.log(text),
  printErr: text => console.warn(text),
};

window.addEventListener("DOMContentLoaded", TessarinPage.start);
