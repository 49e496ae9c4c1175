// storage.js - the flush of a file in the browser edition (an Emscripten
// JavaScript library, linked with --js-library)
//
// A flush writes the game's folder through to IndexedDB and waits until it
// is stored, as the library's own does: a failure there is a failed save.
// While the page is being left there is no time to wait: the flush returns
// at once, and the page keeps the score file in its synchronous storage
// until the next visit puts it into IndexedDB.
mergeInto(LibraryManager.library, {
  fd_sync__sig: "ii",
  fd_sync: function(fd) {
    var stream = SYSCALLS.getStreamFromFD(fd);
    var mount = stream.node.mount;
    if (TessarinPage.leaving() || !mount.type.syncfs) return 0;
    return Asyncify.handleSleep(function(wakeUp) {
      mount.type.syncfs(mount, false, function(failure) {
        wakeUp(failure ? {{{ cDefine('EIO') }}} : 0);
      });
    });
  },
});
