// fit.js - the 720 x 400 screen as large as the window lets it be
//
// The size comes from the visible viewport, never from the page's own
// layout, which the canvas itself may have widened. Where it fits, the
// picture is a whole number of device pixels a pixel, so every pixel of the
// font is a square of equal size and the glyphs stay crisp; only a window
// too small for one device pixel a pixel shrinks it below that. The touch
// keys' row (touch.js), when there is one, takes its height first.
"use strict";

const TessarinFit = (() => {
  const Width = 720, Height = 400;

  function viewport() {
    const visual = window.visualViewport;
    if (visual) return { width: visual.width, height: visual.height };
    const root = document.documentElement;
    return { width: root.clientWidth, height: root.clientHeight };
  }

  // Device pixels per screen pixel: a whole number from 1 up, or below 1
  // where even 1 does not fit.
  function scaleFor(width, height, ratio) {
    const most = Math.min(width * ratio / Width, height * ratio / Height);
    return most >= 1 ? Math.floor(most) : most;
  }

  function fit() {
    const canvas = document.getElementById("screen");
    if (!canvas) return;
    const row = document.getElementById("touch-keys");
    const taken = row && !row.hidden ? row.getBoundingClientRect().height : 0;
    const ratio = window.devicePixelRatio || 1;
    const { width, height } = viewport();
    const scale = scaleFor(width, Math.max(0, height - taken), ratio);
    canvas.style.width = Width * scale / ratio + "px";
    canvas.style.height = Height * scale / ratio + "px";
    document.documentElement.style.height = height + "px";
  }

  function start() {
    fit();
    window.addEventListener("resize", fit);
    window.addEventListener("orientationchange", fit);
    if (window.visualViewport) window.visualViewport.addEventListener("resize", fit);
  }

  window.addEventListener("DOMContentLoaded", start);
  return { fit, scaleFor };
})();
