// storage.js - the game's folder in the browser's storage (an Emscripten
// JavaScript library, linked with --js-library)
//
// Every tab of the page's address shares one IndexedDB; each tab works on a
// copy of the folder in its memory (IDBFS). A save takes its turn under a
// lock all the tabs share (navigator.locks), reads the score file back from
// IndexedDB, and once the file is written writes the folder through there;
// a failure there is a failed save. Each flush of a file writes the folder
// through too, as the library's own does, so that the default table made at
// start-up is stored; a flush that fails only says so on the page, the save
// it belongs to fails at its end. While the page is being left there is no
// time to wait: the page keeps the table, with the table it was made from,
// in its synchronous storage until the next visit merges it into IndexedDB.
mergeInto(LibraryManager.library, {
  $TessarinStore__deps: ["$FS", "$IDBFS"],
  $TessarinStore: {
    path: "/tessarin/tessarin.scr",
    // Tables left behind are kept under this prefix and a name of the tab's
    // own, so that tabs left at once do not keep over each other; the
    // editions before kept one under "tessarin.scr", with nothing to merge by.
    keptPrefix: "tessarin.kept.",
    keptOfOld: "tessarin.scr",
    refusedLine: "This browser does not let the page keep data: scores last until the page is closed.",
    // IndexedDB refused the page at start-up: the folder lives in memory only.
    refused: false,
    release: null,  // ends this tab's turn
    // The score file as the save made while the page was being left found it
    // (null when there was none); undefined while no such save has run.
    leavingBase: undefined,
    taken: null,  // tables left behind, taken under the lock, not yet merged

    failed: function(failure) {
      console.warn("Tessarin: the browser's storage failed", failure);
      TessarinPage.note(TessarinStore.refusedLine);
    },
    refuse: function(failure) {
      TessarinStore.refused = true;
      TessarinStore.failed(failure);
    },
    errno: function(failure) {
      return failure && failure.name === "QuotaExceededError" ? {{{ cDefine('ENOSPC') }}}
                                                              : {{{ cDefine('EIO') }}};
    },
    refusedErrno: {{{ cDefine('EACCES') }}},

    // Writes the folder through to IndexedDB; answers 0, or the errno.
    writeThrough: function() {
      if (TessarinStore.refused) return Promise.resolve(TessarinStore.refusedErrno);
      const mount = FS.lookupPath("/tessarin").node.mount;
      return new Promise(done => mount.type.syncfs(mount, false, failure => {
        if (failure) TessarinStore.failed(failure);
        done(failure ? TessarinStore.errno(failure) : 0);
      }));
    },

    // Waits for this tab's turn, for at most waitMs; then goes on alone, as
    // the terminal's file lock does. Browsers without Web Locks have no turn.
    takeTurn: function(waitMs) {
      if (!navigator.locks) return Promise.resolve();
      return new Promise(granted => {
        const giveUp = new AbortController();
        const timer = setTimeout(() => giveUp.abort(), waitMs);
        navigator.locks.request("tessarin.scr", { signal: giveUp.signal }, () => {
          clearTimeout(timer);
          granted();
          return new Promise(release => { TessarinStore.release = release; });
        }).catch(() => granted());
      });
    },
    endTurn: function() {
      const release = TessarinStore.release;
      TessarinStore.release = null;
      if (release) release();
    },

    // Puts the score file as IndexedDB holds it now into the folder; where
    // that fails, the folder's stays and the console says why. A store
    // without the file leaves the folder's too.
    bringBack: function() {
      const mount = FS.lookupPath("/tessarin").node.mount;
      return new Promise(done => IDBFS.getDB(mount.mountpoint, (failure, db) => {
        if (failure) return done(failure);
        try {
          const files = db.transaction([IDBFS.DB_STORE_NAME], "readonly")
                          .objectStore(IDBFS.DB_STORE_NAME);
          IDBFS.loadRemoteEntry(files, TessarinStore.path, (failure, entry) => {
            if (failure || !entry) return done(failure || null);
            IDBFS.storeLocalEntry(TessarinStore.path, entry, failure => done(failure || null));
          });
        } catch (failure) {
          done(failure);
        }
      })).then(failure => {
        if (failure) console.warn("Tessarin: the stored scores could not be read", failure);
      });
    },

    // As the page is left after a save: the table it saved and the one it
    // was made from, unless it adds nothing.
    keepLeft: function() {
      const base = TessarinStore.leavingBase;
      TessarinStore.leavingBase = undefined;
      if (base === undefined) return;
      try {
        const kept = FS.readFile(TessarinStore.path);
        if (base !== null && kept.length === base.length && kept.every((b, i) => b === base[i]))
          return;
        const text = bytes => btoa(String.fromCharCode.apply(null, bytes));
        const tab = Date.now().toString(36) + "." + Math.random().toString(36).slice(2);
        localStorage.setItem(TessarinStore.keptPrefix + tab,
                             JSON.stringify({ kept: text(kept), base: base && text(base) }));
      } catch (failure) {
        // No storage at all: the table goes with the page.
      }
    },

    // Every table left behind, taken out of localStorage under the lock, so
    // that no two tabs merge the same one.
    takeKept: async function(size) {
      await TessarinStore.takeTurn(3000);
      const found = [];
      try {
        const bytes = text => Uint8Array.from(atob(text), c => c.charCodeAt(0));
        const names = [];
        for (let i = 0; i < localStorage.length; ++i) names.push(localStorage.key(i));
        for (const name of names) {
          if (name !== TessarinStore.keptOfOld && !name.startsWith(TessarinStore.keptPrefix))
            continue;
          const text = localStorage.getItem(name);
          localStorage.removeItem(name);
          try {
            const left = name === TessarinStore.keptOfOld ? { kept: text, base: null }
                                                          : JSON.parse(text);
            const table = { kept: bytes(left.kept), base: left.base ? bytes(left.base) : null };
            if (table.kept.length === size && (!table.base || table.base.length === size))
              found.push(table);
          } catch (failure) {
            // Not a table: nothing to merge.
          }
        }
      } catch (failure) {
        // No localStorage: nothing was left behind.
      }
      TessarinStore.endTurn();
      return found;
    },
  },

  fd_sync__deps: ["$TessarinStore"],
  fd_sync__sig: "ii",
  fd_sync: function(fd) {
    var stream = SYSCALLS.getStreamFromFD(fd);
    if (TessarinStore.refused || TessarinPage.leaving() || !stream.node.mount.type.syncfs) return 0;
    return Asyncify.handleSleep(function(wakeUp) {
      TessarinStore.writeThrough().then(function() { wakeUp(0); });
    });
  },
});
