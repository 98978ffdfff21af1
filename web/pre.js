// Runs inside the game's module before main(): the data folder on IndexedDB, and the trace's device
// whose lines go to the page's console.

Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  // Each trace line (one JSON object) reaches the page whole, however the writes cut it.
  const decoder = new TextDecoder();
  let pending = "";
  const device = FS.makedev(64, 0);
  FS.registerDevice(device, {
    open: function () {},
    close: function () {},
    write: function (stream, buffer, offset, length) {
      pending += decoder.decode(buffer.slice(offset, offset + length), { stream: true });
      let end;
      while ((end = pending.indexOf("\n")) >= 0) {
        const line = pending.slice(0, end);
        pending = pending.slice(end + 1);
        if (Module.onTraceLine) Module.onTraceLine(line);
      }
      return length;
    },
  });
  FS.mkdev("/dev/tram-trace", device);

  // The saved progress is read from IndexedDB before main() runs.
  FS.mkdir("/data");
  FS.mount(IDBFS, {}, "/data");
  addRunDependency("tram-data");
  FS.syncfs(true, function (error) {
    if (error)
      console.warn("prefs: this browser's storage cannot be read (" + error + "); progress lasts only while the page is open");
    removeRunDependency("tram-data");
  });
});

// Carries the data folder to IndexedDB. One sync runs at a time; writes that come in meanwhile are
// carried by one more sync after it. `requested` and `done` count writes asked for and carried.
Module.tramPersistState = { requested: 0, done: 0, running: false, failed: 0 };
Module.tramPersist = function () {
  const state = Module.tramPersistState;
  state.requested += 1;
  if (state.running) return;
  const run = function () {
    const covering = state.requested;
    state.running = true;
    FS.syncfs(false, function (error) {
      state.running = false;
      if (error) {
        // Said once: every later write would fail the same way.
        if (state.failed++ === 0)
          console.warn("prefs: cannot keep the saved progress in this browser's storage (" + error + ")");
      } else {
        state.done = covering;
      }
      if (state.requested > covering) run();
    });
  };
  run();
};

// The saved-progress file as the page has it now, for the page's tests.
Module.tramReadSaved = function () {
  try {
    return FS.readFile("/data/prefs.json", { encoding: "utf8" });
  } catch (e) {
    return "";
  }
};
