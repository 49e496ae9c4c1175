// fit.js - the game's screen as large as the window lets it be
//
// Run as soon as the screen's canvas, the touch keys' row and the hint line
// are in the page, before it is first painted, so nothing moves once it is
// shown; then again at every resize and rotation. The size comes from the
// window the browser shows (the part the system's keyboard leaves), never
// from the page's own layout, and stays the same when the player zooms.
//
// Every text cell is a whole number of device pixels wide and high, so every
// cell, and every grid line across the screen, comes out the same. On a
// screen of 2 or more device pixels a CSS pixel the cells are as large as
// fit, a little wider or narrower than 9 x 16 as the whole pixels fall (an
// uneven device pixel cannot be seen there); at fewer, every pixel of the
// font is a square of a whole number of device pixels, so glyphs stay crisp
// where an uneven one would show. Only a window too small for one device
// pixel a pixel shrinks the screen below that. On a touch screen the touch
// keys' row takes its height below the screen first; the hint line goes
// below it where there is room, and stays hidden where there is none.
"use strict";

const TessarinFit = (() => {
  const { Columns, Lines, CellWidth, CellHeight, Width, Height } = TessarinPage;
  const RowHeight = 56;  // the touch keys' row: 48-pixel buttons and a margin
  const HintHeight = 20;
  const Hints = {
    upright: "Turn the phone on its side for a bigger board.",
    other: "F1, or a click or a tap on \u201cF1 Help\u201d, shows how to play.",
  };

  function isTouchScreen() {
    return navigator.maxTouchPoints > 0 ||
           (window.matchMedia && window.matchMedia("(pointer: coarse)").matches);
  }

  // The window's size in CSS pixels at no zoom.
  function viewport() {
    const visual = window.visualViewport;
    if (visual) return { width: visual.width * visual.scale, height: visual.height * visual.scale };
    const root = document.documentElement;
    return { width: root.clientWidth, height: root.clientHeight };
  }

  // A cell's size in device pixels, { width, height }, for the room given in
  // device pixels and the device pixels a CSS pixel; fractions only where
  // not even one device pixel a screen pixel fits.
  function cellFor(width, height, ratio) {
    const most = Math.min(width / Width, height / Height);
    if (most < 1) return { width: CellWidth * most, height: CellHeight * most };
    if (ratio < 2) {
      const scale = Math.floor(most);
      return { width: CellWidth * scale, height: CellHeight * scale };
    }
    // The side that binds gives the cell as many whole pixels as fit; the
    // other keeps the font's shape, as near as whole pixels go.
    const across = Math.floor(width / Columns), down = Math.floor(height / Lines);
    if (across * CellHeight <= down * CellWidth)
      return { width: across, height: Math.min(down, Math.round(across * CellHeight / CellWidth)) };
    return { width: Math.min(across, Math.round(down * CellWidth / CellHeight)), height: down };
  }

  // A length in CSS pixels on a whole device pixel: a whole CSS pixel where
  // the ratio is whole, as the browser's layout counts only in 64ths of a
  // CSS pixel and would miss a third.
  function snap(length, ratio) {
    return Number.isInteger(ratio) ? Math.round(length) : Math.round(length * ratio) / ratio;
  }

  function fit() {
    const frame = document.getElementById("frame"), canvas = document.getElementById("screen");
    const row = document.getElementById("touch-keys"), hint = document.getElementById("hint");
    const touch = isTouchScreen();
    row.hidden = !touch;
    const ratio = window.devicePixelRatio || 1;
    const { width, height } = viewport();
    const rowHeight = touch ? RowHeight : 0;
    const cell = cellFor(width * ratio, Math.max(0, height - rowHeight) * ratio, ratio);
    const whole = Number.isInteger(cell.width) && Number.isInteger(cell.height);
    TessarinPage.resize(whole ? cell.width : CellWidth, whole ? cell.height : CellHeight);
    const screenWidth = Columns * cell.width / ratio, screenHeight = Lines * cell.height / ratio;
    const hintShown = height - screenHeight - rowHeight >= HintHeight;
    const all = screenHeight + rowHeight + (hintShown ? HintHeight : 0);
    const left = snap(Math.max(0, (width - screenWidth) / 2), ratio);
    const top = snap(Math.max(0, (height - all) / 2), ratio);
    // The canvas is laid out in device pixels and scaled down by the ratio:
    // the browser's layout, in 64ths of a CSS pixel, could not give it a
    // third of one, and its image would be stretched by a device pixel. Its
    // frame, rounded up to those 64ths, cuts nothing off.
    Object.assign(frame.style, { width: Math.ceil(screenWidth * 64) / 64 + "px",
                                 height: Math.ceil(screenHeight * 64) / 64 + "px",
                                 left: left + "px", top: top + "px" });
    Object.assign(canvas.style, { width: Columns * cell.width + "px", height: Lines * cell.height + "px",
                                  transform: "scale(" + 1 / ratio + ")" });
    row.style.top = top + screenHeight + "px";
    hint.hidden = !hintShown;
    hint.style.top = top + screenHeight + rowHeight + "px";
    hint.textContent = touch && height > width ? Hints.upright : Hints.other;
    document.documentElement.style.height = height + "px";
  }

  fit();
  window.addEventListener("resize", fit);
  window.addEventListener("orientationchange", fit);
  if (window.visualViewport) window.visualViewport.addEventListener("resize", fit);
  return { fit, cellFor, isTouchScreen };
})();
