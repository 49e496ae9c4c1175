// sound.js - the PC's speaker on a browser page: a square wave through Web
// Audio, from the first key or click on (browsers allow no sound before).
//
// The game starts and stops the tone and pauses between (web_backend.cpp).
// A cue's tones and silences are laid out one after the other on the
// sound's clock, as one run: `at` is where the next change of the tone goes,
// and the page's clock plus `offset` is the sound's clock as the run reckons
// it. The game's pauses wait on the page's clock for their own end of the
// run, so a timer that wakes late makes the next pause shorter and never
// moves a tone.
"use strict";

const TessarinSound = (() => {
  const Volume = 0.06;
  // The game runs this far ahead of what is heard, so that a pause whose
  // timer wakes late still finds the next change of the tone in the future.
  const Lead = 0.05;
  const log = [];
  let audio = null, oscillator = null, gain = null;
  const run = { at: -Infinity, offset: 0, audio: false };

  // Called from each key and click: the first one opens the sound.
  function start() {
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
      run.at = Math.max(sound + Lead, run.audio === !!audio ? run.at : -Infinity);
      run.offset = run.at - Lead - page;
      run.audio = !!audio;
    }
    return run.at;
  }

  return {
    start,
    startTone(hz) {
      log.push({ kind: "start", hz });
      const at = soundTime();
      if (!audio) return;
      oscillator.frequency.setValueAtTime(hz, at);
      gain.gain.setValueAtTime(Volume, at);
    },
    stopTone() {
      log.push({ kind: "stop" });
      const at = soundTime();
      if (audio) gain.gain.setValueAtTime(0, at);
    },
    // Moves the run on by ms; resolves once the page's clock stands a lead
    // before the new end, at once where a late timer has left it behind.
    pause(ms) {
      log.push({ kind: "pause", ms });
      run.at = soundTime() + ms / 1000;
      const wait = (run.at - Lead - run.offset - pageClock()) * 1000;
      return wait > 0 ? new Promise(done => setTimeout(done, wait)) : null;
    },
    // For scripts: the tones so far, and the sound's state.
    tones: () => log.slice(),
    clearTones: () => { log.length = 0; },
    state: () => audio ? audio.state : "none",
  };
})();
