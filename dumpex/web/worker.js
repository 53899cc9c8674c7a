// The DUMPEX page's worker: runs the DUMPEX program, compiled to WebAssembly, on the visitor's
// file. Put in front of the module's own script; one worker answers "inspect" questions for as
// long as the page likes, and a fresh worker runs each conversion, since the program ends when
// it is done.
//
// The program opens its two files by name in a folder of its own. Both are devices: the input
// reads the visitor's File in slices as the program asks for blocks (FileReaderSync, which a
// worker may use), so the file is never held whole in the module's memory; the output hands each
// block the program writes to the page at once.
//
// Messages from the page:
//   {kind: 'inspect', name, start}       start: the file's first bytes (Uint8Array)
//     -> {kind: 'inspected', direction, names: [plain name, escaped name]}
//        direction: 1 binary to hex, 2 hex to binary
//   {kind: 'convert', file, outputName, args}   args: the program's arguments after the names
//     -> {kind: 'progress', done, total} as the input is read
//     -> {kind: 'output', chunk}         each block written (an ArrayBuffer, transferred)
//     -> {kind: 'end', code, output, errors, outputName}
//        code: the exit code; output and errors: the lines on standard output and error
//   {kind: 'usage'}                      the program run without names
//     -> {kind: 'end', ...} as above, the usage text in output
// A module that cannot start (its .wasm missing or refused) or stops short (out of memory) says
//     -> {kind: 'broken', message}

var Module = typeof Module != 'undefined' ? Module : {};

(function () {
  const kFolder = '/job';
  const kProgressStep = 1 << 20;  // report progress at least every MiB read
  let ready = false;              // the runtime is up
  const waiting = [];             // messages that came before it
  let outputLines = [];           // standard output of the program, line by line
  let errorLines = [];            // standard error of the program, line by line

  Module.noInitialRun = true;
  Module.thisProgram = 'DUMPEX';
  Module.print = (line) => outputLines.push(line.replace(/\r$/, ''));
  Module.printErr = (line) => errorLines.push(line.replace(/\r$/, ''));
  Module.onAbort = (what) => postMessage({kind: 'broken', message: String(what)});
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
    _free(at);
    const names = [0, 1].map((escaped) => withString(message.name, (name) =>
        UTF8ToString(_PageSuggestOutputName(name, direction, escaped))));
    postMessage({kind: 'inspected', direction, names});
  }

  // The input device: reads of the File at the stream's own position, one slice each.
  function inputDevice(file) {
    const reader = new FileReaderSync();
    let reported = 0;
    return {
      open: (stream) => { stream.seekable = false; },
      close: () => {},
      read: (stream, buffer, offset, length, position) => {
        const end = Math.min(file.size, position + length);
        if (end <= position) return 0;
        let bytes;
        try {
          bytes = new Uint8Array(reader.readAsArrayBuffer(file.slice(position, end)));
        } catch (e) {
          throw new FS.ErrnoError(29);  // EIO: the browser could not read the file
        }
        new Uint8Array(buffer.buffer, buffer.byteOffset + offset, bytes.length).set(bytes);
        const done = position + bytes.length;
        if (done - reported >= kProgressStep || done === file.size) {
          reported = done;
          postMessage({kind: 'progress', done, total: file.size});
        }
        return bytes.length;
      },
    };
  }

  // The output device: every write goes to the page as it is made.
  const outputDevice = {
    open: (stream) => { stream.seekable = false; },
    close: () => {},
    write: (stream, buffer, offset, length) => {
      const chunk = new Uint8Array(length);
      chunk.set(new Uint8Array(buffer.buffer, buffer.byteOffset + offset, length));
      postMessage({kind: 'output', chunk: chunk.buffer}, [chunk.buffer]);
      return length;
    },
  };

  function run(message) {
    const file = message.file;
    FS.mkdir(kFolder);
    FS.registerDevice(FS.makedev(80, 0), inputDevice(file));
    FS.registerDevice(FS.makedev(80, 1), outputDevice);
    FS.mkdev(kFolder + '/' + file.name, FS.makedev(80, 0));
    FS.mkdev(kFolder + '/' + message.outputName, FS.makedev(80, 1));
    FS.chdir(kFolder);
    outputLines = [];
    errorLines = [];
    const code = callMain([file.name, message.outputName].concat(message.args));
    postMessage({kind: 'end', code, output: outputLines, errors: errorLines,
                 outputName: message.outputName});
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
    if (message.kind === 'convert') run(message);
    if (message.kind === 'usage') usage();
  }

  self.onmessage = (event) => {
    if (ready) handle(event.data); else waiting.push(event.data);
  };
})();
