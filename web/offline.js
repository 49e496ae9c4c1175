// offline.js - the page as an installable app that plays offline, and a
// plain word where it cannot start
//
// The service worker (sw.js) keeps the site's files in the browser after the
// first visit. Opened from disk, the browser lets the page load none of the
// game's files, so the page says how to start it instead of staying black.
"use strict";

(() => {
  function sayWhy(text) {
    const notice = document.getElementById("notice");
    notice.textContent = text;
    notice.hidden = false;
  }

  window.addEventListener("DOMContentLoaded", () => {
    if (location.protocol === "file:") {
      sayWhy("Tessarin cannot start from a file opened on disk: the browser does not let " +
             "the page load the game beside it. Serve this folder and open its address " +
             "instead: in the game's source, \"make web\" does both, on " +
             "http://127.0.0.1:8000/.");
      return;
    }
    if (!("serviceWorker" in navigator) || !window.isSecureContext) return;
    // Each visit asks for a new version of the site; the one there is goes
    // on playing while it is fetched, and the next visit plays the new one.
    navigator.serviceWorker.register("sw.js", { updateViaCache: "none" })
        .then(registration => new Promise(done => {
          if (document.readyState === "complete") done(); else window.addEventListener("load", done);
        }).then(() => registration.update()))
        .catch(failure => console.warn("Tessarin: no new version looked for", failure));
  });
})();
