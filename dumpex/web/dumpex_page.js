// The DUMPEX page: the visitor picks or drops a file, the page asks the DUMPEX module (in a
// worker) which way it will go and under which name, runs the program on the file in a fresh
// worker and offers what it writes as a download. Nothing is sent anywhere.
//
// The module is the build with the SIMD128 kernels where WebAssembly.validate takes a SIMD
// instruction, else the portable build. The worker writes the output to a file of the
// origin-private file system, which lives on disk, and the download is that file; the file is
// removed when the next conversion starts, the result is given up or the page is left, and a
// page that opens removes the files of pages that are gone (each page holds a Web Lock while it
// is open). Where the browser has no such file system, the worker hands the output over in
// pieces, gathered here into a Blob.
//
// For tests, document.body.dataset.state says where the page stands: idle (nothing chosen),
// ready (a file is chosen), converting, done (a download is offered), usage (Convert without a
// file showed the program's usage text) or failed.
'use strict';

(function () {
  // A module of one function that returns i8x16.splat(0): valid only where SIMD128 is.
  const kSimdProbe = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2,
                                     1, 0, 10, 8, 1, 6, 0, 65, 0, 253, 15, 11]);
  const kWorkerScript = WebAssembly.validate(kSimdProbe) ? 'dumpex_worker.js'
                                                         : 'dumpex_worker_portable.js';
  const kStartLength = 256;          // bytes the program reads for its first line
  const kProgressFrom = 1 << 20;     // files from this size on show a progress bar
  const kBlobStep = 32 << 20;        // gathered output is folded into one Blob this often
  const kBinaryToHex = 1;
  const kCauseName = 1;           // dumped for its name (dumpex::web::DirectionCause)
  const kCauseOtherDumpForm = 3;  // a dump of a form that is never read back
  const kStoredPrefix = 'dumpex-output-';  // the stored outputs: prefix, page id, '-', count
  const kLockPrefix = 'dumpex-page-';      // the lock each open page holds: prefix, page id

  const page = {
    file: document.getElementById('file'),
    drop: document.getElementById('drop'),
    chosen: document.getElementById('chosen'),
    perLine: document.getElementById('per-line'),
    rotate: document.getElementById('rotate'),
    dollar: document.getElementById('dollar'),
    escaped: document.getElementById('escaped'),
    convert: document.getElementById('convert'),
    command: document.getElementById('command'),
    progress: document.getElementById('progress'),
    status: document.getElementById('status'),
    usage: document.getElementById('usage'),
    failure: document.getElementById('failure'),
    result: document.getElementById('result'),
    download: document.getElementById('download'),
  };

  // The worker is made from a blob of the page's own, which keeps the page's
  // Content-Security-Policy (a worker started from its file's address would take the policy of
  // that file's response, none): it loads the module's script by its address, and the module
  // its .wasm beside that. A script that cannot be loaded is told as worker.js tells a missing
  // module, with the server's answer to a second asking.
  const kWorkerUrl = new URL(kWorkerScript, location.href).href;
  const kModuleUrl = kWorkerUrl.replace(/\.js$/, '.wasm');
  const kWorkerBlob = URL.createObjectURL(new Blob([
    'var Module = {locateFile: (name) => new URL(name, ' + JSON.stringify(kWorkerUrl) + ').href,\n' +
    '              moduleUrl: ' + JSON.stringify(kModuleUrl) + '};\n' +
    'try {\n' +
    '  importScripts(' + JSON.stringify(kWorkerUrl) + ');\n' +
    '} catch (error) {\n' +
    '  const file = ' + JSON.stringify(kWorkerScript) + ';\n' +
    '  fetch(' + JSON.stringify(kWorkerUrl) + ', {method: "HEAD", cache: "no-store"}).then(\n' +
    '      (response) => postMessage(response.ok ? {kind: "broken", message: String(error)}\n' +
    '          : {kind: "missing", file, status: response.status, statusText: response.statusText}),\n' +
    '      () => postMessage({kind: "missing", file, status: 0, statusText: ""}));\n' +
    '}\n'], {type: 'text/javascript'}));

  // Starts a worker of the module, or gives null when the browser refuses after telling why.
  function startWorker() {
    try {
      return new Worker(kWorkerBlob);
    } catch (e) {
      showBrokenWorker(e);
      return null;
    }
  }
  let chosen = null;       // the visitor's File, or null
  let inspection = null;   // {direction, names} for the chosen file
  let running = null;      // the worker of the conversion under way
  let downloadUrl = null;  // the object URL of the offered result
  let storedName = null;   // the file of the last conversion's output, or null
  let removal = Promise.resolve();  // settles when the files given up are removed
  let storedCount = 0;     // conversions that stored their output
  const pageId = Math.random().toString(36).slice(2) + Date.now().toString(36);
  let broken = false;      // the module could not run: the page's notice stays

  // The outcome a state shows takes the focus, which would fall to the page while Convert was
  // disabled.
  function setState(state) {
    document.body.dataset.state = state;
    if (state === 'done') page.download.focus();
    if (state === 'usage') page.usage.focus();
    if (state === 'failed') page.failure.focus();
  }

  function sizeText(bytes) {
    if (bytes < 1024) return bytes + (bytes === 1 ? ' byte' : ' bytes');
    const units = ['KiB', 'MiB', 'GiB'];
    let value = bytes / 1024;
    let unit = 0;
    while (value >= 1024 && unit < units.length - 1) {
      value /= 1024;
      ++unit;
    }
    return value.toFixed(1) + ' ' + units[unit];
  }

  // The program's arguments after the two names, as the options stand.
  function optionArguments() {
    const args = [];
    const perLine = page.perLine.value.trim();
    if (perLine !== '') args.push(perLine);
    if (page.rotate.checked) args.push('/R');
    if (page.dollar.checked) args.push('/I');
    return args;
  }

  function outputName() {
    return inspection.names[page.escaped.checked ? 1 : 0];
  }

  // Blanks in a name would split it on a real command line; shown quoted there.
  function shown(name) {
    return /[\s"]/.test(name) ? '"' + name + '"' : name;
  }

  // The root of the origin-private file system (a promise; rejected where there is none).
  function storageRoot() {
    return navigator.storage && navigator.storage.getDirectory
        ? navigator.storage.getDirectory() : Promise.reject(new Error('no such file system'));
  }

  // Removes the file of the last conversion's output, when there is one (removal says when).
  function removeStored() {
    if (storedName === null) return;
    const name = storedName;
    storedName = null;
    removal = removal.then(() => storageRoot()).then((root) => root.removeEntry(name))
        .catch(() => {});
  }

  // Holds this page's lock while it is open and removes the stored outputs of pages whose lock is
  // no longer held: pages closed before they could remove their own.
  async function removeLeftovers() {
    if (!navigator.locks) return;
    navigator.locks.request(kLockPrefix + pageId, () => new Promise(() => {}));
    const root = await storageRoot();
    const held = new Set((await navigator.locks.query()).held.map((lock) => lock.name));
    const gone = [];
    for await (const name of root.keys()) {
      const owner = name.slice(kStoredPrefix.length).split('-')[0];
      if (name.startsWith(kStoredPrefix) && !held.has(kLockPrefix + owner)) gone.push(name);
    }
    for (const name of gone) await root.removeEntry(name).catch(() => {});
  }

  function clearResult() {
    if (downloadUrl) URL.revokeObjectURL(downloadUrl);
    downloadUrl = null;
    removeStored();
    page.result.hidden = true;
    page.usage.hidden = true;
    page.usage.textContent = '';
    page.failure.hidden = true;
    page.failure.textContent = '';
    page.progress.hidden = true;
    page.status.textContent = '';
  }

  function showChoice() {
    const dumping = inspection !== null && inspection.direction === kBinaryToHex;
    for (const label of document.querySelectorAll('.dump-only')) {
      label.classList.toggle('off', inspection !== null && !dumping);
      label.querySelector('input').disabled = inspection !== null && !dumping;
    }
    if (chosen === null) {
      page.chosen.textContent = 'No file chosen.';
      page.command.textContent = 'DUMPEX';
      return;
    }
    if (inspection === null) return;
    let way = 'a binary file, to be written as a hex dump named ';
    if (!dumping) {
      way = 'a hex dump, to be read back into the binary file named ';
    } else if (inspection.cause === kCauseName) {
      way = 'its name marks it as binary: to be written as a hex dump named ';
    } else if (inspection.cause === kCauseOtherDumpForm) {
      way = 'not a plain hex dump (its first line holds more than blanks and hex digits, as a ' +
            'dump written with /I or in the escaped form does). Only a plain dump is read back, ' +
            'so this file will be dumped, not read back: to be written as a hex dump named ';
    }
    page.chosen.textContent = chosen.name + ' (' + sizeText(chosen.size) + '): ' + way +
        outputName() + '.';
    page.command.textContent = ['DUMPEX', shown(chosen.name), shown(outputName())]
        .concat(optionArguments()).join(' ');
  }

  function choose(file) {
    if (running || broken) return;
    clearResult();
    chosen = file;
    inspection = null;
    if (file === null) {
      setState('idle');
      showChoice();
      return;
    }
    page.convert.disabled = true;
    page.chosen.textContent = file.name + ' (' + sizeText(file.size) + ')';
    file.slice(0, kStartLength).arrayBuffer()
        .then((buffer) => new Uint8Array(buffer), () => new Uint8Array(0))
        .then((start) => inspector.postMessage({kind: 'inspect', name: file.name, start}));
  }

  // Why the worker could not start, in plain words: which file could not be loaded and the
  // server's answer, or what the browser said.
  function reasonOf(event) {
    if (location.protocol === 'file:') {
      return 'the page works only when a web server serves it, not opened from a file.';
    }
    if (event && event.kind === 'missing') {
      return event.file + ' could not be loaded (' + (event.status === 0
          ? 'the server could not be reached'
          : ('the server answered ' + event.status + ' ' + event.statusText).trim()) + ').';
    }
    return String(event && event.message ? event.message : 'its worker stopped')
        .replace(/\.+$/, '') + '.';
  }

  // A worker that cannot start or stops short (a missing or broken module, or one out of memory)
  // ends the page's work with a notice. A page opened from a file may load no script into it.
  function showBrokenWorker(event) {
    broken = true;
    running = null;
    page.file.disabled = true;
    page.progress.hidden = true;
    page.convert.disabled = true;
    page.status.textContent = '';
    page.failure.textContent = 'DUMPEX could not be started: ' + reasonOf(event);
    page.failure.hidden = false;
    page.chosen.textContent = page.failure.textContent;
    setState('failed');
  }
  function onInspected(event) {
    if (event.data.kind === 'broken' || event.data.kind === 'missing') showBrokenWorker(event.data);
    if (event.data.kind !== 'inspected' || chosen === null) return;
    inspection = {direction: event.data.direction, cause: event.data.cause,
                  names: event.data.names};
    page.convert.disabled = false;
    setState('ready');
    showChoice();
  }

  // Runs the program: on the chosen file, or with no file at all, as DUMPEX run without names
  // shows its usage text.
  function convert() {
    if (running || broken) return;
    clearResult();
    const file = chosen;
    const name = file === null ? '' : outputName();
    const worker = startWorker();
    if (worker === null) return;
    running = worker;
    page.convert.disabled = true;
    page.file.disabled = true;
    setState('converting');
    storedName = kStoredPrefix + pageId + '-' + ++storedCount;
    let parts = [];        // output pieces not yet folded into gathered
    let partBytes = 0;     // their size
    let gathered = new Blob([]);
    if (file !== null && file.size >= kProgressFrom) {
      page.progress.max = file.size;
      page.progress.value = 0;
      page.progress.hidden = false;
    }
    page.status.textContent = file === null ? '' : 'Converting ' + file.name + '…';

    worker.onerror = (event) => {
      worker.terminate();
      showBrokenWorker(event);
    };
    worker.onmessage = (event) => {
      const message = event.data;
      if (message.kind === 'broken' || message.kind === 'missing') {
        worker.terminate();
        showBrokenWorker(message);
      } else if (message.kind === 'progress') {
        page.progress.value = message.done;
      } else if (message.kind === 'output') {
        parts.push(message.chunk);
        partBytes += message.chunk.byteLength;
        if (partBytes >= kBlobStep) {
          gathered = new Blob([gathered].concat(parts));
          parts = [];
          partBytes = 0;
        }
      } else if (message.kind === 'end') {
        worker.terminate();
        if (file === null || message.code !== 0 || message.errors.length > 0 || !message.stored) {
          finish(message, new Blob([gathered].concat(parts), {type: 'application/octet-stream'}));
          return;
        }
        // The output on disk: the download is the stored file itself.
        const stored = storedName;
        storageRoot().then((root) => root.getFileHandle(stored)).then((handle) => handle.getFile())
            .then((result) => finish(message, result),
                  (e) => showBrokenWorker({message: 'its output could not be read: ' + e.message}));
      }
    };
    // The end of the conversion: the program's failure, its usage text, or its output offered.
    const finish = (message, result) => {
      running = null;
      page.convert.disabled = false;
      page.file.disabled = false;
      page.progress.hidden = true;
      if (file === null) {
        page.status.textContent = 'No file chosen: DUMPEX shows its usage text.';
        page.usage.textContent = message.output.join('\n');
        page.usage.hidden = false;
        setState('usage');
      } else if (message.code !== 0 || message.errors.length > 0) {
        removeStored();
        page.status.textContent = 'The conversion failed; nothing to download.';
        page.failure.textContent = message.errors.concat(message.output).join('\n');
        page.failure.hidden = false;
        setState('failed');
      } else {
        downloadUrl = URL.createObjectURL(result);
        page.download.href = downloadUrl;
        page.download.download = name;
        page.download.textContent = 'Download ' + name + ' (' + sizeText(result.size) + ')';
        page.status.textContent = 'Done: ' + file.name + ' became ' + name + '.';
        page.result.hidden = false;
        setState('done');
      }
    };
    // Started once the output given up is off the disk.
    const message = file === null ? {kind: 'usage'}
                                  : {kind: 'convert', file, outputName: name,
                                     args: optionArguments(), storeAs: storedName};
    removal.then(() => worker.postMessage(message));
  }

  // The input is emptied once its file is taken, so that choosing the same file again (changed,
  // say) is a new choice too; the page shows the chosen file's name itself.
  page.file.addEventListener('change', () => {
    if (page.file.files.length > 0) choose(page.file.files[0]);
    page.file.value = '';
  });
  for (const control of [page.perLine, page.rotate, page.dollar, page.escaped]) {
    control.addEventListener('input', () => {
      if (!running && !broken) clearResult();
      showChoice();
    });
  }
  page.convert.addEventListener('click', convert);

  // Dropping a file anywhere on the page chooses it.
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    page.drop.classList.add('over');
  });
  document.addEventListener('dragleave', () => page.drop.classList.remove('over'));
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    page.drop.classList.remove('over');
    const files = event.dataTransfer ? event.dataTransfer.files : [];
    choose(files.length > 0 ? files[0] : null);
  });

  // Leaving the page gives its result up, and with it the stored file.
  window.addEventListener('pagehide', () => {
    if (!running) clearResult();
  });

  page.convert.disabled = false;
  showChoice();
  removeLeftovers().catch(() => {});
  const inspector = startWorker();  // answers which way and which name
  if (inspector !== null) {
    inspector.onerror = showBrokenWorker;
    inspector.onmessage = onInspected;
  }
})();
