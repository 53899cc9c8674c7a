// The DUMPEX page's worker: runs the DUMPEX program, compiled to WebAssembly, on the visitor's
// file. Put in front of the module's own script (both builds: the SIMD128 kernels and the
// portable ones); one worker answers "inspect" questions for as long as the page likes, and a
// fresh worker runs each conversion, since the program ends when it is done.
//
// The program opens its two files by name in a folder of its own. Both are devices, and the
// program's own blocks are left as they are; only the crossings out of the worker are made few:
// the input reads the visitor's File in slices of a few MiB (FileReaderSync, which a worker may
// use) and serves the program's reads from the slice, so the file is never held whole; the
// output gathers the program's writes into pieces of a few MiB and writes each to a file of the
// origin-private file system (a sync access handle, which only a worker may open), on disk, or,
// where the browser has no such file system, hands each piece to the page.
//
// Messages from the page:
//   {kind: 'inspect', name, start}       start: the file's first bytes (Uint8Array)
//     -> {kind: 'inspected', direction, cause, names: [plain name, escaped name]}
//        direction: 1 binary to hex, 2 hex to binary; cause: why (dumpex::web::DirectionCause)
//   {kind: 'convert', file, outputName, args, storeAs}
//        args: the program's arguments after the names; storeAs: the name of the output's file
//        in the origin-private file system's root, made anew
//     -> {kind: 'progress', done, total} as the input is read
//     -> {kind: 'output', chunk}         each piece written, when there is no such file system
//                                        (an ArrayBuffer, transferred)
//     -> {kind: 'end', code, output, errors, outputName, stored}
//        code: the exit code; output and errors: the lines on standard output and error;
//        stored: the output is in the file storeAs (else it came in pieces)
//   {kind: 'usage'}                      the program run without names
//     -> {kind: 'end', ...} as above, the usage text in output
// A module whose file could not be loaded says (status 0: the server could not be reached)
//     -> {kind: 'missing', file, status, statusText}
// and one that cannot start otherwise (refused) or stops short (out of memory)
//     -> {kind: 'broken', message}
// The page's start of the worker gives the module's address as Module.moduleUrl.

var Module = typeof Module != 'undefined' ? Module : {};

(function () {
  const kFolder = '/job';
  const kProgressStep = 1 << 20;  // report progress at least every MiB read
  const kSliceSize = 16 << 20;    // bytes of the File read at once (smaller slices read slower)
  const kPieceSize = 4 << 20;     // bytes of output written or handed over at once
  let ready = false;              // the runtime is up
  const waiting = [];             // messages that came before it
  let outputLines = [];           // standard output of the program, line by line
  let errorLines = [];            // standard error of the program, line by line

  Module.noInitialRun = true;
  Module.thisProgram = 'DUMPEX';
  Module.print = (line) => outputLines.push(line.replace(/\r$/, ''));
  Module.printErr = (line) => errorLines.push(line.replace(/\r$/, ''));
  Module.onAbort = (what) => postMessage({kind: 'broken', message: String(what)});
  // The module is fetched here, so that a missing one is told by its name and the server's
  // answer.
  Module.instantiateWasm = (imports, receive) => {
    const file = Module.moduleUrl.slice(Module.moduleUrl.lastIndexOf('/') + 1);
    const missing = (status, statusText) => ({kind: 'missing', file, status, statusText});
    fetch(Module.moduleUrl)
        .then((response) => response.ok ? response.arrayBuffer()
                                        : Promise.reject(missing(response.status,
                                                                 response.statusText)),
              () => Promise.reject(missing(0, '')))
        .then((bytes) => WebAssembly.instantiate(bytes, imports))
        .then((result) => receive(result.instance, result.module),
              (why) => postMessage(why && why.kind === 'missing' ? why
                                       : {kind: 'broken', message: String(why)}));
    return {};
  };
  Module.onRuntimeInitialized = () => {
    ready = true;
    while (waiting.length) handle(waiting.shift());
  };

  function withString(text, use) {
    const size = lengthBytesUTF8(text) + 1;
    const at = _malloc(size);
    stringToUTF8(text, at, size);
    try {
      return use(at);
    } finally {
      _free(at);
    }
  }

  function inspect(message) {
    const start = message.start;
    const at = _malloc(Math.max(1, start.length));
    HEAPU8.set(start, at);
    const direction = withString(message.name, (name) =>
        _PageChooseDirection(name, at, start.length));
    const cause = withString(message.name, (name) =>
        _PageDirectionCause(name, at, start.length));
    _free(at);
    const names = [0, 1].map((escaped) => withString(message.name, (name) =>
        UTF8ToString(_PageSuggestOutputName(name, direction, escaped))));
    postMessage({kind: 'inspected', direction, cause, names});
  }

  // Frees an ArrayBuffer at once, transferred into a message to a closed port that nobody
  // receives. The slices FileReaderSync returns would wait for the garbage collector, which
  // hardly runs while the worker is busy in the program: the browser grew by about half the
  // bytes read.
  function release(buffer) {
    if (buffer.byteLength === 0) return;  // empty, or released already
    const channel = new MessageChannel();
    channel.port2.close();
    channel.port1.postMessage(null, [buffer]);
    channel.port1.close();
  }

  // The input device: reads of the File at the stream's own position, served from a slice of
  // kSliceSize bytes read at once.
  function inputDevice(file) {
    const reader = new FileReaderSync();
    let slice = new Uint8Array(0);  // the bytes of the file from sliceStart on
    let sliceStart = 0;
    let reported = 0;
    return {
      open: (stream) => { stream.seekable = false; },
      close: () => release(slice.buffer),
      read: (stream, buffer, offset, length, position) => {
        if (position < sliceStart || position >= sliceStart + slice.length) {
          const end = Math.min(file.size, position + Math.max(length, kSliceSize));
          if (end <= position) return 0;
          release(slice.buffer);
          try {
            slice = new Uint8Array(reader.readAsArrayBuffer(file.slice(position, end)));
          } catch (e) {
            throw new FS.ErrnoError(29);  // EIO: the browser could not read the file
          }
          sliceStart = position;
        }
        const from = position - sliceStart;
        const count = Math.min(length, slice.length - from);
        new Uint8Array(buffer.buffer, buffer.byteOffset + offset, count)
            .set(slice.subarray(from, from + count));
        const done = position + count;
        if (done - reported >= kProgressStep || done === file.size) {
          reported = done;
          postMessage({kind: 'progress', done, total: file.size});
        }
        return count;
      },
    };
  }

  // The output device: the program's writes gathered into a piece of kPieceSize bytes, each
  // full piece (and the last at the close) given to put, whose failure is the write's failure.
  function outputDevice(put) {
    let piece = new Uint8Array(kPieceSize);
    let filled = 0;
    let failed = false;  // a piece could not be put: the output is lost
    const flush = () => {
      if (filled === 0 || failed) return;
      try {
        put(piece.subarray(0, filled));
      } catch (e) {
        failed = true;
        throw new FS.ErrnoError(e && e.name === 'QuotaExceededError' ? 51 : 29);  // ENOSPC, EIO
      }
      filled = 0;
    };
    return {
      open: (stream) => { stream.seekable = false; },
      close: () => flush(),
      write: (stream, buffer, offset, length) => {
        if (failed) throw new FS.ErrnoError(29);
        const bytes = new Uint8Array(buffer.buffer, buffer.byteOffset + offset, length);
        let at = 0;
        while (at < length) {
          const count = Math.min(length - at, kPieceSize - filled);
          piece.set(bytes.subarray(at, at + count), filled);
          filled += count;
          at += count;
          if (filled === kPieceSize) flush();
        }
        return length;
      },
    };
  }

  // Opens a new file of that name in the origin-private file system for writing by a sync
  // access handle; null where the browser has no such file system (or refuses it here).
  async function openStoredOutput(name) {
    try {
      if (!name || !self.FileSystemFileHandle ||
          !FileSystemFileHandle.prototype.createSyncAccessHandle) return null;
      const root = await navigator.storage.getDirectory();
      const handle = await root.getFileHandle(name, {create: true});
      return await handle.createSyncAccessHandle();
    } catch (e) {
      return null;
    }
  }

  // A piece handed to the page, its buffer transferred: a copy, as the piece is reused.
  function postPiece(bytes) {
    const chunk = bytes.slice();
    postMessage({kind: 'output', chunk: chunk.buffer}, [chunk.buffer]);
  }

  async function run(message) {
    const file = message.file;
    const access = await openStoredOutput(message.storeAs);
    let written = 0;  // bytes in the stored file
    const put = access === null ? postPiece : (bytes) => {
      access.write(bytes, {at: written});
      written += bytes.length;
    };
    FS.mkdir(kFolder);
    FS.registerDevice(FS.makedev(80, 0), inputDevice(file));
    FS.registerDevice(FS.makedev(80, 1), outputDevice(put));
    FS.mkdev(kFolder + '/' + file.name, FS.makedev(80, 0));
    FS.mkdev(kFolder + '/' + message.outputName, FS.makedev(80, 1));
    FS.chdir(kFolder);
    outputLines = [];
    errorLines = [];
    const code = callMain([file.name, message.outputName].concat(message.args));
    // Closed without flush(), which forces the bytes to the disk (0.06 to 0.23 s of a conversion
    // of 200 MiB): only a crash would need that, and the file is a temporary one, removed with
    // the page. The written bytes are the file's at once, for getFile() as for any reader.
    if (access !== null) access.close();
    postMessage({kind: 'end', code, output: outputLines, errors: errorLines,
                 outputName: message.outputName, stored: access !== null});
  }

  // The program with no names, as when no file is chosen: it shows its usage text.
  function usage() {
    outputLines = [];
    errorLines = [];
    const code = callMain([]);
    postMessage({kind: 'end', code, output: outputLines, errors: errorLines, outputName: ''});
  }

  function handle(message) {
    if (message.kind === 'inspect') inspect(message);
    if (message.kind === 'convert') {
      run(message).catch((e) => postMessage({kind: 'broken', message: String(e)}));
    }
    if (message.kind === 'usage') usage();
  }

  self.onmessage = (event) => {
    if (ready) handle(event.data); else waiting.push(event.data);
  };
})();
