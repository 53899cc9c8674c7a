// The page side of the web back end: runs the program (createOrdtour, from the emscripten
// build) in the canvas, gives it keys and sleeps, scales the canvas by whole multiples of device
// pixels (or fits it to a window too small for one device pixel a canvas pixel), and offers to
// start again when the program has ended. Tab and Shift-Tab are no keys of the tour: they move
// the focus, as on any page. For touch, a tap on the display
// is a key (Space) and the Esc control (shown where a pointer is coarse) is Esc; a screen
// reader hears the display's text at every key wait from a live region; the system's reduced
// motion setting is the program's to ask for (it then skips its animations' frames).
//
// The test hook, window.ordtour (read it, do not change it):
//   state       'loading', 'running', 'waiting' (for a key), 'ended', or 'failed' (the program
//               could not be started, its script or its module not loaded; the status line
//               says why)
//   waits       how many key waits this run has had
//   cells       the 4000 bytes of cells last shown (character, attribute, row-major)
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

  // The largest whole number of device pixels per canvas pixel that fits the window, so that
  // every canvas pixel covers the same square of device pixels and stays sharp. Where not even
  // one fits (a window narrower than 720 device pixels), the display is fitted to the room there
  // is instead, its pixels a little uneven, rather than cut off. On a phone held upright the
  // whole number can leave the display too small to read (one device pixel each, 240 CSS
  // pixels wide on a screen of 3 device pixels a CSS pixel): on a touch screen a display under
  // 360 CSS pixels wide is fitted as well. (A phone's browser widens the window to show a page
  // wider than its screen, so the width there is the page's, not the window's.)
  function Fit() {
    const ratio = window.devicePixelRatio || 1;
    const room = below.getBoundingClientRect().height + 24;  // its margin, the focus ring
    const width = coarse.matches ? document.documentElement.clientWidth : window.innerWidth;
    const fits = Math.min(width * ratio / kWidth, (window.innerHeight - room) * ratio / kHeight);
    let scale = Math.floor(fits);
    if (scale < 1 || coarse.matches && kWidth * scale / ratio < kSmallestWidth) {
      scale = Math.min(fits, (width - 12) * ratio / kWidth);  // the focus ring in sight
    }
    canvas.style.width = `${kWidth * scale / ratio}px`;
    canvas.style.height = `${kHeight * scale / ratio}px`;
  }

  // What the back end calls (platform/web/web.cpp).
  const backEnd = {
    show(rgba, cells, kind, border) {
      context.putImageData(new ImageData(new Uint8ClampedArray(rgba), kWidth, kHeight), 0, 0);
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
    return (event.shiftKey ? 1 : 0) | (event.altKey ? 2 : 0) | (event.ctrlKey ? 4 : 0) |
        (event.getModifierState('CapsLock') ? 64 : 0) |
        (event.getModifierState('NumLock') ? 128 : 0);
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

  // The program could not be started (its script not loaded, its .wasm not fetched): a page
  // opened from a file may fetch nothing, which is what the single-file page is for.
  function Failed(error) {
    hook.state = 'failed';
    ShowLeave();
    Say(window.location.protocol === 'file:'
        ? 'The tour could not be started: this page works only when a web server serves it. ' +
          'ordtour-single.html, the tour in one file, opens from disk.'
        : `The tour could not be started in this browser: ${
            String(error && error.message || error).replace(/\.+$/, '')}.`,
        false);
  }

  function Start() {
    if (typeof window.createOrdtour !== 'function') {
      Failed(new Error("the tour's script did not load"));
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
    window.createOrdtour({ordtourPage: backEnd}).then((module) => {
      program = module;
    }, Failed);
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
  window.addEventListener('load', () => {
    Fit();
    Start();
  });
})();
