// The page side of the web back end: runs the program (createOrdtour, from the emscripten
// build) in the canvas, gives it keys and sleeps, scales the canvas by whole multiples of device
// pixels (or, in a window too small for one device pixel a canvas pixel, draws the display
// reduced to the room there is, every device pixel the mean of the display's pixels under it),
// and offers to start again when the program has ended. Tab and Shift-Tab are no keys of the tour: they move
// the focus, as on any page. For touch, a tap on the display
// is a key (Space) and the Esc control (shown where a pointer is coarse) is Esc; a screen
// reader hears the display's text at every key wait from a live region; the system's reduced
// motion setting is the program's to ask for (it then skips its animations' frames).
//
// The test hook, window.ordtour (read it, do not change it):
//   state       'loading', 'running', 'waiting' (for a key), 'ended', or 'failed' (the program
//               could not be started, its script or its module not loaded; the status line
//               says which file and why)
//   waits       how many key waits this run has had
//   cells       the 4000 bytes of cells last shown (character, attribute, row-major); the
//               canvas holds their 720x400 pixels, or, reduced, as many as the display covers
//   frames      one entry per frame shown: 'D' (a delay), 'W' (a key wait) or 'E' (the end),
//               then the FNV-1a hash of its cells as 8 hex digits
//   monochrome  the page shows the monochrome look (the NO_COLOR setting)
//   exitCode    the program's exit code once it has ended
// and the screen reader's region, #screen-text: one paragraph per line of the display's text at
// the last key wait (platform::web::ScreenText), or the words that the tour has ended.
'use strict';

(() => {
  const kWidth = 720;
  const kHeight = 400;
  const kKeyBuffer = 16;   // keys typed ahead, as the PC's keyboard buffer holds them
  const kNoKey = -1;
  const kSmallestWidth = 360;  // CSS pixels: a narrower display is hard to read (9x16 cells)
  const kFrameKinds = ['', 'D', 'W', 'E'];  // by the back end's present kind; 0 is a redraw
  // The keyboard's modifier bits, as platform/pc/pc.h defines them (written in as the page is
  // built): {Shift: 1, ...}.
  const kModifierBits = @MODIFIER_BITS@;
  // The program's files beside the page, {script, module}; null where the page holds them.
  const kProgramFiles = @PROGRAM_FILES@;

  const canvas = document.getElementById('display');
  const context = canvas.getContext('2d', {alpha: false});
  const status = document.getElementById('status');
  const below = document.getElementById('below');
  const leave = document.getElementById('leave');
  const reader = document.getElementById('screen-text');
  const coarse = window.matchMedia('(any-pointer: coarse)');
  const reducedMotion = window.matchMedia('(prefers-reduced-motion: reduce)');
  const settings = new URLSearchParams(window.location.search);
  const hook = window.ordtour = {
    state: 'loading', waits: 0, cells: new Uint8Array(4000), frames: [],
    monochrome: (settings.get('NO_COLOR') || '') !== '', exitCode: null,
  };

  let program = null;  // the running program's module
  let keys = [];       // packed keystrokes typed ahead
  let wake = null;     // gives a key to the program's key wait
  let audio = null;    // for the bell, made at the first key
  let touched = false; // the last pointer to go down on the page was a finger
  let frame = new Uint8ClampedArray(kWidth * kHeight * 4);  // the last frame's RGBA pixels
  let reduction = null;  // the reduced display's size and filter, or null at a whole scale
  const encoder = new TextEncoder();

  function Hash(bytes) {
    let hash = 0x811C9DC5;
    for (const byte of bytes) hash = Math.imul(hash ^ byte, 0x01000193) >>> 0;
    return hash.toString(16).padStart(8, '0');
  }

  function Say(text, withRestart) {
    status.textContent = text;
    if (!withRestart) return;
    const button = document.createElement('button');
    button.textContent = 'Start again';
    button.addEventListener('click', Start);
    status.append(' ', button);
  }

  // What the keys do, as the status line says it while the display has the focus.
  function Rule() {
    return coarse.matches ? 'Tap the display to go on; Esc leaves the tour.'
                          : 'Esc leaves the tour; Tab moves the focus; any other key goes on.';
  }

  // The screen reader's region gets one paragraph per line of text.
  function Read(text) {
    reader.replaceChildren(...text.split('\n').filter((line) => line !== '').map((line) => {
      const paragraph = document.createElement('p');
      paragraph.textContent = line;
      return paragraph;
    }));
  }

  // The Esc control is there for a coarse pointer while the tour runs.
  function ShowLeave() {
    leave.hidden = !coarse.matches || hook.state !== 'running' && hook.state !== 'waiting';
    Fit();
  }

  // For each of size pixels across a reduction of source pixels: the first source pixel under
  // it, how many lie under it, and the share of it that each covers (an area, or box, filter:
  // every source pixel counts as much as it covers, so no row or column of a glyph drops out).
  function AreaWeights(source, size) {
    const first = new Int32Array(size);
    const count = new Int32Array(size);
    const shares = [];
    for (let i = 0; i < size; i++) {
      const low = i * source / size;
      const high = (i + 1) * source / size;
      first[i] = Math.floor(low);
      count[i] = Math.min(source, Math.ceil(high)) - first[i];
      for (let j = first[i]; j < first[i] + count[i]; j++) {
        shares.push((Math.min(high, j + 1) - Math.max(low, j)) * size / source);
      }
    }
    return {first, count, shares: Float64Array.from(shares)};
  }

  // The frame reduced to the reduction's size: rows first, then columns.
  function Reduced(rgba) {
    const {width, height, across, down, rows, line, image} = reduction;
    for (let y = 0, at = 0; y < kHeight; y++) {
      const start = y * kWidth * 4;
      for (let x = 0, k = 0; x < width; x++) {
        let red = 0, green = 0, blue = 0;
        for (let j = across.first[x], end = j + across.count[x]; j < end; j++, k++) {
          const share = across.shares[k];
          const p = start + j * 4;
          red += rgba[p] * share;
          green += rgba[p + 1] * share;
          blue += rgba[p + 2] * share;
        }
        rows[at++] = red;
        rows[at++] = green;
        rows[at++] = blue;
      }
    }
    const pixels = image.data;
    for (let y = 0, k = 0, out = 0; y < height; y++) {
      line.fill(0);
      for (let j = down.first[y], end = j + down.count[y]; j < end; j++, k++) {
        const share = down.shares[k];
        for (let i = 0, from = j * width * 3; i < line.length; i++) line[i] += rows[from + i] * share;
      }
      for (let i = 0; i < line.length; i += 3, out += 4) {
        pixels[out] = line[i];  // a clamped array rounds to the nearest level
        pixels[out + 1] = line[i + 1];
        pixels[out + 2] = line[i + 2];
        pixels[out + 3] = 255;
      }
    }
    return image;
  }

  // The last frame on the canvas: as it is, or reduced.
  function Draw() {
    context.putImageData(reduction === null ? new ImageData(frame, kWidth, kHeight)
                                            : Reduced(frame), 0, 0);
  }

  // The reduced display's size in device pixels: the largest within the room (most, [width,
  // height]) that keeps the display's shape to half a CSS pixel and is a whole number of CSS
  // pixels each way, a few device pixels less at most. A layout rounds a fraction of a CSS pixel,
  // and the canvas, a little off one device pixel a canvas pixel, would lose a row to it.
  function ReducedSize(most, ratio) {
    const whole = (size) => Math.abs(size / ratio - Math.round(size / ratio)) < 1e-6;
    for (let width = most[0]; width > Math.max(1, most[0] - 64); width--) {
      if (!whole(width)) continue;
      const shaped = width * kHeight / kWidth;
      for (let height = Math.min(most[1], Math.ceil(shaped + ratio)); height >= shaped - ratio;
           height--) {
        if (whole(height) && Math.abs(height - shaped) < ratio / 2) return [width, height];
      }
    }
    return [most[0], Math.min(most[1], Math.round(most[0] * kHeight / kWidth))];
  }

  // The largest whole number of device pixels per canvas pixel that fits the window, so that
  // every canvas pixel covers the same square of device pixels and stays sharp. Where not even
  // one fits (a window narrower than 720 device pixels), the display is fitted to the room there
  // is instead rather than cut off: the canvas then has a pixel for each device pixel it covers,
  // each the mean of the display's pixels under it. On a phone held upright the whole number
  // can leave the display too small to read (one device pixel each, 240 CSS pixels wide on a
  // screen of 3 device pixels a CSS pixel): on a touch screen a display under 360 CSS pixels
  // wide is fitted as well, its pixels then a little uneven. (A phone's browser widens the
  // window to show a page wider than its screen, so the width there is the page's, not the
  // window's.) The help line and the link below the display, its margin and the focus ring
  // around it (6 CSS pixels) keep their room.
  function Fit() {
    const ratio = window.devicePixelRatio || 1;
    const room = below.getBoundingClientRect().height + 24;
    const width = coarse.matches ? document.documentElement.clientWidth : window.innerWidth;
    const fits = Math.min(width * ratio / kWidth, (window.innerHeight - room) * ratio / kHeight);
    let scale = Math.floor(fits);
    if (scale < 1 || coarse.matches && kWidth * scale / ratio < kSmallestWidth) {
      scale = Math.max(0.05, Math.min(fits, (width - 12) * ratio / kWidth));
    }
    let size = [kWidth, kHeight];
    let shown = [kWidth * scale / ratio, kHeight * scale / ratio];
    const reduced = scale < 1;
    if (reduced) {
      size = ReducedSize([Math.floor(kWidth * scale), Math.floor(kHeight * scale)], ratio);
      shown = [size[0] / ratio, size[1] / ratio];
    }
    canvas.style.width = `${shown[0]}px`;
    canvas.style.height = `${shown[1]}px`;
    if (canvas.width === size[0] && canvas.height === size[1]) return;
    canvas.width = size[0];
    canvas.height = size[1];
    reduction = !reduced ? null : {
      width: size[0], height: size[1],
      across: AreaWeights(kWidth, size[0]), down: AreaWeights(kHeight, size[1]),
      rows: new Float32Array(kHeight * size[0] * 3), line: new Float64Array(size[0] * 3),
      image: new ImageData(size[0], size[1]),
    };
    Draw();
  }

  // What the back end calls (platform/web/web.cpp).
  const backEnd = {
    show(rgba, cells, kind, border) {
      frame = new Uint8ClampedArray(rgba);
      Draw();
      document.body.style.backgroundColor = `#${border.toString(16).padStart(6, '0')}`;
      hook.cells = cells.slice();
      if (kind === 0) return;
      hook.frames.push(kFrameKinds[kind] + Hash(cells));
      if (kind === 2) {
        hook.waits++;
        hook.state = 'waiting';
      }
    },
    wait(ms, takeKey) {
      if (takeKey && keys.length > 0) return Promise.resolve(Taken(keys.shift()));
      return new Promise((resolve) => {
        const timer = ms >= 0 ? setTimeout(() => {
          wake = null;
          resolve(kNoKey);
        }, ms) : null;
        if (!takeKey) return;
        wake = (key) => {
          clearTimeout(timer);
          wake = null;
          resolve(Taken(key));
        };
      });
    },
    setting(name) {
      return settings.get(name) || '';
    },
    read(text) {
      Read(text);
    },
    reducedMotion() {
      return reducedMotion.matches;
    },
    bell() {
      if (audio === null) return;
      const tone = audio.createOscillator();
      const gain = audio.createGain();
      tone.frequency.value = 800;
      gain.gain.value = 0.05;
      tone.connect(gain).connect(audio.destination);
      tone.start();
      tone.stop(audio.currentTime + 0.12);
    },
    ended(exitCode) {
      hook.state = 'ended';
      hook.exitCode = exitCode;
      keys = [];
      wake = null;
      ShowLeave();
      Read('The tour has ended.');
      Say('The tour has ended.', true);
    },
  };

  function Taken(key) {
    hook.state = 'running';
    return key;
  }

  function Modifiers(event) {
    return (event.shiftKey ? kModifierBits.Shift : 0) | (event.altKey ? kModifierBits.Alt : 0) |
        (event.ctrlKey ? kModifierBits.Ctrl : 0) |
        (event.getModifierState('CapsLock') ? kModifierBits.CapsLock : 0) |
        (event.getModifierState('NumLock') ? kModifierBits.NumLock : 0);
  }

  // The event's keystroke, through the PC keyboard's table in the program: its key and code
  // values go into the program's buffer, then a plain call (no arguments the runtime converts)
  // asks for the keystroke, which is safe while the program sleeps.
  function KeyOf(event) {
    const start = program._OrdtourKeyText();
    const text = program.HEAPU8.subarray(start, start + 64);
    const key = encoder.encodeInto(event.key, text);
    if (key.read < event.key.length) return kNoKey;
    const code = encoder.encodeInto(event.code, text.subarray(key.written));
    if (code.read < event.code.length) return kNoKey;
    return program._OrdtourKeyOf(key.written, code.written, Modifiers(event));
  }

  // A keystroke for the program: to its key wait, or into the buffer while it is busy.
  function Give(key) {
    if (audio === null && window.AudioContext) audio = new AudioContext();
    if (wake !== null) {
      wake(key);
    } else if (keys.length < kKeyBuffer) {
      keys.push(key);
    }
  }

  function OnKeyDown(event) {
    if (program === null || hook.state === 'ended' || event.metaKey) return;
    // Tab and Shift-Tab leave the display for the page's next or previous control; the tour
    // waits for the focus to come back.
    if (event.key === 'Tab' && !event.ctrlKey && !event.altKey) return;
    const key = KeyOf(event);
    if (key === kNoKey) return;
    event.preventDefault();
    Give(key);
  }

  // A tap, or the Esc control, is the keystroke of that key, through the same table.
  function Press(keyValue, codeValue) {
    if (program === null || hook.state === 'ended') return;
    const key = KeyOf({key: keyValue, code: codeValue, shiftKey: false, altKey: false,
                       ctrlKey: false, getModifierState: () => false});
    if (key !== kNoKey) Give(key);
  }

  // The program could not be started, for the reason given (a sentence).
  function Failed(reason) {
    hook.state = 'failed';
    ShowLeave();
    Say(`The tour could not be started: ${reason}`, false);
  }

  // The program's module refused to start: a page opened from a file may fetch nothing, which
  // is what the single-file page is for; anything else is the browser's to tell.
  function FailedBy(error) {
    Failed(window.location.protocol === 'file:'
        ? 'this page works only when a web server serves it. ' +
          'ordtour-single.html, the tour in one file, opens from disk.'
        : `this browser said: ${String(error && error.message || error).replace(/\.+$/, '')}.`);
  }

  // Why one of the page's files could not be loaded, from the server's answer (null: no answer).
  function NotLoaded(file, response) {
    return `${file} could not be loaded (${response === null ? 'the server could not be reached'
        : `the server answered ${response.status} ${response.statusText}`.trim()}).`;
  }

  // The script did not define the program: the server's answer for it says why.
  function ScriptMissing() {
    if (window.location.protocol === 'file:' || kProgramFiles === null) {
      FailedBy(new Error("the tour's script did not run"));
      return;
    }
    const file = kProgramFiles.script;
    fetch(file, {method: 'HEAD', cache: 'no-store'}).then(
        (response) => Failed(response.ok ? `${file} was loaded but did not run.`
                                          : NotLoaded(file, response)),
        () => Failed(NotLoaded(file, null)));
  }

  // The page of two files fetches its module itself (emscripten's instantiateWasm), so that a
  // module that cannot be had is told by its name and the server's answer.
  function LoadModule(imports, receive) {
    const file = kProgramFiles.module;
    fetch(file)
        .then((response) => response.ok ? response.arrayBuffer()
                                        : Promise.reject(NotLoaded(file, response)),
              () => Promise.reject(NotLoaded(file, null)))
        .then((bytes) => WebAssembly.instantiate(bytes, imports))
        .then((result) => receive(result.instance, result.module),
              (why) => typeof why === 'string' ? Failed(why) : FailedBy(why));
    return {};
  }

  function Start() {
    if (typeof window.createOrdtour !== 'function') {
      ScriptMissing();
      return;
    }
    keys = [];
    wake = null;
    hook.state = 'running';
    hook.waits = 0;
    hook.frames = [];
    hook.exitCode = null;
    Read('');
    ShowLeave();
    Say(Rule(), false);
    canvas.focus();
    program = null;
    const options = {ordtourPage: backEnd};
    // From disk, the module is fetched as emscripten fetches it (Firefox can, the others cannot).
    if (kProgramFiles !== null && window.location.protocol !== 'file:') {
      options.instantiateWasm = LoadModule;
    }
    window.createOrdtour(options).then((module) => {
      program = module;
    }, FailedBy);
  }

  canvas.addEventListener('keydown', OnKeyDown);
  // The tour is over, or never began: the status line keeps what it says then.
  function Over() {
    return hook.state === 'ended' || hook.state === 'failed';
  }

  canvas.addEventListener('blur', () => {
    if (Over()) return;
    Say(coarse.matches ? 'Tap the display to go on.'
                       : 'Click the display, or tab back to it, to go on with the keyboard.',
        false);
  });
  canvas.addEventListener('focus', () => {
    if (!Over()) Say(Rule(), false);
  });
  // A click made by a finger is a tap; a mouse's click only gives the display the focus.
  document.addEventListener('pointerdown', (event) => {
    touched = event.pointerType === 'touch';
  });
  canvas.addEventListener('click', () => {
    if (touched) Press(' ', 'Space');
  });
  leave.addEventListener('click', () => {
    Press('Escape', 'Escape');
    canvas.focus();
  });
  document.addEventListener('click', (event) => {
    if (event.target.tagName !== 'BUTTON') canvas.focus();
  });
  coarse.addEventListener('change', () => {
    ShowLeave();
    if (!Over() && document.activeElement === canvas) Say(Rule(), false);
  });
  window.addEventListener('resize', Fit);
  // The help line can take a second line (or give one up): the display makes room for it.
  new ResizeObserver(() => Fit()).observe(below);
  window.addEventListener('load', () => {
    Fit();
    Start();
  });
})();
