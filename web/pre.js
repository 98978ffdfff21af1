// Runs inside the game's module before main(): the data folder on IndexedDB, and the trace's device
// whose lines go to the page's console. (The saved values have records of their own: prefs_records.js.)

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

  // The data folder is read from IndexedDB before main() runs: the analytics events, and the saved
  // progress of the older format, which the store carries into its records.
  FS.mkdir("/data");
  FS.mount(IDBFS, {}, "/data");
  addRunDependency("tram-data");
  FS.syncfs(true, function (error) {
    if (error)
      console.warn("data: this browser's storage cannot be read (" + error + "); files last only while the page is open");
    removeRunDependency("tram-data");
  });
});

// Carries the data folder to IndexedDB; the game asks for it when the page is hidden. One sync runs at a
// time; a request that comes in meanwhile is carried by one more sync after it. `requested` and `done`
// count requests asked for and carried.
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
          console.warn("data: cannot keep the data folder in this browser's storage (" + error + ")");
      } else {
        state.done = covering;
      }
      if (state.requested > covering) run();
    });
  };
  run();
};
