#!/usr/bin/python3
"""The tour's web page in headless Chromium, driven with real key events through Selenium and
with touch events and media features emulated through the DevTools protocol.

Checks, in one browser: the whole tour over HTTP, its display at each of the 20 key waits
against the memory back end's golden images and its screen reader region's text against the
text of the same image (print_screen_text), one screen's canvas (and screenshots of it, at one
and at 1.5 device pixels a CSS pixel) against the native rasteriser's picture of the same cells,
every frame the page presented against the
memory back end's record, the end (a black screen and an offer to start again); a second run
after "Start again" (where a mouse click on the display is no key) left with Esc at a page
break; the whole tour again by taps on an emulated touch screen, and its Esc control; with
reduced motion asked for, only the frames of the key waits and the end; the monochrome look
with ?NO_COLOR=1; ?VEC=SAVE1's border; the single-file page opened from disk; no errors on any
of those pages (a Content-Security-Policy violation is one) and their icon; Tab and Shift-Tab
moving the focus out of the display and back, which takes them as no key; the display fitted to
windows too small for its whole-number scale, legibly (against an area-averaged reduction of the
native picture), its focus ring in the window, the help line and the link never over it; the
site's folder holding the pages' files alone, served with nothing outside it reachable; no
serious or critical axe-core finding at the
first key wait, mid-tour, at the end and after a failed start; a fetch to another origin
refused on both forms of the page; the page of two files opened from disk, which says that it
must be served, and pages whose script or module is missing, which say which file could not be
loaded and the server's answer.

  page_test.py --page-dir DIR --goldens DIR --key-summary FILE --tour-record PROGRAM
               --screen-text PROGRAM [--keep DIR]

The HTTP server runs in this process on a free port; Chromium and chromedriver are Debian's,
started here and ended here by their process ids on every path.
"""
import argparse
import base64
import functools
import http.client
import http.server
import os
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request
import zlib

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..',
                                'test_support'))
import web_checks  # noqa: E402 (found through the path above)

WIDTH, HEIGHT = 720, 400
SCREENS = 20
BLANK_CELLS = bytes([32, 7] * 2000)  # the display before the tour began
MONOCHROME_COLOURS = {(0, 0, 0), (0xAA, 0xAA, 0xAA), (0xFF, 0xFF, 0xFF)}
# One key for each wait: every kind of key goes on, Esc too at the closing prompt.
TOUR_KEYS = [' ', Keys.ENTER, 'a', Keys.ARROW_DOWN, Keys.F1, 'Q', Keys.PAGE_DOWN, '1',
             Keys.DELETE, Keys.F12, 'z', Keys.ARROW_LEFT, Keys.HOME, '!', Keys.BACKSPACE, 'M',
             Keys.INSERT, Keys.F5, '7', Keys.ESCAPE]
PICTURE_SCREEN = 3  # a screen without blinking cells, compared as pixels
TAB_SCREEN = 9      # where Tab and Shift-Tab leave the display and come back
AXE_SCREENS = (1, 10)  # the first key wait and one mid-tour, besides the end


class Failure(Exception):
    pass


def Check(condition, what):
    if not condition:
        raise Failure(what)


def Fnv1a(data):
    value = 0x811C9DC5
    for byte in data:
        value = ((value ^ byte) * 0x01000193) & 0xFFFFFFFF
    return f'{value:08x}'


def DecodePng(data):
    """RGB triples of a PNG (8-bit RGB or RGBA, or indexed at 1-8 bits), with its size."""
    Check(data[:8] == b'\x89PNG\r\n\x1a\n', 'not a PNG')
    at, chunks, palette, compressed = 8, {}, [], b''
    while at < len(data):
        length, kind = struct.unpack('>I4s', data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b'IHDR':
            chunks['IHDR'] = struct.unpack('>IIBBBBB', body)
        elif kind == b'PLTE':
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b'IDAT':
            compressed += body
    width, height, depth, colour, _, _, interlace = chunks['IHDR']
    Check(interlace == 0, 'interlaced PNG')
    channels = {2: 3, 3: 1, 6: 4}[colour]
    bits = depth * channels
    stride = (width * bits + 7) // 8
    step = max(1, bits // 8)
    raw = zlib.decompress(compressed)
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - step] if i >= step else 0
            up = previous[i]
            corner = previous[i - step] if i >= step else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 0xFF
        rows.append(bytes(line))
        previous = line
    pixels = []
    for line in rows:
        if colour == 3:
            per_byte = 8 // depth
            for x in range(width):
                byte = line[x // per_byte]
                index = (byte >> (8 - depth * (x % per_byte + 1))) & ((1 << depth) - 1)
                pixels.append(palette[index])
        else:
            pixels.extend(tuple(line[x * channels:x * channels + 3]) for x in range(width))
    return width, height, pixels


def RgbOfRgba(rgba):
    return [tuple(rgba[i:i + 3]) for i in range(0, len(rgba), 4)]


class Page:
    """The browser and what the page's hook (window.ordtour) shows."""

    def __init__(self, driver):
        self.driver = driver

    def Hook(self, name):
        return self.driver.execute_script(f'return window.ordtour && window.ordtour.{name};')

    def Cells(self):
        text = self.driver.execute_script(
            'return btoa(String.fromCharCode.apply(null, window.ordtour.cells));')
        return base64.b64decode(text)

    def CanvasPixels(self):
        """The canvas's pixels: 720x400 of them, but for a reduced display."""
        text = self.driver.execute_script('''
            const canvas = document.getElementById('display');
            const data = canvas.getContext('2d').getImageData(0, 0, canvas.width,
                                                              canvas.height).data;
            let text = '';
            for (let i = 0; i < data.length; i += 0x8000)
              text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
            return btoa(text);''')
        return RgbOfRgba(base64.b64decode(text))

    def AwaitState(self, state, waits=None, timeout=20):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            now = self.driver.execute_script(
                'return window.ordtour ? [window.ordtour.state, window.ordtour.waits] : null;')
            if now and now[0] == state and (waits is None or now[1] == waits):
                return
            time.sleep(0.01)
        raise Failure(f'the page did not reach {state!r} (waits {waits}) in {timeout} s: {now}')

    def Press(self, key):
        ActionChains(self.driver).send_keys(key).perform()


def NativePicture(tour_record, cells, monochrome, work):
    cells_file = os.path.join(work, 'cells.img')
    png_file = os.path.join(work, 'cells.png')
    with open(cells_file, 'wb') as out:
        out.write(cells)
    command = [tour_record, 'draw', cells_file, png_file] + (['monochrome'] if monochrome else [])
    subprocess.run(command, check=True)
    with open(png_file, 'rb') as picture:
        width, height, pixels = DecodePng(picture.read())
    Check((width, height) == (WIDTH, HEIGHT), f'the native picture is {width}x{height}')
    return pixels


def NativeSequence(tour_record, work):
    path = os.path.join(work, 'sequence.bin')
    subprocess.run([tour_record, 'sequence', path], check=True)
    with open(path, 'rb') as record:
        data = record.read()
    frames = []
    for at in range(0, len(data), 4005):
        frames.append(chr(data[at]) + Fnv1a(data[at + 5:at + 4005]))
    return frames


def Golden(args, screen):
    path = args.key_summary if screen == 8 else os.path.join(args.goldens, f'screen{screen:02d}.img')
    with open(path, 'rb') as image:
        return image.read()[:4000]


def GoldenText(args, screen):
    """The text the page should give a screen reader for that screen's golden image."""
    if screen not in args.golden_texts:
        path = args.key_summary if screen == 8 else os.path.join(args.goldens, f'screen{screen:02d}.img')
        result = subprocess.run([args.screen_text, path], check=True, capture_output=True)
        args.golden_texts[screen] = result.stdout.decode('utf-8').rstrip('\n')
    return args.golden_texts[screen]


def ReaderText(page):
    """The screen reader region's text, a line per paragraph."""
    return page.driver.execute_script('''
        return Array.from(document.getElementById('screen-text').children,
                          (line) => line.textContent).join('\\n');''')


def ExpectText(page, args, screen):
    shown, expected = ReaderText(page), GoldenText(args, screen)
    if shown == expected:
        return
    lines = list(zip(shown.split('\n') + [''] * 25, expected.split('\n') + [''] * 25))
    first = next(i for i, (a, b) in enumerate(lines) if a != b)
    raise Failure(f'screen {screen}: line {first + 1} of the screen reader region is '
                  f'{lines[first][0]!r}, not {lines[first][1]!r}')


def ExpectCells(shown, expected, what):
    if shown == expected:
        return
    differing = [i // 2 for i in range(4000) if shown[i] != expected[i]]
    cell = differing[0]
    raise Failure(f'{what}: {len(set(differing))} cells differ, the first at column '
                  f'{cell % 80 + 1}, row {cell // 80 + 1}')


def ComparePixels(shown, expected, what):
    Check(len(shown) == len(expected), f'{what}: {len(shown)} pixels, not {len(expected)}')
    for i, (a, b) in enumerate(zip(shown, expected)):
        if a != b:
            raise Failure(f'{what}: pixel {i % WIDTH},{i // WIDTH} is {a}, not {b}')


def HighDensity(page, canvas, args):
    """On a screen of 1.5 device pixels to the CSS pixel, the canvas is scaled by a whole number
    of device pixels (two here): a screenshot is the picture with every pixel doubled."""
    page.driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
        'width': 1000, 'height': 700, 'deviceScaleFactor': 1.5, 'mobile': False})
    try:
        page.driver.execute_script('window.dispatchEvent(new Event("resize"));')
        shot = page.driver.find_element(By.ID, 'display').screenshot_as_png
        if args.keep:
            with open(os.path.join(args.keep, 'screen-dpr1.5-browser.png'), 'wb') as out:
                out.write(shot)
        width, height, pixels = DecodePng(shot)
        Check((width, height) == (2 * WIDTH, 2 * HEIGHT),
              f'at 1.5 device pixels a CSS pixel the canvas shows {width}x{height} device pixels')
        doubled = []
        for y in range(2 * HEIGHT):
            row = canvas[(y // 2) * WIDTH:(y // 2 + 1) * WIDTH]
            doubled.extend(pixel for pixel in row for _ in range(2))
        ComparePixels(pixels, doubled, 'the canvas at 1.5 device pixels a CSS pixel')
    finally:
        page.driver.execute_cdp_cmd('Emulation.clearDeviceMetricsOverride', {})
        page.driver.execute_script('window.dispatchEvent(new Event("resize"));')


def AreaWeights(source, size):
    """For each of size pixels across a reduction of source pixels, the source pixels under it
    and the share of it each covers (an area, or box, filter)."""
    weights = []
    for i in range(size):
        low, high = i * source / size, (i + 1) * source / size
        row = []
        for j in range(int(low), min(source, int(-(-high // 1)))):
            share = (min(high, j + 1) - max(low, j)) * size / source
            if share > 0:
                row.append((j, share))
        weights.append(row)
    return weights


def AreaReduced(pixels, width, height):
    """The picture (WIDTH x HEIGHT RGB triples) reduced to width x height, each pixel the mean of
    the picture's pixels under it, weighted by how much of it each covers."""
    across, down = AreaWeights(WIDTH, width), AreaWeights(HEIGHT, height)
    rows = []
    for y in range(HEIGHT):
        line = pixels[y * WIDTH:(y + 1) * WIDTH]
        rows.append([tuple(sum(line[j][c] * share for j, share in cell) for c in range(3))
                     for cell in across])
    reduced = []
    for cell in down:
        for x in range(width):
            reduced.append(tuple(round(sum(rows[j][x][c] * share for j, share in cell))
                                 for c in range(3)))
    return reduced


def Legibility(shown, expected):
    """How far a reduced display is from the area-averaged reduction of the full frame: the
    largest difference in any colour channel, and the pixels off by more than a fifth of the
    range in some channel (a stroke dropped, or one drawn twice as strong)."""
    worst, off = 0, 0
    for a, b in zip(shown, expected):
        difference = max(abs(a[c] - b[c]) for c in range(3))
        worst = max(worst, difference)
        off += difference > 51
    return worst, off


def CheckAxe(page, when):
    findings = web_checks.SeriousAxeFindings(page.driver)
    Check(not findings, f'axe-core {when}: {findings}')


def CheckIcon(page, what):
    """The page's icon is the 32x32 picture, blue with the yellow glyph, that its link names."""
    shown = page.driver.execute_async_script('''
        const done = arguments[arguments.length - 1];
        const icon = new Image();
        icon.src = document.querySelector('link[rel="icon"]').href;
        icon.decode().then(() => {
          const canvas = document.createElement('canvas');
          canvas.width = icon.naturalWidth;
          canvas.height = icon.naturalHeight;
          const context = canvas.getContext('2d');
          context.drawImage(icon, 0, 0);
          const data = context.getImageData(0, 0, canvas.width, canvas.height).data;
          const colours = new Set();
          for (let i = 0; i < data.length; i += 4) colours.add(data.slice(i, i + 3).join(','));
          done([canvas.width, canvas.height, [...colours].sort()]);
        }, (error) => done(String(error)));''')
    Check(shown == [32, 32, ['0,0,170', '255,255,85']], f'the icon of {what}: {shown}')


def TabLeaves(page, screen):
    """Tab moves the focus from the display to the page's next control and is no key of the
    tour; Shift-Tab brings it back, where the tour goes on with the next key."""
    page.Press(Keys.TAB)
    focused = page.driver.execute_script('return document.activeElement.id;')
    Check(focused == 'other', f'Tab at key wait {screen} moved the focus to {focused!r}')
    Check(page.Hook('state') == 'waiting' and page.Hook('waits') == screen,
          'Tab went on with the tour')
    ActionChains(page.driver).key_down(Keys.SHIFT).send_keys(Keys.TAB).key_up(Keys.SHIFT).perform()
    focused = page.driver.execute_script('return document.activeElement.id;')
    Check(focused == 'display', f'Shift-Tab moved the focus to {focused!r}, not the display')
    Check(page.Hook('state') == 'waiting' and page.Hook('waits') == screen,
          'Shift-Tab went on with the tour')
    status = page.driver.find_element(By.ID, 'status').text
    Check('Tab moves the focus' in status, f'the help line says {status!r}')


def Overlap(a, b):
    """True when two boxes [left, top, right, bottom] share some area."""
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


def SmallWindows(page, args, work):
    """Where the whole-number scale does not fit the window, the display is fitted to it: all of
    it in sight, its shape kept, its focus ring in the window, the help line and the link to the
    DUMPEX page beside or below it, never over it. Where one device pixel a canvas pixel fits, it
    stays whole. Reduced, the canvas has a pixel for every device pixel it covers and each is the
    mean of the full display's pixels under it (the area-averaged reduction of the native
    picture), on the canvas and on the screen: no row or column of a glyph drops out."""
    page.driver.get(f'{args.base_url}/index.html')
    for screen in range(1, PICTURE_SCREEN):
        page.AwaitState('waiting', screen)
        page.Press(' ')
    page.AwaitState('waiting', PICTURE_SCREEN)
    full = NativePicture(args.tour_record, page.Cells(), False, work)
    cases = [  # window width and height, device pixels a CSS pixel, CSS width (None: fitted)
        (1000, 700, 1, WIDTH), (600, 700, 1, None), (719, 700, 1, None), (1000, 380, 1, None),
        (600, 700, 2, WIDTH / 2), (600, 800, 1, None), (400, 700, 1, None), (1024, 300, 1, None),
        (320, 568, 1, None), (450, 600, 1.5, None)]
    try:
        for width, height, ratio, whole in cases:
            page.driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
                'width': width, 'height': height, 'deviceScaleFactor': ratio, 'mobile': False})
            boxes = page.driver.execute_script('''
                window.dispatchEvent(new Event('resize'));
                const canvas = document.getElementById('display');
                canvas.focus();
                const boxes = {size: [canvas.width, canvas.height],
                               ring: getComputedStyle(canvas).outlineStyle};
                for (const id of ['display', 'status', 'other']) {
                  const box = document.getElementById(id).getBoundingClientRect();
                  boxes[id] = [box.left, box.top, box.right, box.bottom];
                }
                return boxes;''')
            left, top, right, bottom = box = boxes['display']
            what = f'in a window of {width}x{height} at {ratio} device pixels a CSS pixel'
            Check(left >= 0 and top >= 0 and right <= width and bottom <= height,
                  f'{what} the display is cut off: {box}')
            Check(abs((right - left) * HEIGHT - (bottom - top) * WIDTH) < WIDTH,
                  f'{what} the display has lost its shape: {box}')
            Check(boxes['ring'] != 'none' and left >= 6 and top >= 6 and right <= width - 6 and
                  bottom <= height - 6, f'{what} the focus ring is not all in sight: {box}')
            for other in ('status', 'other'):
                Check(not Overlap(boxes[other], box), f'{what} #{other} covers the display: '
                      f'{boxes[other]} over {box}')
                Check(boxes[other][3] <= height, f'{what} #{other} is out of sight: {boxes[other]}')
            if whole is not None:
                Check(right - left == whole, f'{what} the display is {right - left} wide')
                Check(boxes['size'] == [WIDTH, HEIGHT], f'{what} the canvas is {boxes["size"]}')
                continue
            Check(right - left > 0.8 * min(width, height * WIDTH / HEIGHT) - 40,
                  f'{what} the display is only {right - left} wide')
            size = boxes['size']
            if size == [WIDTH, HEIGHT]:
                continue  # at least one device pixel a canvas pixel: the pixels are all there
            Check(abs((right - left) * ratio - size[0]) < 0.01 and
                  abs((bottom - top) * ratio - size[1]) < 0.01,
                  f'{what} the canvas of {size} covers {box} CSS pixels')
            expected = AreaReduced(full, *size)
            worst, off = Legibility(page.CanvasPixels(), expected)
            Check(worst <= 1, f'{what} the reduced canvas is up to {worst} levels from the '
                  f'area-averaged display, {off} pixels by more than a fifth')
            shot = page.driver.find_element(By.ID, 'display').screenshot_as_png
            if args.keep:
                with open(os.path.join(args.keep, f'screen{PICTURE_SCREEN:02d}-{width}x{height}-'
                                       f'dpr{ratio}-browser.png'), 'wb') as out:
                    out.write(page.driver.get_screenshot_as_png())
            shot_width, shot_height, pixels = DecodePng(shot)
            Check((shot_width, shot_height) == tuple(size),
                  f'{what} the screenshot of the display is {shot_width}x{shot_height}')
            # The edge's pixels may be shared with the page around the display.
            inside = [(x, y) for y in range(1, size[1] - 1) for x in range(1, size[0] - 1)]
            worst, off = Legibility([pixels[y * size[0] + x] for x, y in inside],
                                    [expected[y * size[0] + x] for x, y in inside])
            print(f'page test: {what}: the display reduced to {size[0]}x{size[1]}, on the screen '
                  f'up to {worst} levels from the area-averaged display, {off} pixels by more '
                  f'than a fifth')
            Check(worst <= 1, f'{what} the reduced display on the screen is up to {worst} levels '
                  f'from the area-averaged display, {off} pixels by more than a fifth')
    finally:
        page.driver.execute_cdp_cmd('Emulation.clearDeviceMetricsOverride', {})
        page.driver.execute_script('window.dispatchEvent(new Event("resize"));')


def ForeignFetchRefused(page, args, other):
    """Both forms of the page may fetch nothing from another origin: the fetch fails, the policy
    reports it, and the other origin is never asked."""
    page.driver.get_log('browser')
    for what, url in [('the page of two files', f'{args.base_url}/index.html'),
                      ('the single-file page', 'file://' + os.path.abspath(
                          os.path.join(args.page_dir, 'ordtour-single.html')))]:
        page.driver.get(url)
        page.AwaitState('waiting', 1)
        if 'single' in url:
            CheckIcon(page, what)
        fetched = web_checks.FetchFromPage(page.driver, f'{other.url}/from-{len(what)}')
        Check(fetched.startswith('refused'), f'{what} fetched from another origin: {fetched}')
        reports = web_checks.PolicyReports(page.driver.get_log('browser'))
        Check(any(other.url in report for report in reports),
              f'{what}: no policy report of the refused fetch: {reports}')
    Check(other.requests == [], f'the other origin was asked for {other.requests}')


def BrokenStarts(page, args):
    """A page whose script or whose module cannot be fetched says, in plain words, that the tour
    could not be started, which file could not be loaded and the server's answer; no key starts
    it."""
    for missing, file in (('script', 'ordtour.js'), ('wasm', 'ordtour.wasm')):
        page.driver.get(f'{args.base_url}/without-{missing}/index.html')
        page.AwaitState('failed')
        status = page.driver.find_element(By.ID, 'status').text
        expected = (f'The tour could not be started: {file} could not be loaded (the server '
                    'answered 404 Not Found).')
        Check(status == expected, f'without its {missing} the page says {status!r}')
        page.driver.find_element(By.ID, 'display').click()
        page.Press(' ')
        Check(page.Hook('state') == 'failed' and page.driver.find_element(By.ID, 'status').text
              == status, f'without its {missing} a key changed the page')
        if missing == 'script':
            CheckAxe(page, 'after a failed start')


def WholeTour(page, args, work):
    page.driver.get(f'{args.base_url}/index.html')
    for screen in range(1, SCREENS + 1):
        page.AwaitState('waiting', screen)
        ExpectCells(page.Cells(), Golden(args, screen), f'screen {screen} at its key wait')
        ExpectText(page, args, screen)
        if screen == 1:
            Check(not page.driver.find_element(By.ID, 'leave').is_displayed(),
                  'the Esc control shows without a touch screen')
            Check(page.driver.execute_script(
                'return document.querySelector("main #display") !== null;'),
                'the display is not in the main landmark')
            CheckIcon(page, 'the page of two files')
        if screen in AXE_SCREENS:
            CheckAxe(page, f'at key wait {screen}')
        if screen == TAB_SCREEN:
            TabLeaves(page, screen)
        if screen == PICTURE_SCREEN:
            canvas = page.CanvasPixels()
            ComparePixels(canvas, NativePicture(args.tour_record, page.Cells(), False, work),
                          f'the canvas of screen {screen}')
            shot = page.driver.find_element(By.ID, 'display').screenshot_as_png
            if args.keep:
                with open(os.path.join(args.keep, f'screen{screen:02d}-browser.png'), 'wb') as out:
                    out.write(shot)
            width, height, pixels = DecodePng(shot)
            Check((width, height) == (WIDTH, HEIGHT), f'the screenshot is {width}x{height}')
            ComparePixels(pixels, canvas, f'the screenshot of screen {screen}')
            HighDensity(page, canvas, args)
        page.Press(TOUR_KEYS[screen - 1])
    page.AwaitState('ended')
    Check(page.Hook('exitCode') == 0, f'exit code {page.Hook("exitCode")}')
    ExpectCells(page.Cells(), BLANK_CELLS, 'the display after the end')
    Check(set(page.CanvasPixels()) == {(0, 0, 0)}, 'the canvas is not black after the end')
    Check(ReaderText(page) == 'The tour has ended.', f'at the end the reader hears {ReaderText(page)!r}')
    CheckAxe(page, 'at the end')
    frames = page.Hook('frames')
    Check(frames[-1][0] == 'E', 'the last frame is not the end')
    shown = frames[:-1]
    native = NativeSequence(args.tour_record, work)
    for i, (a, b) in enumerate(zip(shown, native)):
        Check(a == b, f'frame {i} of {len(native)}: the page showed {a}, the memory back end {b}')
    Check(len(shown) == len(native), f'{len(shown)} frames shown, {len(native)} recorded')
    if args.keep:
        with open(os.path.join(args.keep, 'end-browser.png'), 'wb') as out:
            out.write(page.driver.get_screenshot_as_png())
    return len(native)


def LeaveWithEsc(page, args):
    page.driver.find_element(By.TAG_NAME, 'button').click()  # "Start again"
    page.AwaitState('waiting', 1)
    ExpectCells(page.Cells(), Golden(args, 1), 'screen 1 after starting again')
    # A mouse's click only gives the display the focus: were it a key, Esc would come a wait late.
    page.driver.find_element(By.ID, 'display').click()
    page.Press('x')
    page.AwaitState('waiting', 2)
    page.Press(Keys.ESCAPE)
    page.AwaitState('ended')
    Check(page.Hook('waits') == 2, 'Esc at the second page break did not end the tour')
    Check(page.Hook('exitCode') == 0, f'exit code {page.Hook("exitCode")}')
    ExpectCells(page.Cells(), BLANK_CELLS, 'the display after Esc')


def Tap(page, selector):
    """A finger's tap in the middle of the element, as a touch screen sends it."""
    x, y = page.driver.execute_script('''
        const box = document.querySelector(arguments[0]).getBoundingClientRect();
        return [box.x + box.width / 2, box.y + box.height / 2];''', selector)
    for kind, points in (('touchStart', [{'x': x, 'y': y}]), ('touchEnd', [])):
        page.driver.execute_cdp_cmd('Input.dispatchTouchEvent', {'type': kind, 'touchPoints': points})


def Touch(page, args):
    """On a touch screen (a coarse pointer) taps on the display go through the whole tour, and
    the Esc control leaves at a page break."""
    page.driver.execute_cdp_cmd('Emulation.setTouchEmulationEnabled',
                                {'enabled': True, 'maxTouchPoints': 1})
    try:
        page.driver.get(f'{args.base_url}/index.html')
        leave = page.driver.find_element(By.ID, 'leave')
        for screen in range(1, SCREENS + 1):
            page.AwaitState('waiting', screen)
            ExpectCells(page.Cells(), Golden(args, screen), f'screen {screen} after taps')
            if screen == 1:
                Check(leave.is_displayed(), 'no Esc control on a touch screen')
                if args.keep:
                    with open(os.path.join(args.keep, 'touch-browser.png'), 'wb') as out:
                        out.write(page.driver.get_screenshot_as_png())
            Tap(page, '#display')
        page.AwaitState('ended')
        Check(page.Hook('exitCode') == 0, f'exit code {page.Hook("exitCode")}')
        Check(not leave.is_displayed(), 'the Esc control stays after the end')
        Tap(page, '#status button')  # "Start again"
        page.AwaitState('waiting', 1)
        Tap(page, '#display')
        page.AwaitState('waiting', 2)
        Tap(page, '#leave')
        page.AwaitState('ended')
        Check(page.Hook('waits') == 2, 'the Esc control at the second page break did not end the tour')
        ExpectCells(page.Cells(), BLANK_CELLS, 'the display after the Esc control')
    finally:
        page.driver.execute_cdp_cmd('Emulation.setTouchEmulationEnabled', {'enabled': False})


def ReducedMotion(page, args, work):
    """With reduced motion asked for, every animation goes straight to its last frame: the page
    shows the frame of each key wait and of the end, and nothing between them."""
    page.driver.execute_cdp_cmd('Emulation.setEmulatedMedia', {
        'features': [{'name': 'prefers-reduced-motion', 'value': 'reduce'}]})
    try:
        page.driver.get(f'{args.base_url}/index.html')
        for screen in range(1, SCREENS + 1):
            page.AwaitState('waiting', screen)
            page.Press(' ')
        page.AwaitState('ended')
    finally:
        page.driver.execute_cdp_cmd('Emulation.setEmulatedMedia', {'features': []})
    expected = [f'W{Fnv1a(Golden(args, screen))}' for screen in range(1, SCREENS + 1)]
    expected.append(f'E{Fnv1a(BLANK_CELLS)}')
    frames = page.Hook('frames')
    for i, (a, b) in enumerate(zip(frames, expected)):
        Check(a == b, f'reduced motion: frame {i} is {a}, not {b}')
    Check(len(frames) == len(expected), f'reduced motion: {len(frames)} frames, not {len(expected)}')
    # Those are the animated tour's own last frames: the key waits it shows after its
    # animations, and the closing wipe's last frame, which is the end's display.
    native = NativeSequence(args.tour_record, work)
    Check([frame for frame in native if frame[0] == 'W'] == expected[:-1],
          'the animated tour waits on other screens than those shown under reduced motion')
    Check(native[-1] == 'D' + expected[-1][1:], "the closing wipe does not end on the end's display")


def Monochrome(page, args, work):
    page.driver.get(f'{args.base_url}/index.html?NO_COLOR=1')
    page.AwaitState('waiting', 1)
    Check(page.Hook('monochrome') is True, 'the hook does not report the monochrome look')
    canvas = page.CanvasPixels()
    colours = set(canvas)
    Check(colours <= MONOCHROME_COLOURS, f'colours on the monochrome display: {colours}')
    Check(len(colours) > 1, 'the monochrome display is empty')
    ComparePixels(canvas, NativePicture(args.tour_record, page.Cells(), True, work),
                  'the monochrome canvas')
    if args.keep:
        with open(os.path.join(args.keep, 'screen01-monochrome-browser.png'), 'wb') as out:
            out.write(page.driver.find_element(By.ID, 'display').screenshot_as_png)


def SaveSetting(page, args):
    page.driver.get(f'{args.base_url}/index.html?VEC=SAVE1')
    page.AwaitState('waiting', 1)
    page.Press(Keys.ESCAPE)
    page.AwaitState('ended')
    border = page.driver.execute_script('return document.body.style.backgroundColor;')
    Check(border == 'rgb(0, 0, 170)', f'VEC=SAVE1 left the border {border}, not blue')


def SingleFile(page, args):
    page.driver.get('file://' + os.path.abspath(os.path.join(args.page_dir, 'ordtour-single.html')))
    page.AwaitState('waiting', 1)
    ExpectCells(page.Cells(), Golden(args, 1), 'screen 1 of the single-file page from disk')
    page.Press(' ')
    page.AwaitState('waiting', 2)
    ExpectCells(page.Cells(), Golden(args, 2), 'screen 2 of the single-file page from disk')


def TwoFilesFromDisk(page, args):
    """The page of two files, opened from disk, cannot fetch its .wasm: it says so and where the
    tour in one file is, and takes no key."""
    page.driver.get('file://' + os.path.abspath(os.path.join(args.page_dir, 'index.html')))
    page.AwaitState('failed')
    status = page.driver.find_element(By.ID, 'status').text
    Check('works only when a web server serves it' in status and 'ordtour-single.html' in status,
          f'the page of two files from disk says {status!r}')
    page.driver.find_element(By.ID, 'display').click()
    page.Press(' ')
    Check(page.driver.find_element(By.ID, 'status').text == status,
          'the status line changed after a key on the page that could not start')


# The site: every file of both pages, and nothing else.
SITE_FILES = {'index.html', 'ordtour.js', 'ordtour.wasm', 'ordtour-single.html', 'favicon.png',
              'dumpex.html', 'dumpex_page.js', 'dumpex_page.css', 'dumpex_worker.js',
              'dumpex_worker.wasm', 'dumpex_worker_portable.js', 'dumpex_worker_portable.wasm'}


def SiteAlone(args):
    """The site's folder holds the pages' files alone, and served as ./build.sh web serve serves
    it (Python's http.server on that folder), it gives them and nothing outside it: the build
    trees beside it stay out of reach however the path is written."""
    held = set(os.listdir(args.page_dir))
    Check(held == SITE_FILES, f'the site holds {sorted(held - SITE_FILES)} besides its files '
          f'and lacks {sorted(SITE_FILES - held)}')
    server = subprocess.Popen(
        ['/usr/bin/python3', '-u', '-m', 'http.server', '0', '--bind', '127.0.0.1',
         '--directory', args.page_dir], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
        text=True)
    try:
        line = server.stdout.readline()
        Check(' port ' in line, f'the server says {line!r}')
        port = int(line.split(' port ')[1].split()[0])
        outside = ['/../wasm/CMakeCache.txt', '/%2e%2e/wasm/CMakeCache.txt',
                   '/..%2fwasm%2fCMakeCache.txt', '/../host/', '/wasm/', '/host/',
                   '/CMakeCache.txt', '//etc/passwd', '/../../../../../../etc/passwd']
        for path, expected in [(f'/{name}', 200) for name in sorted(SITE_FILES)] + \
                [(path, 404) for path in outside]:
            connection = http.client.HTTPConnection('127.0.0.1', port, timeout=10)
            connection.request('GET', path)
            answer = connection.getresponse()
            answer.read()
            connection.close()
            Check(answer.status == expected, f'the served site answered {answer.status} to {path}')
        root = urllib.request.urlopen(f'http://127.0.0.1:{port}/', timeout=10).read()
        Check(b'<title>ordtour:' in root, "the served site's root is not the tour's page")
    finally:
        server.kill()
        server.wait()


def ServePages(directory):
    """The built pages; below /without-script/ and /without-wasm/ the same pages as if the
    program's script or its module were missing."""
    class Quiet(http.server.SimpleHTTPRequestHandler):
        def Found(self):
            """False when the file is one made missing (answered already)."""
            for missing, ending in (('script', '.js'), ('wasm', '.wasm')):
                if self.path.startswith(f'/without-{missing}/'):
                    if self.path.endswith(ending):
                        self.send_error(404)
                        return False
                    self.path = self.path[len(f'/without-{missing}'):]
            return True

        def do_GET(self):
            if self.Found():
                super().do_GET()

        def do_HEAD(self):  # the page asks again for a file that did not load, to tell why
            if self.Found():
                super().do_HEAD()

        def log_message(self, *arguments):
            pass

    handler = functools.partial(Quiet, directory=directory)
    server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def EndProcesses(profile, own):
    """Ends chromedriver and every browser process of this run's profile, by process id."""
    pids = []
    for entry in os.listdir('/proc'):
        if not entry.isdigit():
            continue
        try:
            with open(f'/proc/{entry}/cmdline', 'rb') as cmdline:
                if profile.encode() in cmdline.read():
                    pids.append(int(entry))
        except OSError:
            pass
    for pid in pids + own:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--page-dir', required=True)
    parser.add_argument('--goldens', required=True)
    parser.add_argument('--key-summary', required=True)
    parser.add_argument('--tour-record', required=True)
    parser.add_argument('--screen-text', required=True)
    parser.add_argument('--keep', help='a folder for the screenshots taken')
    args = parser.parse_args()
    args.golden_texts = {}
    started = time.monotonic()
    work = tempfile.mkdtemp(prefix='ordtour-page-test-')
    profile = os.path.join(work, 'profile')
    server = ServePages(args.page_dir)
    other = web_checks.OtherOrigin()
    args.base_url = f'http://127.0.0.1:{server.server_address[1]}'
    options = webdriver.ChromeOptions()
    options.binary_location = '/usr/bin/chromium'
    for flag in ['--headless=new', '--window-size=1000,700', '--force-device-scale-factor=1',
                 '--disable-gpu', '--disable-dev-shm-usage', '--no-first-run',
                 '--disable-breakpad', '--disable-crash-reporter',
                 f'--user-data-dir={profile}']:
        options.add_argument(flag)
    options.set_capability('goog:loggingPrefs', {'browser': 'ALL'})
    if os.geteuid() == 0:
        options.add_argument('--no-sandbox')  # Chromium refuses to run as root with its sandbox
    service = Service(executable_path='/usr/bin/chromedriver', port=0)
    driver = None
    status = 0
    try:
        driver = webdriver.Chrome(service=service, options=options)
        page = Page(driver)
        frames = WholeTour(page, args, work)
        print(f'page test: the whole tour, {SCREENS} screens and {frames} frames as recorded')
        LeaveWithEsc(page, args)
        print('page test: started again, Esc at the second page break ended it')
        Touch(page, args)
        print('page test: taps went through the whole tour; the Esc control ended it')
        ReducedMotion(page, args, work)
        print('page test: with reduced motion, the key waits and the end, no frame between')
        Monochrome(page, args, work)
        print('page test: NO_COLOR gives the monochrome look, pixel for pixel')
        SaveSetting(page, args)
        print('page test: VEC=SAVE1 from the query string leaves a blue border')
        SingleFile(page, args)
        print('page test: the single-file page runs from disk')
        SiteAlone(args)
        print('page test: the site holds its files alone, and serving it reaches nothing else')
        SmallWindows(page, args, work)
        print('page test: the display fits windows too small for its whole-number scale, legibly')
        errors = [entry['message'] for entry in driver.get_log('browser')
                  if entry['level'] == 'SEVERE']
        Check(not errors, f'errors on the pages: {errors}')
        # Last: the browser logs each of these refusals as an error.
        ForeignFetchRefused(page, args, other)
        print('page test: both forms refused a fetch from another origin')
        TwoFilesFromDisk(page, args)
        print('page test: the page of two files from disk says it must be served')
        BrokenStarts(page, args)
        print('page test: without its script or its module the page says the tour could not start')
    except Failure as failure:
        print(f'page test: FAIL: {failure}')
        status = 1
    finally:
        if driver is not None:
            try:
                driver.quit()
            except Exception:  # the browser may be gone already; its processes are ended below
                pass
        own = []
        if service.process is not None and service.process.poll() is None:
            own.append(service.process.pid)
        EndProcesses(profile, own)
        server.shutdown()
        server.server_close()
        other.close()
        subprocess.run(['rm', '-rf', work], check=False)
    print(f'page test: {time.monotonic() - started:.1f} s')
    return status


if __name__ == '__main__':
    sys.exit(main())
