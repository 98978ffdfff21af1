// The saved values in the browser's IndexedDB, one record per key: {key, type: "int" or "float", value}.
// They are read before main() runs. Each commit from the game is one readwrite transaction, started and
// committed at the write, so the browser has it in its own storage within milliseconds, whatever happens
// to the tab afterwards. Runs on the page's main thread (the game's writes are sent there).

Module.tramPrefs = (function () {
  const kDatabase = "tram-prefs";
  const kStore = "values";
  let db = null;
  let records = [];
  let readError = "";
  // Records not yet known to be stored, by key: those of transactions still running and those of
  // transactions that failed. Each new transaction carries them all, so a failed write goes in with the
  // next one, and a later value of a key replaces an earlier one.
  const unsaved = new Map();
  let failing = false;
  // For the page's tests: transactions started, completed and failed, and how long each took to commit.
  const state = { started: 0, completed: 0, failed: 0, commitMs: [] };

  function fail(error) {
    state.failed += 1;
    if (!failing)
      console.warn("prefs: cannot keep the saved progress in this browser's storage (" + error +
        "); it is kept in memory and saved with the next change");
    failing = true;
  }

  // JSON has no infinities or negative zero; the game's format writes them as these.
  function floatText(value) {
    if (value === Infinity) return '"inf"';
    if (value === -Infinity) return '"-inf"';
    if (Object.is(value, -0)) return "-0.0";
    return String(value);
  }

  function floatValue(json) {
    if (json === "inf") return Infinity;
    if (json === "-inf") return -Infinity;
    return json;
  }

  function write() {
    if (!db || unsaved.size === 0) return;
    const batch = Array.from(unsaved.values());
    const began = performance.now();
    let transaction;
    try {
      transaction = db.transaction(kStore, "readwrite");
      const store = transaction.objectStore(kStore);
      for (const record of batch) store.put(record);
    } catch (error) {
      fail(error);
      return;
    }
    state.started += 1;
    transaction.oncomplete = function () {
      for (const record of batch)
        if (unsaved.get(record.key) === record) unsaved.delete(record.key);
      state.completed += 1;
      if (state.commitMs.length < 1000) state.commitMs.push(performance.now() - began);
      if (failing) console.log("prefs: saving to this browser's storage works again");
      failing = false;
    };
    // An error in a request aborts the transaction, so this hears every failure once.
    transaction.onabort = function () {
      fail(transaction.error || "the transaction was aborted");
    };
    // Sent now rather than when this task ends: the sooner the browser has it, the less a kill can lose.
    if (transaction.commit) transaction.commit();
  }

  return {
    state: state,

    // Opens the database and reads every record; `done` runs either way.
    load: function (done) {
      let request;
      try {
        request = indexedDB.open(kDatabase, 1);
      } catch (error) {
        readError = String(error);
        done();
        return;
      }
      request.onupgradeneeded = function () {
        request.result.createObjectStore(kStore, { keyPath: "key" });
      };
      request.onerror = function () {
        readError = String(request.error);
        done();
      };
      request.onsuccess = function () {
        const opened = request.result;
        let read;
        try {
          read = opened.transaction(kStore, "readonly").objectStore(kStore).getAll();
        } catch (error) {
          readError = String(error);
          done();
          return;
        }
        read.onsuccess = function () {
          records = read.result;
          db = opened;
          done();
        };
        read.onerror = function () {
          readError = String(read.error);
          done();
        };
      };
    },

    // The records read at start as {"ints": {...}, "floats": {...}}, or "" with `readError` set when the
    // storage could not be read. A record that is not a saved value is left out with a console line.
    body: function () {
      if (!db) return "";
      const ints = [];
      const floats = [];
      for (const record of records) {
        const key = record && typeof record.key === "string" ? JSON.stringify(record.key) : null;
        const value = record && record.value;
        if (key && record.type === "int" && Number.isInteger(value) && value >= -2147483648 && value <= 2147483647)
          ints.push(key + ":" + value);
        else if (key && record.type === "float" && typeof value === "number" && !Number.isNaN(value))
          floats.push(key + ":" + floatText(value));
        else
          console.warn("prefs: left out a stored record that is not a saved value: " + JSON.stringify(record));
      }
      records = [];
      return '{"ints":{' + ints.join(",") + '},"floats":{' + floats.join(",") + "}}";
    },

    readError: function () {
      return readError || "the browser's storage did not open";
    },

    // Stores the values of one commit, in the same format as body(), in one transaction.
    put: function (text) {
      const changed = JSON.parse(text);
      for (const key of Object.keys(changed.ints)) unsaved.set(key, { key: key, type: "int", value: changed.ints[key] });
      for (const key of Object.keys(changed.floats))
        unsaved.set(key, { key: key, type: "float", value: floatValue(changed.floats[key]) });
      write();
    },

    // Tries the writes that failed once more (the tab is being hidden and may not come back).
    retry: write,
  };
})();

Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  addRunDependency("tram-prefs");
  Module.tramPrefs.load(function () {
    removeRunDependency("tram-prefs");
  });
});
