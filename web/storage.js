// storage.js - the game's folder and its score file in the browser's
// storage (an Emscripten JavaScript library, linked with --js-library)
//
// Every tab of the page's address shares one IndexedDB; each tab works on a
// copy of the folder in its memory. The store holds the score file with a
// version that every save counts up: a save takes its turn under a lock all
// the tabs share (navigator.locks), brings the file back as stored, and
// stores its own only while the version is still the one it brought back,
// checked and written in one transaction; else the game merges again.
//
// A table with entries not saved yet is kept at once beside the score file
// (IndexedDB, and localStorage as well, which a page being left can still
// write), under this run's own name, until a save stores it; again when the
// tab is hidden, the last moment a phone's browser is sure to give a tab
// before it freezes or discards it. A later run takes the tables of runs
// that have ended (a tab holds a lock of its own while it lives) and ranks
// their entries into the table.
mergeInto(LibraryManager.library, {
  // The end of a run of the program; a library function, not an EM_JS body
  // as the other steps are, so that it brings the store into the build.
  tessarin_run_ended__deps: ["$TessarinStore"],
  tessarin_run_ended: function() { TessarinStore.runEnded(); },

  $TessarinStore__deps: ["$FS"],
  $TessarinStore: {
    // The game's folder. The database is named after it, with the layout the
    // editions before kept the folder in (one store of file records), so
    // that the tables they stored stay the table.
    folder: "/tessarin",
    dbVersion: 21,
    files: "FILE_DATA",
    fileMode: 0o100644,
    // The tabs' turn to save, as the editions before named it too.
    turnLock: "tessarin.scr",
    // A lock each tab holds while it lives: a table kept by a run of a tab
    // whose lock is free was left behind.
    tabLockPrefix: "tessarin.tab.",
    // Tables kept under this prefix and the run's name; the editions before
    // kept one as the page was left under "tessarin.scr", with nothing to
    // merge by, or under the prefix with no version of their own.
    keptPrefix: "tessarin.kept.",
    keptOfOld: "tessarin.scr",
    lines: {
      refused: "This browser does not let the page keep data: scores last until the page is closed.",
      full: "This browser's storage for the page is full: scores last until the page is closed.",
      nowhere: "This browser does not let the page keep data: this score lasts only while the page is open.",
    },
    // A kept table's IndexedDB write may take this long before the game goes
    // on; it goes on being written all the same.
    keepWaitMs: 2000,
    // How long a run waits for the lock of a tab just reloaded or closed,
    // which the browser lets go a moment after the tab has gone.
    endedWaitMs: 300,

    refused: false,     // IndexedDB refused the page at start-up: nothing is stored
    connection: null,   // the open database (a promise), null until opened again
    version: 0,         // of the score file the folder holds, as brought back last
    tab: "",            // this tab's own name, made as it opens
    run: 0,             // this tab's runs of the program so far
    count: 0,           // tables kept by this run, the last one standing
    kept: null,         // this run's kept table {kept, base}, null when all is saved
    adopted: [],        // names of tables left behind that this run answers for
    taken: null,        // tables left behind, taken, not yet handed to the game
    turn: null,         // this save's place in the turn: {granted, release, giveUp, wake}

    path: function() { return TessarinStore.folder + "/tessarin.scr"; },
    keptName: function(run) { return TessarinStore.keptPrefix + TessarinStore.tab + "." + run; },
    key: function(name) { return TessarinStore.folder + "/" + name; },
    leaving: function() { return TessarinPage.leaving(); },
    // Where a save can reach the stored table: the browser gives storage and
    // the page is not being left, which leaves no time to wait for it.
    reachable: function() { return !TessarinStore.refused && !TessarinStore.leaving(); },

    // At start-up: the folder in memory, the game's folder from now on, with
    // the page's instruction file and the stored score file in it; this
    // tab's lock; and the kept table written again as the tab hides.
    open: async function() {
      const S = TessarinStore;
      S.tab = Date.now().toString(36) + "." + Math.random().toString(36).slice(2);
      FS.mkdir(S.folder);
      FS.writeFile(S.folder + "/tessarin.ins", FS.readFile("/page/tessarin.ins"));
      FS.chdir(S.folder);
      document.addEventListener("visibilitychange", () => {
        if (document.visibilityState === "hidden") S.keepAgain();
      });
      window.addEventListener("pagehide", () => S.keepAgain());
      if (navigator.locks) {
        await new Promise(held => navigator.locks.request(S.tabLockPrefix + S.tab, () => {
          held();
          return new Promise(() => {});  // for as long as the tab lives
        }).catch(held));
      }
      try {
        await S.database();
      } catch (failure) {
        S.refused = true;
        console.warn("Tessarin: the browser refuses its storage", failure);
        TessarinPage.note(S.lines.refused);
        return;
      }
      await S.bringBack();
    },

    // The open database, opened again when the browser has closed it (its
    // data cleared, another version wanting it) and made again when gone.
    database: function() {
      const S = TessarinStore;
      if (S.connection) return S.connection;
      const opening = new Promise((opened, failed) => {
        const request = indexedDB.open(S.folder, S.dbVersion);
        request.onupgradeneeded = () => {
          const db = request.result;
          if (!db.objectStoreNames.contains(S.files))
            db.createObjectStore(S.files).createIndex("timestamp", "timestamp", { unique: false });
        };
        request.onsuccess = () => {
          const db = request.result;
          const gone = () => { if (S.connection === opening) S.connection = null; };
          db.onclose = gone;
          db.onversionchange = () => { db.close(); gone(); };
          opened(db);
        };
        request.onerror = () => failed(request.error);
      });
      S.connection = opening;
      opening.catch(() => { if (S.connection === opening) S.connection = null; });
      return opening;
    },

    // Runs `work(files, answer, on, transaction)` in one transaction of the
    // file store; resolves with answer.value once it has committed.
    // `on(request, then)` goes on in the transaction when a request succeeds. A transaction that
    // fails for any reason but room or a refusal is tried once more on a
    // database opened again.
    transact: async function(mode, work) {
      const S = TessarinStore;
      for (let tries = 1; ; ++tries) {
        try {
          const db = await S.database();
          return await new Promise((done, failed) => {
            const transaction = db.transaction(S.files, mode);
            const answer = {};
            const guard = step => {
              try {
                step();
              } catch (failure) {
                answer.failure = failure;
                transaction.abort();
              }
            };
            const on = (request, then) => { request.onsuccess = () => guard(() => then(request.result)); };
            transaction.oncomplete = () => done(answer.value);
            transaction.onabort = () => failed(answer.failure || transaction.error ||
                                               new DOMException("aborted", "AbortError"));
            guard(() => work(transaction.objectStore(S.files), answer, on, transaction));
          });
        } catch (failure) {
          if (tries > 1 || S.full(failure) || S.refusal(failure)) throw failure;
          if (S.connection) S.connection.then(db => db.close(), () => {});
          S.connection = null;
        }
      }
    },
    full: function(failure) { return !!failure && failure.name === "QuotaExceededError"; },
    refusal: function(failure) {
      return !!failure && (failure.name === "SecurityError" || failure.name === "InvalidAccessError");
    },

    // What a failed write answers the game, the line below the screen saying
    // why the scores do not last: room in its own words.
    failed: function(failure) {
      const S = TessarinStore;
      console.warn("Tessarin: the browser's storage failed", failure);
      TessarinPage.note(S.full(failure) ? S.lines.full : S.lines.refused);
      return S.full(failure) ? {{{ cDefine('ENOSPC') }}} : {{{ cDefine('EIO') }}};
    },

    // Waits up to waitMs for this tab's turn; 1 once it has it. The request
    // stays in the queue between calls, so the tab keeps its place. Where
    // there is nothing to write to or no time to wait, nor any turns (a
    // browser without Web Locks), the turn is there at once.
    takeTurn: async function(waitMs) {
      const S = TessarinStore;
      if (!navigator.locks || !S.reachable()) return 1;
      let turn = S.turn;
      if (!turn) {
        turn = S.turn = { granted: false, release: null, giveUp: new AbortController(), wake: null };
        navigator.locks.request(S.turnLock, { signal: turn.giveUp.signal }, () => {
          if (S.turn !== turn) return null;  // given up as it came
          turn.granted = true;
          if (turn.wake) turn.wake();
          return new Promise(release => { turn.release = release; });
        }).catch(() => {});  // given up
      }
      if (!turn.granted) {
        await new Promise(wake => {
          turn.wake = wake;
          setTimeout(wake, waitMs);
        });
      }
      return turn.granted ? 1 : 0;
    },
    endTurn: function() {
      const turn = TessarinStore.turn;
      TessarinStore.turn = null;
      if (!turn) return;
      if (turn.release) turn.release();
      else turn.giveUp.abort();
    },

    // Puts the score file as stored now into the folder, and notes its
    // version; a store without it leaves the folder's, at version 0.
    bringBack: async function() {
      const S = TessarinStore;
      if (!S.reachable()) return;
      try {
        const entry = await S.transact("readonly", (files, answer, on) => {
          on(files.get(S.path()), found => { answer.value = found; });
        });
        S.version = (entry && entry.version) || 0;
        if (entry && entry.contents) FS.writeFile(S.path(), entry.contents);
      } catch (failure) {
        console.warn("Tessarin: the stored scores could not be read", failure);
      }
    },

    // Stores the folder's score file, in one transaction with the check that
    // the store holds the version brought back: 0, -1 for a newer table
    // there, or the errno. What this run kept goes in the same transaction.
    store: async function() {
      const S = TessarinStore;
      // The first table stored asks the browser to keep the page's storage
      // even when the device runs short of room.
      TessarinPage.keepScores();
      if (S.refused) return {{{ cDefine('EACCES') }}};
      if (S.leaving()) return 0;  // kept as the save began, for the next visit
      const contents = FS.readFile(S.path());
      const next = S.version + 1;
      const mine = S.keptNames();
      // Gone from localStorage first: should the tab end now, IndexedDB
      // still keeps the table until the transaction has stored it.
      S.unkeepLocally();
      try {
        const stored = await S.transact("readwrite", (files, answer, on) => {
          on(files.get(S.path()), entry => {
            answer.value = ((entry && entry.version) || 0) === S.version;
            if (!answer.value) return;
            files.put({ timestamp: new Date(), mode: S.fileMode, contents, version: next }, S.path());
            for (const name of mine) files.delete(S.key(name));
          });
        });
        if (!stored) {
          S.keepLocally();
          return -1;
        }
        S.version = next;
        S.kept = null;
        S.adopted = [];
        return 0;
      } catch (failure) {
        S.keepLocally();
        return S.failed(failure);
      }
    },

    // The names this run's tables are kept under: its own, and those left
    // behind that it took.
    keptNames: function() {
      return [TessarinStore.keptName(TessarinStore.run)].concat(TessarinStore.adopted);
    },

    // Keeps this run's table, or that it has nothing to keep (kept null):
    // in localStorage at once, and in IndexedDB, whose write the game waits
    // for unless the page is being left. Kept nowhere: the line says so.
    keep: async function(kept, base) {
      const S = TessarinStore;
      if (!kept && !S.kept && S.adopted.length === 0) return;
      S.kept = kept ? { kept, base, count: ++S.count, left: S.leaving() } : null;
      if (!kept) S.unkeepLocally();
      const local = S.keepLocally();
      if (S.refused) {
        if (kept && !local) TessarinPage.note(S.lines.nowhere);
        return;
      }
      const written = S.keepInStore();
      if (S.leaving()) return;
      const stored = await Promise.race([written, new Promise(late => setTimeout(late, S.keepWaitMs, null))]);
      if (kept && !local && stored === false) TessarinPage.note(S.lines.nowhere);
    },
    // The kept table (or none) into IndexedDB, the tables taken from ended
    // runs, which it covers, out; true once written.
    keepInStore: function() {
      const S = TessarinStore;
      const record = S.kept && S.keptRecord(S.kept);
      const adopted = S.adopted.slice();
      return S.transact("readwrite", (files, answer, on, transaction) => {
        if (record) files.put(record, S.key(S.keptName(S.run)));
        else files.delete(S.key(S.keptName(S.run)));
        for (const name of adopted) files.delete(S.key(name));
        // Committed now, not once this tab has seen the requests succeed: a
        // tab hidden may be frozen before it sees anything again.
        if (transaction.commit) transaction.commit();
      }).then(() => {
        S.adopted = S.adopted.filter(name => !adopted.includes(name));
        return true;
      }, failure => {
        console.warn("Tessarin: the scores could not be kept", failure);
        return false;
      });
    },
    // A kept table as a file record, so that the editions before read it as
    // a file of the folder, the two tables one after the other.
    keptRecord: function(table) {
      const S = TessarinStore;
      const contents = new Uint8Array(table.kept.length * 2);
      contents.set(table.kept);
      if (table.base) contents.set(table.base, table.kept.length);
      return { timestamp: new Date(), mode: S.fileMode, contents, tab: S.tab, run: S.run,
               count: table.count, left: table.left, size: table.kept.length, based: !!table.base };
    },
    // This run's table in localStorage; true when it holds it (or there is
    // nothing to hold).
    keepLocally: function() {
      const S = TessarinStore;
      if (!S.kept) return true;
      const text = bytes => btoa(String.fromCharCode.apply(null, bytes));
      try {
        localStorage.setItem(S.keptName(S.run), JSON.stringify({
          tab: S.tab, run: S.run, count: S.kept.count, left: S.kept.left, kept: text(S.kept.kept),
          base: text(S.kept.base) }));
        return true;
      } catch (failure) {
        return false;
      }
    },
    unkeepLocally: function() {
      try {
        localStorage.removeItem(TessarinStore.keptName(TessarinStore.run));
      } catch (failure) {
        // No localStorage: nothing kept there.
      }
    },
    // As the tab is hidden or left: what this run keeps, written again, as
    // left behind once the page is being left.
    keepAgain: function() {
      const S = TessarinStore;
      if (!S.kept) return;
      S.kept.left = S.leaving();
      S.keepLocally();
      if (!S.refused) S.keepInStore();
    },

    // The program has ended: what this run kept and did not save is left
    // for the next run, as a tab's that has ended.
    runEnded: function() {
      const S = TessarinStore;
      ++S.run;
      S.kept = null;
      S.count = 0;
      S.adopted = [];
    },

    // The next table left behind by a run that has ended, into the game's
    // memory; 0 when none is left, 1 when only the table kept is known, 2
    // with the table it was made on. This run answers for each from then on.
    takeKept: async function(kept, base, size) {
      const S = TessarinStore;
      if (!S.reachable()) return 0;
      if (S.taken === null) S.taken = await S.takeLeftBehind(size);
      const next = S.taken.shift();
      if (!next) {
        S.taken = null;
        return 0;
      }
      HEAPU8.set(next.kept, kept);
      if (next.base) HEAPU8.set(next.base, base);
      return next.base ? 2 : 1;
    },

    // Every table of an ended run, from IndexedDB and localStorage (the
    // newer of the two where both hold a run's), made this run's in
    // IndexedDB while that tab's lock is held, so that no two runs take one.
    takeLeftBehind: async function(size) {
      const S = TessarinStore;
      const found = new Map();  // name -> {tab, run, count, kept, base}
      const offer = (name, table) => {
        const there = found.get(name);
        if (table.kept.length === size && (!table.base || table.base.length === size) &&
            (!there || table.count > there.count))
          found.set(name, table);
      };
      try {
        const prefix = S.key(S.keptPrefix);
        const range = IDBKeyRange.bound(prefix, prefix + "\uffff");
        const stored = await S.transact("readonly", (files, answer, on) => {
          on(files.getAllKeys(range), keys => on(files.getAll(range), records => {
            answer.value = records.map((record, i) => [keys[i].slice(S.folder.length + 1), record]);
          }));
        });
        // (No destructuring in these loops: Emscripten's minifier drops it.)
        for (const named of stored) {
          const name = named[0], record = named[1];
          if (!record.contents || !record.size) continue;
          offer(name, { tab: record.tab, run: record.run, count: record.count || 0,
                        left: !!record.left, local: name,
                        kept: record.contents.slice(0, record.size),
                        base: record.based ? record.contents.slice(record.size, 2 * record.size)
                                           : null });
        }
      } catch (failure) {
        console.warn("Tessarin: the kept scores could not be read", failure);
        return [];
      }
      for (const named of S.keptLocally()) offer(named[0], named[1]);
      const taken = [];
      for (const named of found) {
        const name = named[0], table = named[1];
        // This run's own, and those it took; another run of this tab has ended.
        if (table.tab === S.tab ? table.run === S.run : !(await S.ended(table))) continue;
        if (await S.adopt(name, table)) taken.push(table);
      }
      return taken;
    },
    // The tables localStorage keeps, by name; those of the editions before too.
    keptLocally: function() {
      const S = TessarinStore;
      const tables = [];
      const bytes = text => Uint8Array.from(atob(text), c => c.charCodeAt(0));
      try {
        for (let i = 0; i < localStorage.length; ++i) {
          const name = localStorage.key(i);
          if (name !== S.keptOfOld && !name.startsWith(S.keptPrefix)) continue;
          try {
            const text = localStorage.getItem(name);
            const old = name === S.keptOfOld;
            const left = old ? { kept: text, base: null } : JSON.parse(text);
            // In IndexedDB the old one's name would be the score file's.
            tables.push([old ? S.keptPrefix + "of-old" : name,
                         { tab: left.tab || name, run: left.run, count: left.count || 0,
                           left: old || !left.tab || !!left.left, local: name,
                           kept: bytes(left.kept), base: left.base ? bytes(left.base) : null }]);
          } catch (failure) {
            // Not a table: nothing to merge.
          }
        }
      } catch (failure) {
        // No localStorage: nothing was left there.
      }
      return tables;
    },
    // Whether the tab that kept a table has ended: its lock is free, at once
    // or within a moment (a tab just reloaded lets go of it as it goes). A
    // browser without Web Locks cannot tell: a table counts as left behind
    // once its tab kept it as it was left (and the editions before kept
    // tables then only).
    ended: function(table) {
      const S = TessarinStore;
      const tab = table.tab;
      if (!navigator.locks) return Promise.resolve(table.left);
      const giveUp = new AbortController();
      const timer = setTimeout(() => giveUp.abort(), S.endedWaitMs);
      return navigator.locks.request(S.tabLockPrefix + tab, { signal: giveUp.signal }, () => true)
        .then(free => { clearTimeout(timer); return free; }, () => false);
    },
    // Makes a table left behind this run's: in IndexedDB under its own
    // name, as this run's, and out of localStorage; false when another run
    // took it first.
    adopt: async function(name, table) {
      const S = TessarinStore;
      const claim = async () => {
        const record = S.keptRecord(table);
        const taken = await S.transact("readwrite", (files, answer, on) => {
          on(files.get(S.key(name)), there => {
            answer.value = !there || (there.tab === table.tab && there.run === table.run);
            if (answer.value) files.put(record, S.key(name));
          });
        });
        if (!taken) return false;
        try {
          localStorage.removeItem(table.local);
        } catch (failure) {
          // No localStorage: it was kept in IndexedDB only.
        }
        S.adopted.push(name);
        return true;
      };
      try {
        if (!navigator.locks || table.tab === S.tab) return await claim();
        return await navigator.locks.request(S.tabLockPrefix + table.tab, { ifAvailable: true },
                                             lock => lock ? claim() : false);
      } catch (failure) {
        console.warn("Tessarin: a kept table could not be taken", failure);
        return false;
      }
    },
  },
});
