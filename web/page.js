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
  const Volume = 0.06;
  // The game runs this far ahead of what is heard, so that a pause whose
  // timer wakes late still finds the next change of the tone in the future.
  const SoundLead = 0.05;

  const screen = new Uint8Array(4000);
  const cursor = { x: 1, y: 1, first: 6, last: 7, visible: false };
  // The game's entries, as the game itself made them (web_backend.cpp): the
  // page knows no key's code, nor how a click or a break is told.
  const keys = [];
  const takenLog = [];
  let keyWaiter = null, gameReady = false;
  const toneLog = [];
  let audio = null, oscillator = null, gain = null;
  // A cue's tones and silences are laid out one after the other on the
  // sound's clock, as one run: `at` is where the next change of the tone
  // goes, and the page's clock plus `offset` is the sound's clock as the run
  // reckons it. The game's pauses wait on the page's clock for their own end
  // of the run, so a timer that wakes late makes the next pause shorter and
  // never moves a tone.
  const run = { at: -Infinity, offset: 0, audio: false };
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

  function pageClock() { return performance.now() / 1000; }

  // The time the next change of the tone sounds at: on from the last change
  // while the run goes on, or a new run a lead ahead of the sound once the
  // last one has been heard.
  function soundTime() {
    const page = pageClock(), sound = audio ? audio.currentTime : page;
    const over = page + run.offset > run.at || sound > run.at || run.audio !== !!audio;
    if (over) {
      run.at = Math.max(sound + SoundLead, run.audio === !!audio ? run.at : -Infinity);
      run.offset = run.at - SoundLead - page;
      run.audio = !!audio;
    }
    return run.at;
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
    startAudio();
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

  function onPointer(event) {
    startAudio();
    if (event.button !== 0) return;
    const box = canvas.getBoundingClientRect();
    const x = Math.floor((event.clientX - box.left) / box.width * Columns) + 1;
    const y = Math.floor((event.clientY - box.top) / box.height * Lines) + 1;
    event.preventDefault();
    canvas.focus();
    if (!gameReady || x < 1 || x > Columns || y < 1 || y > Lines) return;
    Module._TessarinClick(x, y);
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
      if (gameReady) Module._TessarinPageLeft();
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
    startTone(hz) {
      toneLog.push({ kind: "start", hz });
      const at = soundTime();
      if (!audio) return;
      oscillator.frequency.setValueAtTime(hz, at);
      gain.gain.setValueAtTime(Volume, at);
    },
    stopTone() {
      toneLog.push({ kind: "stop" });
      const at = soundTime();
      if (audio) gain.gain.setValueAtTime(0, at);
    },
    // Moves the run on by ms; resolves once the page's clock stands a lead
    // before the new end, at once where a late timer has left it behind.
    pause(ms) {
      toneLog.push({ kind: "pause", ms });
      run.at = soundTime() + ms / 1000;
      const wait = (run.at - SoundLead - run.offset - pageClock()) * 1000;
      return wait > 0 ? new Promise(done => setTimeout(done, wait)) : null;
    },
    // One line under the screen, outside the canvas: why scores are not kept.
    note(text) {
      let line = document.getElementById("note");
      if (!line) {
        line = document.createElement("p");
        line.id = "note";
        line.style.cssText = "position: fixed; left: 0; right: 0; bottom: 0; margin: 0;" +
                             " padding: 4px; text-align: center; color: #aaa; font: 14px sans-serif";
        document.body.appendChild(line);
      }
      line.textContent = text;
    },
    ended(exitStatus) {
      ++status.ended;
      status.exitStatus = exitStatus;
    },
    // For the page's other scripts (touch.js, live.js): keys from
    // elsewhere than the keyboard, by their KeyboardEvent names, a call
    // after each new screen image, and the image's lines as text.
    press(key) {
      startAudio();
      return pressKey(key);
    },
    codeOf,
    onShow(listener) { showListeners.push(listener); },
    // Screen line y (1-based) as it stands, a character for each cell's code.
    line(y) {
      let text = "";
      for (let x = 0; x < Columns; ++x)
        text += String.fromCharCode(screen[2 * ((y - 1) * Columns + x)]);
      return text;
    },
    // For scripts: the screen image, the cursor, the tones so far.
    window: {
      screen: () => Array.from(screen),
      cursor: () => Object.assign({}, cursor),
      tones: () => toneLog.slice(),
      clearTones: () => { toneLog.length = 0; },
      // The entries the game has taken: its codes for keys and clicks.
      takenKeys: () => takenLog.slice(),
      clearTakenKeys: () => { takenLog.length = 0; },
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
