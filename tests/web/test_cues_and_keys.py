"""test_cues_and_keys.py - the page's cues and keys held against the terminal's.

The cues are read from the Web Audio nodes themselves: an init script wraps
the oscillator's and the gain's scheduling calls before the page loads and
notes each change with the audio time it is set for. The keys are pressed
as real key events (CDP Input.dispatchKeyEvent) and the codes the game took
for them are held against the reference table of tessarin_key_table, the
terminal backend's own decoding of what xterm sends for each key.
"""

import os
import sys
import unittest

from selenium.webdriver.common.keys import Keys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from page_driver import PageTest  # noqa: E402
from test_page import CHIME, cell, centre  # noqa: E402

# Notes every scheduled change of the page's oscillator frequency and gain:
# which of the two, the call, its value, the audio time it is set for, and
# the audio clock when it was made.
RECORD_AUDIO = """
(() => {
  const changes = [];
  window.audioChanges = changes;
  const names = new WeakMap();
  const Base = window.BaseAudioContext || window.AudioContext;
  for (const [make, param, name] of [["createOscillator", "frequency", "frequency"],
                                     ["createGain", "gain", "gain"]]) {
    const original = Base.prototype[make];
    Base.prototype[make] = function (...args) {
      const node = original.apply(this, args);
      names.set(node[param], { name, context: this });
      return node;
    };
  }
  for (const method of ["setValueAtTime", "linearRampToValueAtTime",
                        "exponentialRampToValueAtTime", "setTargetAtTime",
                        "setValueCurveAtTime", "cancelScheduledValues",
                        "cancelAndHoldAtTime"]) {
    const original = AudioParam.prototype[method];
    if (!original) continue;
    AudioParam.prototype[method] = function (...args) {
      const owner = names.get(this);
      if (owner) {
        const timed = method === "cancelScheduledValues" || method === "cancelAndHoldAtTime";
        changes.push({ param: owner.name, method, value: timed ? null : args[0],
                       at: timed ? args[0] : args[1], now: owner.context.currentTime });
      }
      return original.apply(this, args);
    };
  }
})();
"""

MS = 0.001
CLOSE = 1e-6  # the page's own sums of milliseconds, as doubles


class Cues(PageTest):
    def setUp(self):
        super().setUp()
        self.page.before_every_document(RECORD_AUDIO)

    def changes(self):
        return self.page.js("return window.audioChanges.splice(0)")

    def assert_one_run(self, changes):
        """Every change is a plain setValueAtTime, none set for a time already
        past when it was made, each no earlier than the one before."""
        self.assertEqual({c["method"] for c in changes}, {"setValueAtTime"}, changes)
        for before, change in zip(changes, changes[1:]):
            self.assertGreaterEqual(change["at"], before["at"] - CLOSE, changes)
        for change in changes:
            self.assertGreaterEqual(change["at"], change["now"] - CLOSE, change)

    def gain_steps(self, changes):
        """The gain's changes with the level kept before each dropped: when
        the tone comes on and when it goes off."""
        steps, level = [], 0
        for change in changes:
            if change["param"] != "gain":
                continue
            on = change["value"] > 0
            if on != level:
                steps.append((change["at"], on))
                level = on
        return steps

    def test_three_buzzes_in_a_row_are_each_twenty_bursts_of_3_ms(self):
        self.page.load()
        self.page.keys(" ")  # the tile on the frame's cell, which is now taken
        self.changes()
        self.page.keys(" ", " ", " ")
        changes = self.changes()
        self.assert_one_run(changes)
        frequencies = {c["value"] for c in changes if c["param"] == "frequency"}
        self.assertEqual(frequencies, {100})
        steps = self.gain_steps(changes)
        self.assertEqual([on for _, on in steps], [True, False] * 60)
        bursts = [(steps[i][0], steps[i + 1][0]) for i in range(0, len(steps), 2)]
        buzzes = [bursts[20 * n:20 * n + 20] for n in range(3)]
        for n, buzz in enumerate(buzzes):
            with self.subTest(buzz=n + 1):
                for on, off in buzz:
                    self.assertAlmostEqual(off - on, 3 * MS, delta=CLOSE)
                for (_, off), (on, _) in zip(buzz, buzz[1:]):
                    self.assertAlmostEqual(on - off, 3 * MS, delta=CLOSE)
                if n > 0:  # the one before has had its last 3 ms of silence
                    self.assertGreaterEqual(buzz[0][0] - buzzes[n - 1][0][0], 120 * MS - CLOSE)

    def test_the_chime_is_eight_8_ms_tones_without_a_gap(self):
        self.page.load()
        self.changes()
        self.page.keys(Keys.ENTER)
        changes = self.changes()
        self.assert_one_run(changes)
        tones = [c for c in changes if c["param"] == "frequency"]
        self.assertEqual([c["value"] for c in tones], CHIME)
        start = tones[0]["at"]
        for k, tone in enumerate(tones):
            self.assertAlmostEqual(tone["at"] - start, 8 * MS * k, delta=CLOSE)
        steps = self.gain_steps(changes)
        self.assertEqual(len(steps), 2, steps)
        (on, _), (off, _) = steps
        self.assertAlmostEqual(on, start, delta=CLOSE)
        self.assertAlmostEqual(off - on, 64 * MS, delta=CLOSE)


def reference_table():
    """The key table's lines, each (key, keypad, shift, ctrl, alt) and the
    codes the terminal backend gives for that key."""
    with open(os.environ["TESSARIN_KEY_TABLE"], encoding="utf-8") as source:
        lines = source.read().split("\n")
    table = []
    for line in lines:
        if not line:
            continue
        key, keypad, shift, ctrl, alt, codes = line.split("\t")
        table.append(((key, keypad == "1", shift == "1", ctrl == "1", alt == "1"),
                      [int(code) for code in codes.split()]))
    return table


USER_BREAK, SUSPEND = -1, -3  # as terminal.h and backend.h give them


def on_the_page(codes):
    """What the game reads on the page for what it reads in the terminal: a
    page cannot be suspended, so Ctrl-Z gives nothing there."""
    return [] if codes == [SUSPEND] else codes


class TerminalKeys(PageTest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.reference = dict(reference_table())

    def press(self, key, keypad=False, shift=False, ctrl=False, alt=False):
        """A real key event, down and up, as CDP hands it to the page; returns
        the codes the game took for it, once it waits for a key again."""
        self.page.js("window.tessarin.clearTakenKeys()")
        typed = len(key) == 1 and not ctrl and not alt
        event = {"key": key, "modifiers": (1 if alt else 0) | (2 if ctrl else 0) | (8 if shift else 0),
                 "location": 3 if keypad else 0, "isKeypad": keypad}
        if typed:
            event["text"] = key
        self.page.driver.execute_cdp_cmd("Input.dispatchKeyEvent",
                                         dict(event, type="keyDown" if typed else "rawKeyDown"))
        self.page.driver.execute_cdp_cmd("Input.dispatchKeyEvent", dict(event, type="keyUp"))
        self.page.js("")  # the page has had the event
        self.wait_until_all_taken()
        return self.page.js("return window.tessarin.takenKeys()")

    def wait_until_all_taken(self):
        status = self.page.js("return window.tessarin.status()")
        self.page.wait_for_key_wait(status["keysQueued"])
        for _ in range(500):
            status = self.page.js("return window.tessarin.status()")
            if status["keysTaken"] == status["keysQueued"] and \
                    self.page.js("return window.tessarin.waitingForKey()"):
                return
        raise AssertionError("the game did not take its keys: %s" % status)

    def test_keys_without_a_command_give_the_terminals_codes(self):
        self.page.load()
        self.page.watch_the_browsers_share()
        cases = [("F8", {}, [0, 0x42]), ("F9", {}, [0, 0x43]), ("F10", {}, [0, 0x44]),
                 ("F11", {}, [0, 0x85]), ("F12", {}, [0, 0x86]), ("Insert", {}, [0, 0x52]),
                 ("Delete", {}, [0, 0x53]), ("F1", {"shift": True}, [0, 0x54]),
                 ("h", {"ctrl": True}, [8]), ("m", {"ctrl": True}, [13]),
                 ("\u20ac", {}, [0xFF])]
        for key, held, codes in cases:
            with self.subTest(key=key, held=held):
                as_terminal = (key, False, held.get("shift", False), held.get("ctrl", False),
                               False)
                self.assertEqual(self.reference[as_terminal], codes)
                self.assertEqual(self.press(key, **held), codes)
        self.assertEqual(self.page.kept_keys(), [(key, True) for key, _, _ in cases])

    def test_f8_clears_the_hint_marks_and_shift_f1_opens_no_help(self):
        before = self.page.load()
        x, y = centre(1, 1)
        self.assertEqual(cell(self.page.keys(Keys.F4), x, y)[0], 0xFE)
        self.press("F8")
        self.assertEqual(cell(self.page.screen(), x, y), cell(before, x, y))
        self.press("F1", shift=True)
        self.assertEqual(self.page.screen(), before)

    def test_every_key_of_the_table_as_the_terminal_backend_gives_it(self):
        self.page.load()
        got, want = {}, {}
        for (key, keypad, shift, ctrl, alt), codes in self.reference.items():
            name = "%s%s%s%s%s" % ("keypad " if keypad else "", "Shift-" if shift else "",
                                   "Ctrl-" if ctrl else "", "Alt-" if alt else "", key)
            got[name] = self.press(key, keypad, shift, ctrl, alt)
            want[name] = on_the_page(codes)
        self.assertGreater(len(want), 300)
        self.assertEqual({n: c for n, c in got.items() if c != want[n]},
                         {n: c for n, c in want.items() if c != got[n]})


if __name__ == "__main__":
    unittest.main()
