"""test_storage.py - the web edition's high scores in the browser's storage:
tabs of one profile sharing the table, their turns and stalled saves,
tables kept the moment they are made and as pages are hidden, frozen,
crashed or left, storage cleared under an open page, and storage the
browser refuses or has no room in. Headless Chromium, real key and mouse
events.

Needs what test_page.py needs (TESSARIN_SITE, TESSARIN_STARTUP_IMAGE).
"""

import collections
import os
import sys
import time
import unittest

from selenium.common.exceptions import WebDriverException
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from page_driver import Page, SiteTest  # noqa: E402
from test_page import play_to_the_end  # noqa: E402

REFUSED_LINE = ("This browser does not let the page keep data: "
                "scores last until the page is closed.")
FULL_LINE = ("This browser's storage for the page is full: "
             "scores last until the page is closed.")
NOWHERE_LINE = ("This browser does not let the page keep data: "
                "this score lasts only while the page is open.")
WAITING_LINE = "Waiting for another game to finish saving..."

# IndexedDB opens and reads, but refuses every write while the page says so.
STORE_FILLS_UP = (
    "const put = IDBObjectStore.prototype.put;"
    "IDBObjectStore.prototype.put = function(...args) {"
    "  if (window.storeIsFull) throw new DOMException('full', 'QuotaExceededError');"
    "  return put.apply(this, args); };")
# A browser without Web Locks: saves without turns.
NO_TURNS = "Object.defineProperty(Navigator.prototype, 'locks', { value: undefined });"


class Tabs:
    """Tabs of one Chromium: one profile, one origin, one IndexedDB."""

    def __init__(self, page):
        self.page = page
        self.handles = {}

    def open(self, name, script=None):
        """A new tab on the page; `script` runs in it before the page's own."""
        driver = self.page.driver
        if self.handles:
            driver.switch_to.new_window("tab")
        self.handles[name] = driver.current_window_handle
        if script:
            driver.get("about:blank")
            self.page.before_every_document(script)
        self.page.load()
        return self.page

    def open_other_page(self, name):
        """A tab on another page of the same address (no game on it)."""
        driver = self.page.driver
        driver.switch_to.new_window("tab")
        self.handles[name] = driver.current_window_handle
        driver.get(self.page.url + "favicon.png")
        return self.page

    def crash(self, name, hidden=True):
        """Hides and freezes the tab, as a phone does a tab in the background
        (or not, for a tab that crashes in front), then kills it; goes to
        another tab."""
        page = self.use(name)
        if hidden:
            page.driver.execute_cdp_cmd("Page.setWebLifecycleState", {"state": "frozen"})
        try:
            page.driver.execute_cdp_cmd("Page.crash", {})
        except WebDriverException:
            pass  # the tab is gone
        del self.handles[name]
        page.driver.switch_to.window(next(iter(self.handles.values())))

    def use(self, name):
        self.page.driver.switch_to.window(self.handles[name])
        return self.page

    def close(self, name):
        """Closes the tab, as a player does, and goes to another one."""
        self.use(name).driver.close()
        del self.handles[name]
        self.page.driver.switch_to.window(next(iter(self.handles.values())))


def make_a_high_score(page, name):
    """Plays a game to its end and enters its score as `name`; returns the
    page at "Play again? (Y/N)", the entry not saved yet."""
    page.keys(Keys.F2)  # quiet, and quicker
    play_to_the_end(page)
    page.keys(Keys.ENTER)
    page.wait_for_text("Enter your name:")
    page.keys(*name, Keys.ENTER)
    table = page.text()
    page.keys(Keys.ENTER)
    page.wait_for_text("Play again? (Y/N)")
    return table


def table_shown(page):
    """The names on the high-score window F6 opens, best first; closes it."""
    text = page.text(page.keys(Keys.F6)).split("\n")
    page.keys(Keys.ENTER)
    return table_names(text)


def table_names(text):
    if isinstance(text, str):
        text = text.split("\n")
    return [line[35:47].strip() for line in text[7:17]]


def quit_and_read(page):
    """Answers No to "Play again?"; the closing lines, blanks cut."""
    return [line.rstrip() for line in page.text(page.keys("n")).split("\n")]


def kept_tables(page):
    return page.js("return Object.keys(localStorage).filter(k => k.startsWith('tessarin'))")


def fill_local_storage(page):
    """Fills the address's localStorage to the last byte, as another page of
    it may."""
    page.js("let chunk = 'x'.repeat(1 << 20), i = 0;"
            "for (;;) {"
            "  try { localStorage.setItem('filler' + i++, chunk); }"
            "  catch (full) { if (chunk.length < 2) break; chunk = chunk.slice(chunk.length >> 1); }"
            "}")


def empty_local_storage(page):
    page.js("Object.keys(localStorage).filter(k => k.startsWith('filler'))"
            "  .forEach(k => localStorage.removeItem(k));")


def press(page, *keys):
    """Real key presses, without waiting for the game to take them."""
    ActionChains(page.driver).send_keys(*keys).perform()


def stall_the_store(page):
    """Stops the tab's next save at its write to IndexedDB until the page's
    resumeStore(), as a tab the browser starves or pauses in the middle of
    its save."""
    page.js("const store = TessarinStore.store;"
            "window.storeStalled = false;"
            "TessarinStore.store = async () => {"
            "  TessarinStore.store = store;"
            "  window.storeStalled = true;"
            "  await new Promise(resume => { window.resumeStore = resume; });"
            "  return await store(); };")


def wait_until(page, script, what, timeout=10.0):
    deadline = time.monotonic() + timeout
    while not page.js(script):
        if time.monotonic() > deadline:
            raise AssertionError(what)
        time.sleep(0.02)


def note(page):
    """The line below the screen, or None while the page shows none."""
    return page.js("const line = document.getElementById('note');"
                   "return line && !line.hidden ? line.textContent : null;")


class StorageTest(SiteTest):

    def new_page(self, **options):
        page = Page(self.site.url, **options)
        self.addCleanup(page.close)
        self.addCleanup(lambda: self.assertEqual(page.console_errors(), []))
        return page


class SharedTable(StorageTest):
    def test_two_tabs_each_save_an_entry_and_both_stay_whichever_saves_first(self):
        for first, second in (("Ann", "Bob"), ("Bob", "Ann")):
            with self.subTest(first=first):
                tabs = Tabs(self.new_page())
                tabs.open("Ann")
                tabs.open("Bob")
                # Each tab read the table as it opened; the first saves now.
                make_a_high_score(tabs.use(first), first)
                self.assertEqual(quit_and_read(tabs.use(first))[0], "Goodbye!")
                page = tabs.use(second)
                # F6 shows the table as stored now, with the other tab's entry.
                self.assertIn(first, table_shown(page))
                # The table after the new entry is the stored one, merged.
                after_entry = table_names(make_a_high_score(page, second))
                self.assertIn(first, after_entry)
                self.assertIn(second, after_entry)
                self.assertEqual(quit_and_read(page)[0], "Goodbye!")
                tabs.open("later")
                names = table_shown(tabs.use("later"))
                self.assertEqual(sorted(names[:2]), ["Ann", "Bob"])
                self.assertEqual(names[2:], ["nobody"] * 8)

    def test_two_tabs_quitting_at_one_moment_take_turns_and_keep_both(self):
        tabs = Tabs(self.new_page())
        for name in ("Ann", "Bob"):
            tabs.open(name)
            make_a_high_score(tabs.use(name), name)
        # Another holder of the lock keeps both saves waiting, then lets go:
        # the two run at once, as far as the page can tell.
        page = tabs.use("Ann")  # the tabs share one driver: each call goes to the tab in use
        page.js("navigator.locks.request('tessarin.scr',"
                " () => new Promise(release => { window.releaseTurn = release; }));")
        for name in ("Ann", "Bob"):
            tabs.use(name).js("window.dispatchEvent(new KeyboardEvent('keydown', {key: 'n'}));")
        deadline = time.monotonic() + 10
        while page.js("return (await navigator.locks.query()).pending.length") < 2:
            self.assertLess(time.monotonic(), deadline, "the saves never waited for their turn")
            time.sleep(0.02)
        tabs.use("Ann").js("window.releaseTurn()")
        for name in ("Ann", "Bob"):
            tabs.use(name).wait_for_text("Goodbye!")
            self.assertEqual(tabs.use(name).js("return window.tessarin.status().exitStatus"), 0)
        tabs.open("later")
        self.assertEqual(sorted(table_shown(tabs.use("later"))[:2]), ["Ann", "Bob"])


class KeptTable(StorageTest):
    def test_an_idle_tab_closed_after_another_saved_keeps_the_newer_entry(self):
        tabs = Tabs(self.new_page())
        tabs.open("idle")
        tabs.open("player")
        make_a_high_score(tabs.use("player"), "Newer")
        quit_and_read(tabs.use("player"))
        # Leaving the idle tab saves its table, which adds nothing: no table
        # is kept, and the stored one stays.
        tabs.close("idle")
        self.assertEqual(kept_tables(tabs.use("player")), [])
        tabs.open("later")
        self.assertEqual(table_shown(tabs.use("later"))[0], "Newer")

    def test_a_tab_left_with_an_unsaved_entry_has_it_merged_at_the_next_visit(self):
        tabs = Tabs(self.new_page())
        tabs.open("left")
        tabs.open("player")
        make_a_high_score(tabs.use("left"), "Kept")
        self.assertIn("Left:   72", tabs.use("left").text(tabs.use("left").keys("y")))
        make_a_high_score(tabs.use("player"), "Newer")
        quit_and_read(tabs.use("player"))
        tabs.close("left")  # saved as it goes, kept in localStorage
        self.assertEqual(len(kept_tables(tabs.use("player"))), 1)
        tabs.open("later")
        self.assertEqual(sorted(table_shown(tabs.use("later"))[:2]), ["Kept", "Newer"])
        # Merged into IndexedDB at this visit, and no longer kept beside it.
        self.assertEqual(kept_tables(tabs.use("later")), [])
        tabs.use("later").reload()
        self.assertEqual(sorted(table_shown(tabs.use("later"))[:2]), ["Kept", "Newer"])

    def test_an_entry_kept_by_an_open_tab_is_left_to_that_tab(self):
        tabs = Tabs(self.new_page())
        page = tabs.open("player")
        make_a_high_score(page, "Once")
        # Another tab opens while the entry is kept, not saved: the player's
        # tab lives, and the entry is its own to save.
        tabs.open("other")
        self.assertEqual(quit_and_read(tabs.use("player"))[0], "Goodbye!")
        later = tabs.open("later")
        self.assertEqual(table_shown(later)[:2], ["Once", "nobody"])

    def test_a_table_kept_by_an_older_page_adds_only_what_the_store_lacks(self):
        tabs = Tabs(self.new_page())
        page = tabs.open("player")
        make_a_high_score(page, "Stored")
        quit_and_read(page)
        # The older page kept the whole table under one name, with nothing to
        # merge by: an old table of its own with one entry of its own.
        page.js("const table = new Uint8Array(5120);"
                "const put = (at, text) => { table[at] = text.length;"
                "  for (let i = 0; i < text.length; ++i) table[at + 1 + i] = text.charCodeAt(i); };"
                "for (let k = 0; k < 10; ++k) { put(512 * k, 'nobody'); put(512 * k + 256, '0'); }"
                "put(0, 'Old'); put(256, '3');"
                "localStorage.setItem('tessarin.scr', btoa(String.fromCharCode.apply(null, table)));")
        names = table_shown(page)
        self.assertEqual(names[0], "Stored")
        page.reload()
        names = table_shown(page)
        self.assertEqual(names[:2], ["Stored", "Old"])
        self.assertEqual(names[2:], ["nobody"] * 8)
        self.assertEqual(kept_tables(page), [])


class RefusedStorage(StorageTest):
    # Two ways a browser refuses the page its storage: site data blocked in
    # the profile, and IndexedDB failing to open (a private window's).
    CASES = {
        "site data blocked": dict(prefs={"profile.default_content_setting_values.cookies": 2}),
        "indexedDB.open fails": dict(script="IDBFactory.prototype.open = function() {"
                                            "  throw new DOMException('refused', 'SecurityError'); };"),
    }

    def refused_page(self, case):
        options = self.CASES[case]
        page = self.new_page(**({"prefs": options["prefs"]} if "prefs" in options else {}))
        if "script" in options:
            page.driver.get("about:blank")
            page.before_every_document(options["script"])
        return page

    def test_the_game_plays_says_why_and_each_quit_says_scores_not_saved(self):
        for case in self.CASES:
            with self.subTest(case=case):
                page = self.refused_page(case)
                shown = page.text(page.load())
                self.assertIn("Left:   72", shown)
                self.assertEqual(note(page), REFUSED_LINE)
                self.assertIn("Left:   71", page.text(page.keys(Keys.ENTER)))
                for _ in range(2):  # every save fails alike, after playing again too
                    page.keys(Keys.ESCAPE)
                    lines = page.text(page.keys("y")).split("\n")
                    self.assertEqual(lines[:2], ["Access denied - scores not saved.".ljust(80),
                                                 "Goodbye!".ljust(80)])
                    self.assertEqual(page.js("return window.tessarin.status().exitStatus"), 0)
                    self.assertIn("Left:   72", page.text(page.keys(Keys.ENTER)))

    def test_the_table_lasts_while_the_page_is_open(self):
        page = self.refused_page("indexedDB.open fails")
        page.load()
        make_a_high_score(page, "Here")
        lines = quit_and_read(page)
        self.assertEqual(lines[:2], ["Access denied - scores not saved.", "Goodbye!"])
        page.keys(Keys.ENTER)
        self.assertEqual(table_shown(page)[0], "Here")


class FullStorage(StorageTest):
    def test_a_store_that_fills_up_fails_the_save_says_so_and_keeps_the_entry(self):
        page = self.new_page()
        page.driver.get("about:blank")
        page.before_every_document(STORE_FILLS_UP)
        page.load()
        page.js("window.storeIsFull = true")
        make_a_high_score(page, "Kept")
        lines = quit_and_read(page)
        self.assertEqual(lines[:2], ["Disk full - scores not saved.", "Goodbye!"])
        self.assertEqual(note(page), FULL_LINE)
        # Nothing stored, but the entry is kept beside the store, and the
        # next visit with room saves it.
        self.assertEqual(len(kept_tables(page)), 1)
        page.reload()
        self.assertEqual(table_shown(page)[0], "Kept")
        self.assertEqual(kept_tables(page), [])


class KeptAtOnce(StorageTest):
    def test_a_score_entered_outlives_its_tab_hidden_frozen_and_crashed(self):
        Case = collections.namedtuple("Case", "what local_full store_full hidden")
        cases = (
            Case("kept when made", False, False, True),
            Case("localStorage full, crashed in front: IndexedDB kept it", True, False, False),
            Case("kept nowhere when made, kept as the tab hides", True, True, True),
        )
        for case in cases:
            with self.subTest(case=case.what):
                tabs = Tabs(self.new_page())
                filler = tabs.open_other_page("filler")
                if case.local_full:
                    fill_local_storage(filler)
                page = tabs.open("player", STORE_FILLS_UP)
                page.js("window.storeIsFull = arguments[0]", case.store_full)
                make_a_high_score(page, "Kept")
                self.assertEqual(note(page), NOWHERE_LINE if case.store_full else None)
                if case.store_full:  # room again, before the tab is hidden
                    page.js("window.storeIsFull = false")
                    empty_local_storage(tabs.use("filler"))
                tabs.crash("player", case.hidden)
                empty_local_storage(tabs.use("filler"))
                later = tabs.open("later")
                self.assertEqual(table_shown(later)[0], "Kept")
                # Saved at that visit: the next one has it from the store.
                later.reload()
                self.assertEqual(table_shown(later)[:2], ["Kept", "nobody"])

    def test_a_reload_while_local_storage_is_full_keeps_the_score(self):
        tabs = Tabs(self.new_page())
        page = tabs.open("player")
        fill_local_storage(tabs.open_other_page("filler"))
        page = tabs.use("player")
        make_a_high_score(page, "Kept")
        page.reload()
        self.assertEqual(table_shown(page)[0], "Kept")

    def test_a_score_in_a_browser_that_keeps_nothing_says_so_and_the_game_plays_on(self):
        page = self.new_page(prefs={"profile.default_content_setting_values.cookies": 2})
        page.load()
        self.assertEqual(note(page), REFUSED_LINE)
        shown = make_a_high_score(page, "Here")
        self.assertIn("Here", shown)
        self.assertEqual(note(page), NOWHERE_LINE)
        self.assertIn("Left:   72", page.text(page.keys("y")))
        self.assertEqual(table_shown(page)[0], "Here")


class Turns(StorageTest):
    def test_a_stalled_save_keeps_the_other_tabs_entry_in_either_order(self):
        # With turns the other tab waits for the stalled one; without them
        # (a browser without Web Locks) it saves first, and the stalled one,
        # resumed, finds a newer table than it merged with and merges again.
        for turns in (True, False):
            with self.subTest(turns=turns):
                tabs = Tabs(self.new_page())
                for name in ("alice", "bob"):
                    tabs.open(name, None if turns else NO_TURNS)
                    make_a_high_score(tabs.use(name), name)
                alice = tabs.use("alice")
                stall_the_store(alice)
                press(alice, "n")
                wait_until(alice, "return window.storeStalled", "alice's save never wrote")
                bob = tabs.use("bob")
                press(bob, "n")
                if turns:
                    bob.wait_for_text(WAITING_LINE)
                    time.sleep(3)  # longer than any turn was ever waited for
                    self.assertNotIn("Goodbye!", bob.text())
                else:
                    bob.wait_for_text("Goodbye!")
                tabs.use("alice").js("window.resumeStore()")
                for name in ("alice", "bob"):
                    page = tabs.use(name)
                    page.wait_for_text("Goodbye!")
                    self.assertEqual(page.text().split("\n")[0].rstrip(), "Goodbye!")
                    self.assertNotIn(WAITING_LINE, page.text())
                later = tabs.open("later", None if turns else NO_TURNS)
                names = table_shown(later)
                self.assertEqual(sorted(name for name in names if name != "nobody"),
                                 ["alice", "bob"])

    def test_a_wait_for_the_turn_is_told_after_a_second_and_esc_or_ctrl_c_give_it_up(self):
        for name, keys in (("Esc", (Keys.ESCAPE,)), ("Ctrl-C", (Keys.CONTROL, "c"))):
            with self.subTest(key=name):
                page = self.new_page()
                page.load()
                make_a_high_score(page, "Given")
                page.js("navigator.locks.request('tessarin.scr',"
                        " () => new Promise(release => { window.releaseTurn = release; }));")
                press(page, "n")
                started = time.monotonic()
                page.wait_for_text(WAITING_LINE)
                self.assertGreaterEqual(time.monotonic() - started, 0.9)
                if name == "Esc":
                    press(page, *keys)
                else:
                    ActionChains(page.driver).key_down(Keys.CONTROL).send_keys("c") \
                        .key_up(Keys.CONTROL).perform()
                page.wait_for_text("Goodbye!")
                lines = [line.rstrip() for line in page.text().split("\n")]
                self.assertEqual(lines[:2], ["Save given up - scores not saved.", "Goodbye!"])
                # The tab's place in the queue went with the save.
                self.assertEqual(page.js(
                    "return (await navigator.locks.query()).pending"
                    ".filter(lock => lock.name === 'tessarin.scr').length"), 0)
                page.js("window.releaseTurn()")


class ClearedStorage(StorageTest):
    def test_storage_cleared_under_the_open_page_is_made_again_and_the_save_goes_on(self):
        tabs = Tabs(self.new_page())
        page = tabs.open("player")
        make_a_high_score(page, "First")
        self.assertEqual(quit_and_read(page)[0], "Goodbye!")
        page.keys(Keys.ENTER)
        origin = page.url.rstrip("/")
        page.driver.execute_cdp_cmd("Storage.clearDataForOrigin",
                                    {"origin": origin, "storageTypes": "indexeddb"})
        make_a_high_score(page, "Second")
        self.assertEqual(quit_and_read(page)[:1], ["Goodbye!"])
        self.assertIsNone(note(page))
        later = tabs.open("later")
        self.assertEqual(sorted(table_shown(later)[:2]), ["First", "Second"])


if __name__ == "__main__":
    unittest.main()
