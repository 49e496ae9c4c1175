// live.js - the screen's meaning as text, for a screen reader
//
// After each new screen image the live region beside the canvas is given,
// in words, what a player would read off the screen: the piece to place,
// the tiles left, the score and where the frame stands while playing; the
// lines of each open window (the help lines in view, the score table, a
// question, the name field with what is typed); and the plain lines of a
// screen with no play on it, as at "Goodbye!". It changes only when that
// text does, so a reader hears each change once.
"use strict";

const TessarinLive = (() => {
  const { Columns, Lines } = TessarinPage;
  const Colours = ["black", "blue", "green", "cyan", "red", "magenta", "brown", "grey"];
  // The double-lined frame's corners and edges, in code page 437.
  const TopLeft = 0xc9, TopRight = 0xbb, BottomLeft = 0xc8, BottomRight = 0xbc;
  // A left side runs down in ║, or in ╟ or ╠ where a rule crosses the box.
  const LeftSides = [0xba, 0xc7, 0xcc];
  let region = null, said = "", pending = false;

  const codeAt = TessarinPage.code, attrAt = TessarinPage.attr;

  // The readable text of cells x1..x2 of line y: printable ASCII as it
  // stands, every other glyph (frame lines, blocks, marks) as a space.
  function textOf(x1, x2, y) {
    let text = "";
    for (let x = x1; x <= x2; ++x) {
      const code = codeAt(x, y);
      text += code >= 32 && code < 127 ? String.fromCharCode(code) : " ";
    }
    return text.replace(/\s+/g, " ").trim();
  }

  // Every whole double-lined box on the screen, as { x1, y1, x2, y2 }.
  function boxes() {
    const found = [];
    for (let y1 = 1; y1 < Lines; ++y1) {
      for (let x1 = 1; x1 < Columns; ++x1) {
        if (codeAt(x1, y1) !== TopLeft) continue;
        let x2 = x1 + 1;
        while (x2 < Columns && codeAt(x2, y1) !== TopRight) ++x2;
        let y2 = y1 + 1;
        while (y2 < Lines && LeftSides.includes(codeAt(x1, y2))) ++y2;
        if (codeAt(x2, y1) === TopRight && codeAt(x1, y2) === BottomLeft &&
            codeAt(x2, y2) === BottomRight)
          found.push({ x1, y1, x2, y2 });
      }
    }
    return found;
  }

  function isMainFrame(box) { return box.x2 - box.x1 >= 70; }
  function isBoardFrame(box) { return box.x2 - box.x1 === 4 && box.y2 - box.y1 === 2; }

  function windowText(box) {
    const lines = [];
    for (let y = box.y1; y <= box.y2; ++y) {
      const line = textOf(box.x1, box.x2, y);
      if (line) lines.push(line);
    }
    return lines.join("\n");
  }

  // "Piece: C on red. Left: 71. Score: 3. Frame on column 6, row 4."
  function playText(frame) {
    const parts = [];
    for (let y = 1; y <= Lines; ++y) {
      const line = textOf(1, Columns, y);
      const at = TessarinPage.line(y).indexOf("Piece:") + 1;
      if (at > 0) {
        // The tile's letter stands nine cells on, on its colour.
        const letter = codeAt(at + 9, y), attr = attrAt(at + 9, y);
        parts.push(letter >= 65 && letter <= 70
                       ? "Piece: " + String.fromCharCode(letter) + " on " + Colours[(attr >> 4) & 7]
                       : "Piece: none");
      }
      let found;
      if ((found = /Left: (\d+)/.exec(line))) parts.push("Left: " + found[1]);
      if ((found = /Score: (-?\d+)/.exec(line))) parts.push("Score: " + found[1]);
    }
    if (frame && board) {
      const column = (frame.x1 - board.x) / 4 + 1, row = (frame.y1 - board.y) / 2 + 1;
      parts.push("Frame on column " + column + ", row " + row);
    }
    return parts.length > 0 ? parts.join(". ") + "." : "";
  }

  // The board's top-left corner, from the grid's own corner glyph inside
  // the main frame.
  let board = null;
  function findBoard(main) {
    for (let y = main.y1 + 1; y < main.y2; ++y)
      for (let x = main.x1 + 1; x < main.x2; ++x)
        if (codeAt(x, y) === 0xda && codeAt(x + 4, y) === 0xc2) return { x, y };
    return null;
  }

  function describe() {
    const found = boxes();
    const main = found.find(isMainFrame);
    if (!main) {
      const lines = [];
      for (let y = 1; y <= Lines; ++y) {
        const line = textOf(1, Columns, y);
        if (line) lines.push(line);
      }
      return lines.join("\n");
    }
    board = findBoard(main) || board;
    const windows = found.filter(box => !isMainFrame(box) && !isBoardFrame(box));
    if (windows.length > 0) return windows.map(box => windowText(box)).join("\n");
    return playText(found.find(isBoardFrame));
  }

  function update() {
    pending = false;
    const text = describe();
    if (text === said) return;
    said = text;
    region.textContent = text;
  }

  function start() {
    region = document.getElementById("screen-text");
    TessarinPage.onShow(() => {
      if (pending) return;
      pending = true;
      setTimeout(update, 0);
    });
  }

  window.addEventListener("DOMContentLoaded", start);
  return { describe };
})();
