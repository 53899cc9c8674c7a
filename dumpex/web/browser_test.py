#!/usr/bin/python3
"""The DUMPEX page in headless Chromium against the native DUMPEX.

Serves the built page from a local HTTP server on a free port, hands it files through its file
input (and one through a drop), clicks Convert and then the download link, and compares the
downloaded file byte for byte with what the native program writes for the same names and
options. Failures must show the native program's message and offer no download; a missing
worker script or module is told by its name and the server's answer; a dump of a form that is
never read back (/I, escaped) is said to be dumped; the page at 320 CSS pixels keeps to the
window's width, long names and the download's text wrapped. Besides: the
focus after Convert by keyboard, axe-core in every state of the page, and its
Content-Security-Policy: no violation in any test, and no fetch to another origin from the page
or from its worker. The server also serves the page as a browser without SIMD128 or without the
origin-private file system sees it, so that the portable build and the Blob of the output are
tested as well.

usage: browser_test.py --page BUILT_PAGE_FOLDER --dumpex NATIVE_DUMPEX [--quick]
"""

import argparse
import functools
import http.server
import os
import random
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..',
                                'test_support'))
import web_checks  # noqa: E402 (found through the path above)

PAGE_DIR = None      # the built page
DUMPEX = None        # the native program
QUICK = False        # leave out the large file
BIG_SIZE = 40 << 20  # "a few tens of MiB"
TIMEOUT = 300        # seconds one conversion or download may take
INVALID_DUMP = b'41 42\r\n41 4G 43\r\n'  # read as a hex dump (its first line is), refused


# The page as browsers that lack something see it: below each folder, the scripts named get a
# first line that takes that away.
LACKING = {
    '/without-simd': (('dumpex_page.js',), b'WebAssembly.validate = () => false;\n'),
    '/without-opfs': (('dumpex_worker.js', 'dumpex_worker_portable.js'),
                      b'delete FileSystemFileHandle.prototype.createSyncAccessHandle;\n'),
}
REQUESTED = []  # the paths the server was asked for, in order


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    """Serves the page; below /without-wasm/ and /without-worker/ the same page as if its module
    or its worker's script were missing, below
    /probe/ the same page with a worker that tries a fetch to another origin (probe_url) at once
    and says what became of it as its notice, and below the folders of LACKING as a browser that
    lacks their feature."""
    probe_url = None

    def found(self):
        """False when the file is one made missing (answered already)."""
        for folder, missing in (('/without-wasm', '.wasm'), ('/without-worker', '_worker.js')):
            if self.path.startswith(folder + '/'):
                if self.path.endswith(missing):
                    self.send_error(404)
                    return False
                self.path = self.path[len(folder):]
        return True

    def do_HEAD(self):  # the page asks again for a file that did not load, to tell why
        if self.found():
            super().do_HEAD()

    def do_GET(self):
        REQUESTED.append(self.path)
        if not self.found():
            return
        folder, _, name = self.path.rpartition('/')
        body = None
        if self.path == '/probe/dumpex_worker.js':
            with open(os.path.join(PAGE_DIR, 'dumpex_worker.js'), 'rb') as f:
                body = f.read() + (
                    '\n;fetch(%r).then(() => postMessage({kind: "broken", message: '
                    '"probe fetched"}), (error) => postMessage({kind: "broken", message: '
                    '"probe refused: " + error}));\n' % self.probe_url).encode()
        elif folder in LACKING and name in LACKING[folder][0]:
            with open(os.path.join(PAGE_DIR, name), 'rb') as f:
                body = LACKING[folder][1] + f.read()
        if folder == '/probe' or folder in LACKING:
            self.path = '/' + name
        if body is not None:
            self.send_response(200)
            self.send_header('Content-Type', 'text/javascript')
            self.send_header('Content-Length', str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        super().do_GET()

    def end_headers(self):
        # Every request reaches the server, so that it sees which module the page loads.
        self.send_header('Cache-Control', 'no-store')
        super().end_headers()

    def log_message(self, *args):
        pass


def native(work, input_name, data, output_name, args):
    """Runs the native DUMPEX in a folder of its own; returns (exit code, stderr, output bytes)."""
    folder = tempfile.mkdtemp(dir=work)
    try:
        with open(os.path.join(folder, input_name), 'wb') as f:
            f.write(data)
        run = subprocess.run([DUMPEX, input_name, output_name] + args, cwd=folder,
                             capture_output=True, stdin=subprocess.DEVNULL, timeout=TIMEOUT)
        out_path = os.path.join(folder, output_name)
        output = None
        if os.path.exists(out_path):
            with open(out_path, 'rb') as f:
                output = f.read()
        return run.returncode, run.stderr.decode(), output
    finally:
        shutil.rmtree(folder)


class DumpexPageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix='dumpex-page-')
        cls.downloads = os.path.join(cls.work, 'downloads')
        os.mkdir(cls.downloads)
        cls.other = web_checks.OtherOrigin()
        QuietHandler.probe_url = cls.other.url + '/from-worker'
        handler = functools.partial(QuietHandler, directory=PAGE_DIR)
        cls.server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
        cls.server_thread = threading.Thread(target=cls.server.serve_forever, daemon=True)
        cls.server_thread.start()
        cls.url = 'http://127.0.0.1:%d/dumpex.html' % cls.server.server_address[1]

        options = webdriver.ChromeOptions()
        options.binary_location = '/usr/bin/chromium'
        options.add_argument('--headless=new')
        options.add_argument('--disable-gpu')
        options.add_argument('--user-data-dir=' + os.path.join(cls.work, 'profile'))
        if os.geteuid() == 0:
            options.add_argument('--no-sandbox')
        options.set_capability('goog:loggingPrefs', {'browser': 'ALL'})
        options.add_experimental_option('prefs', {
            'download.default_directory': cls.downloads,
            'download.prompt_for_download': False,
        })
        cls.driver = None
        try:
            cls.driver = webdriver.Chrome(service=Service('/usr/bin/chromedriver'),
                                          options=options)
            cls.driver.execute_cdp_cmd('Browser.setDownloadBehavior',
                                       {'behavior': 'allow', 'downloadPath': cls.downloads})
        except Exception:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        if cls.driver is not None:
            cls.driver.quit()
        cls.server.shutdown()
        cls.server.server_close()
        cls.other.close()
        shutil.rmtree(cls.work, ignore_errors=True)

    def setUp(self):
        self.driver.get_log('browser')
        self.driver.get(self.url)
        self.assertEqual(self.wait_state('idle'), 'idle')

    def tearDown(self):
        self.assertEqual(web_checks.PolicyReports(self.driver.get_log('browser')), [])

    # --- driving the page ---

    def wait_state(self, *states):
        """Waits for one of the states (or a failure); returns the state reached."""
        state = lambda: self.driver.find_element(By.TAG_NAME, 'body').get_attribute('data-state')
        WebDriverWait(self.driver, TIMEOUT, poll_frequency=0.05).until(
            lambda d: state() in states + ('failed',))
        return state()

    def set_options(self, per_line='16', rotate=False, dollar=False, escaped=False):
        self.driver.execute_script(
            'const [n, r, i, e] = arguments;'
            'const set = (id, on) => { const box = document.getElementById(id);'
            '  if (box.checked !== on) box.click(); };'
            'const perLine = document.getElementById("per-line");'
            'perLine.value = n; perLine.dispatchEvent(new Event("input"));'
            'set("rotate", r); set("dollar", i); set("escaped", e);',
            per_line, rotate, dollar, escaped)

    def choose(self, path):
        self.driver.find_element(By.ID, 'file').send_keys(path)
        self.assertEqual(self.wait_state('ready'), 'ready',
                         self.driver.find_element(By.ID, 'failure').text)

    def convert(self):
        self.driver.find_element(By.ID, 'convert').click()
        return self.wait_state('done', 'usage', 'failed')

    def open_page(self, folder=''):
        """Opens the page, below folder (one of LACKING's, or '' for the page as it is)."""
        self.driver.get(self.url.replace('/dumpex.html', folder + '/dumpex.html'))
        self.assertEqual(self.wait_state('idle'), 'idle')

    def stored_files(self):
        """The files in the origin-private file system's root: {name: size}."""
        return dict(self.driver.execute_async_script(
            'const done = arguments[arguments.length - 1];'
            'navigator.storage.getDirectory().then(async (root) => {'
            '  const files = [];'
            '  for await (const [name, handle] of root.entries())'
            '    files.push([name, (await handle.getFile()).size]);'
            '  done(files); });'))

    def suggested_name(self):
        return self.driver.execute_script(
            'return document.getElementById("command").textContent')

    def download(self, name):
        """Clicks the download link; returns the downloaded bytes (and removes the file)."""
        link = self.driver.find_element(By.ID, 'download')
        self.assertEqual(link.get_attribute('download'), name)
        link.click()
        path = os.path.join(self.downloads, name)
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline:
            busy = [f for f in os.listdir(self.downloads) if f.endswith('.crdownload')]
            if os.path.exists(path) and not busy:
                break
            time.sleep(0.05)
        self.assertTrue(os.path.exists(path), 'no download of ' + name)
        with open(path, 'rb') as f:
            data = f.read()
        os.remove(path)
        self.assertEqual(os.listdir(self.downloads), [])
        return data

    def write_input(self, name, data):
        folder = tempfile.mkdtemp(dir=self.work)
        path = os.path.join(folder, name)
        with open(path, 'wb') as f:
            f.write(data)
        return path

    def page_args(self):
        return self.driver.execute_script(
            'return document.getElementById("command").textContent').split(' ')

    def check_conversion(self, name, data, per_line='16', rotate=False, dollar=False,
                         escaped=False, expected_name=None):
        """Converts data (a file called name) in the page and natively; the bytes must agree."""
        path = self.write_input(name, data)
        try:
            self.choose(path)
            self.set_options(per_line, rotate, dollar, escaped)
            command = self.page_args()
            output_name = command[2]
            if expected_name is not None:
                self.assertEqual(output_name, expected_name)
            self.assertEqual(self.convert(), 'done')
            got = self.download(output_name)
        finally:
            shutil.rmtree(os.path.dirname(path))
        code, message, want = native(self.work, name, data, output_name, command[3:])
        self.assertEqual((code, message), (0, ''))
        self.assertTrue(got == want, '%s: %d bytes from the page, %d natively' %
                        (' '.join(command), len(got), len(want)))
        return got

    # --- the cases ---

    def test_random_files_both_ways_with_each_option(self):
        rng = random.Random(13)
        option_sets = [
            ('plain', dict()),
            ('n=1', dict(per_line='1')),
            ('n=80', dict(per_line='80')),
            ('n=0 is ignored', dict(per_line='0')),
            ('/R', dict(rotate=True)),
            ('/I', dict(dollar=True)),
            ('/I n=80', dict(per_line='80', dollar=True)),
            ('escaped', dict(escaped=True)),
            ('escaped n=80 /R', dict(per_line='80', rotate=True, escaped=True)),
        ]
        sizes = [0, 1, 17, 300000]  # 300000 crosses the program's read blocks either way
        for size in sizes:
            data = bytes(rng.getrandbits(8) for _ in range(size))
            # Many CR LF pairs and lone CRs for the escaped form.
            data = data.replace(b'\x01', b'\r\n').replace(b'\x02', b'\r')
            for label, options in option_sets:
                with self.subTest(size=size, options=label):
                    dump = self.check_conversion('DATA.BIN', data, **options)
                    if options.get('dollar') or options.get('escaped'):
                        continue  # those forms are dumped again, never read back
                    with self.subTest(back=True):
                        rotate = options.get('rotate', False)
                        back = self.check_conversion('DATA.hex', dump, rotate=rotate,
                                                     expected_name='DATA.BIN')
                        self.assertTrue(back == data)

    def test_each_build_and_each_store_gives_the_native_bytes(self):
        data = random.Random(21).randbytes(300000).replace(b'\x01', b'\r\n')
        option_sets = [dict(), dict(per_line='1'), dict(rotate=True), dict(dollar=True),
                       dict(per_line='80', rotate=True, escaped=True)]
        cases = [
            # label, folder, the module it must load, whether the output is stored on disk
            ('SIMD128, stored', '', 'dumpex_worker.wasm', True),
            ('portable, stored', '/without-simd', 'dumpex_worker_portable.wasm', True),
            ('SIMD128, Blob', '/without-opfs', 'dumpex_worker.wasm', False),
        ]
        for label, folder, module, stored in cases:
            with self.subTest(case=label):
                REQUESTED.clear()
                self.open_page(folder)
                for options in option_sets:
                    dump = self.check_conversion('DATA.BIN', data, **options)
                    files = self.stored_files()
                    self.assertEqual(list(files.values()), [len(dump)] if stored else [])
                    if not options.get('dollar') and not options.get('escaped'):
                        back = self.check_conversion('DATA.hex', dump,
                                                     rotate=options.get('rotate', False))
                        self.assertTrue(back == data)
                        # The next conversion removed the file of the one before.
                        self.assertEqual(list(self.stored_files().values()),
                                         [len(data)] if stored else [])
                modules = [path.rpartition('/')[2] for path in REQUESTED
                           if path.endswith('.wasm')]
                self.assertEqual(set(modules), {module})

    def test_the_stored_output_goes_with_the_page(self):
        self.check_conversion('DATA.BIN', b'\x00\x01\x02')
        self.assertEqual(len(self.stored_files()), 1)
        # Left for another page (which removes what a page that is gone left behind, too).
        self.open_page()
        WebDriverWait(self.driver, TIMEOUT, poll_frequency=0.05).until(
            lambda d: self.stored_files() == {})
        # A failed conversion leaves nothing either.
        path = self.write_input('bad.hex', INVALID_DUMP)
        try:
            self.choose(path)
            self.assertEqual(self.convert(), 'failed')
        finally:
            shutil.rmtree(os.path.dirname(path))
        WebDriverWait(self.driver, TIMEOUT, poll_frequency=0.05).until(
            lambda d: self.stored_files() == {})

    def test_large_file_both_ways(self):
        if QUICK:
            self.skipTest('--quick')
        data = random.Random(8).randbytes(BIG_SIZE)
        # Counts the times the progress bar comes into sight, and the values it shows while in
        # sight: they must rise in several steps to the file's size.
        self.driver.execute_script(
            'const bar = document.getElementById("progress");'
            'window.progressShown = 0; window.progressValues = [];'
            'new MutationObserver((changes) => {'
            '  const names = changes.map((change) => change.attributeName);'
            '  if (names.includes("hidden") && !bar.hidden) ++window.progressShown;'
            '  if (names.includes("value") && !bar.hidden)'
            '    window.progressValues.push([bar.value, bar.max]); })'
            '  .observe(bar, {attributes: true, attributeFilter: ["hidden", "value"]});')

        def shown():
            n, hidden, values = self.driver.execute_script(
                'const seen = [window.progressShown, document.getElementById("progress").hidden,'
                '  window.progressValues];'
                'window.progressShown = 0; window.progressValues = [];'
                'return seen;')
            steps = [value for value, _ in values if value > 0]
            self.assertGreater(len(steps), 3, 'the progress bar moved in too few steps')
            self.assertEqual(steps, sorted(steps), 'the progress bar went back')
            self.assertEqual(values[-1][0], values[-1][1], 'the progress bar did not reach its end')
            return [n, hidden]
        for label, options in [('plain', {}), ('/R', dict(rotate=True)),
                               ('/I', dict(dollar=True)), ('escaped', dict(escaped=True))]:
            with self.subTest(options=label):
                dump = self.check_conversion('big.dat', data, **options)
                self.assertEqual(shown(), [1, True])
                if label in ('plain', '/R'):
                    back = self.check_conversion('big.dat.hex', dump, rotate=label == '/R')
                    self.assertEqual(shown(), [1, True])
                    self.assertTrue(back == data)

    def test_direction_and_names_follow_the_program(self):
        cases = [
            # name, content, the page's output name
            ('notes.txt', b'41 42 43\r\n', 'notes.txt.BIN'),
            ('dump.HEX', b'414243', 'dump.BIN'),
            ('X.BIN.hex', b'41 42', 'X.bin.hex.hex'),  # ".BIN" in the name: dumped again
            ('page.HTML', b'<p>', 'page.htmL.hex'),
            ('empty', b'', 'empty.BIN'),
            ('tabs.txt', b'41\t42\r\n', 'tabs.txt.hex'),
        ]
        for name, data, output_name in cases:
            with self.subTest(name=name):
                self.check_conversion(name, data, expected_name=output_name)

    def test_a_dropped_file_is_converted(self):
        self.driver.execute_script(
            'const transfer = new DataTransfer();'
            'transfer.items.add(new File([new Uint8Array([0x4D, 0x5A, 0x90, 0x00, 13, 10, 0x41])],'
            '  "drop.BIN"));'
            'document.getElementById("drop").dispatchEvent('
            '  new DragEvent("drop", {dataTransfer: transfer, bubbles: true}));')
        self.assertEqual(self.wait_state('ready'), 'ready')
        self.set_options(per_line='4')
        self.assertEqual(self.convert(), 'done')
        self.assertEqual(self.download('drop.hex'), b'4D 5A 90 00\r\n0D 0A 41\r\n')

    def test_the_same_file_chosen_again_is_taken_as_it_now_is(self):
        path = self.write_input('again.BIN', b'\x01')
        try:
            for data, dump in [(b'\x01', b'01\r\n'), (b'\x01\x02', b'01 02\r\n')]:
                with open(path, 'wb') as f:
                    f.write(data)
                self.choose(path)
                self.assertEqual(self.convert(), 'done')
                self.assertEqual(self.download('again.hex'), dump)
        finally:
            shutil.rmtree(os.path.dirname(path))

    def test_failures_show_the_program_message_and_offer_no_download(self):
        good_lines = b''.join(b'%02X ' % (i % 256) * 15 + b'00\r\n' for i in range(30000))
        cases = [
            ('invalid pair', 'bad.hex', INVALID_DUMP),
            ('single digit', 'odd.txt', b'41 4\r\n'),
            ('fault after the first blocks', 'late.hex', good_lines + b'41  42\r\n'),
        ]
        for label, name, data in cases:
            with self.subTest(case=label):
                path = self.write_input(name, data)
                try:
                    self.choose(path)
                    command = self.page_args()
                    self.assertEqual(self.convert(), 'failed')
                finally:
                    shutil.rmtree(os.path.dirname(path))
                code, message, _ = native(self.work, name, data, command[2], command[3:])
                self.assertNotEqual(code, 0)
                failure = self.driver.find_element(By.ID, 'failure')
                self.assertEqual(failure.text, message.rstrip('\n'))
                self.assertIn('at line', failure.text)
                self.assertFalse(self.driver.find_element(By.ID, 'result').is_displayed())
                self.assertEqual(os.listdir(self.downloads), [])

    def test_a_module_that_cannot_start_is_told(self):
        """In plain words: which file could not be loaded and the server's answer."""
        cases = [
            ('module missing', self.url.replace('/dumpex.html', '/without-wasm/dumpex.html'),
             'DUMPEX could not be started: dumpex_worker.wasm could not be loaded (the server '
             'answered 404 Not Found).'),
            ("worker's script missing",
             self.url.replace('/dumpex.html', '/without-worker/dumpex.html'),
             'DUMPEX could not be started: dumpex_worker.js could not be loaded (the server '
             'answered 404 Not Found).'),
            ('page opened from a file', 'file://' + os.path.join(PAGE_DIR, 'dumpex.html'),
             'DUMPEX could not be started: the page works only when a web server serves it, '
             'not opened from a file.'),
        ]
        for label, url, notice in cases:
            with self.subTest(case=label):
                self.driver.get(url)
                self.assertEqual(self.wait_state(), 'failed')
                self.assertEqual(self.driver.find_element(By.ID, 'failure').text, notice)
                self.assertEqual(self.driver.find_element(By.ID, 'chosen').text, notice)
                self.assertFalse(self.driver.find_element(By.ID, 'convert').is_enabled())
                self.assertFalse(self.driver.find_element(By.ID, 'file').is_enabled())

    def test_no_serious_accessibility_finding_in_any_state(self):
        """axe-core in every state the page reaches, in the light and the dark colour scheme;
        once a hex dump is chosen, the options only a dump takes are disabled."""
        binary = self.write_input('DATA.BIN', bytes(range(256)))
        dump = self.write_input('DATA.hex', b'00 01 02\r\n')
        invalid = self.write_input('bad.hex', INVALID_DUMP)
        dump_only = ['per-line', 'dollar', 'escaped']

        def disabled():
            return [self.driver.find_element(By.ID, name).get_attribute('disabled') is not None
                    for name in dump_only + ['rotate']]

        def no_findings(state):
            self.assertEqual(web_checks.SeriousAxeFindings(self.driver), [], state)

        try:
            for scheme in ('light', 'dark'):
                with self.subTest(scheme=scheme):
                    self.driver.execute_cdp_cmd('Emulation.setEmulatedMedia', {
                        'features': [{'name': 'prefers-color-scheme', 'value': scheme}]})
                    self.driver.get(self.url)
                    self.assertEqual(self.wait_state('idle'), 'idle')
                    no_findings('idle')
                    self.choose(binary)
                    self.assertEqual(disabled(), [False] * 4)
                    self.assertEqual(self.convert(), 'done')
                    no_findings('after a dump')
                    self.choose(dump)
                    self.assertEqual(disabled(), [True, True, True, False])
                    no_findings('a hex dump chosen')
                    self.assertEqual(self.convert(), 'done')
                    no_findings('after a read back')
                    self.choose(binary)
                    self.assertEqual(disabled(), [False] * 4)
                    self.choose(invalid)
                    self.assertEqual(self.convert(), 'failed')
                    no_findings('after a failure')
        finally:
            self.driver.execute_cdp_cmd('Emulation.setEmulatedMedia', {'features': []})
            for path in (binary, dump, invalid):
                shutil.rmtree(os.path.dirname(path))

    def test_convert_by_keyboard_moves_the_focus_to_the_result(self):
        cases = [  # the file (None: no file), the state, what takes the focus
            ('no file: the usage text', None, 'usage', 'usage'),
            ('a dump', ('key.BIN', b'\x01\x02'), 'done', 'download'),
            ('an invalid dump', ('key.hex', INVALID_DUMP), 'failed', 'failure'),
        ]
        for label, given, state, focused in cases:
            with self.subTest(case=label):
                self.driver.get(self.url)
                self.assertEqual(self.wait_state('idle'), 'idle')
                path = None if given is None else self.write_input(*given)
                try:
                    if path is not None:
                        self.choose(path)
                    self.driver.execute_script('document.getElementById("convert").focus();')
                    ActionChains(self.driver).send_keys(Keys.ENTER).perform()
                    self.assertEqual(self.wait_state('done', 'usage', 'failed'), state)
                finally:
                    if path is not None:
                        shutil.rmtree(os.path.dirname(path))
                self.assertEqual(self.driver.execute_script('return document.activeElement.id;'),
                                 focused)

    def test_nothing_is_fetched_from_another_origin(self):
        """The page's policy refuses a fetch to another origin from the page and from its worker
        (a worker whose script tries one at once, under /probe/); the other origin is never
        asked. The page's icon is its own file."""
        self.assertEqual(self.driver.execute_async_script(
            'const done = arguments[arguments.length - 1];'
            'const icon = new Image(); icon.src = document.querySelector("link[rel=icon]").href;'
            'icon.decode().then(() => done([icon.naturalWidth, icon.naturalHeight]),'
            '  (error) => done(String(error)));'), [32, 32])
        fetched = web_checks.FetchFromPage(self.driver, self.other.url + '/from-page')
        self.assertTrue(fetched.startswith('refused'), fetched)
        self.driver.get(self.url.replace('/dumpex.html', '/probe/dumpex.html'))
        self.assertEqual(self.wait_state(), 'failed')
        notice = self.driver.find_element(By.ID, 'failure').text
        self.assertIn('probe refused', notice)
        reports = web_checks.PolicyReports(self.driver.get_log('browser'))
        for where in ('/from-page', '/from-worker'):
            self.assertTrue(any(self.other.url + where in report for report in reports),
                            'no policy report of the fetch %s: %s' % (where, reports))
        self.assertEqual(self.other.requests, [])

    def test_no_file_shows_the_usage_text(self):
        """The usage text is information: shown as the program writes it, not as an alert nor
        in the colours of a failure."""
        self.assertEqual(self.convert(), 'usage')
        run = subprocess.run([DUMPEX], capture_output=True, stdin=subprocess.DEVNULL)
        want = run.stdout.decode().replace('\r\n', '\n').strip('\n')
        shown, alert, colour, text_colour, weight = self.driver.execute_script(
            'const usage = document.getElementById("usage");'
            'const style = getComputedStyle(usage);'
            'return [usage.textContent, usage.closest("[role=alert]") !== null, style.color,'
            '        getComputedStyle(document.body).color, style.fontWeight];')
        self.assertEqual(shown.strip('\n'), want)
        self.assertFalse(alert)
        self.assertEqual((colour, weight), (text_colour, '400'))
        self.assertFalse(self.driver.find_element(By.ID, 'failure').is_displayed())
        self.assertFalse(self.driver.find_element(By.ID, 'result').is_displayed())

    def test_a_dump_of_a_form_never_read_back_is_said_to_be_dumped(self):
        """A dump written with /I or in the escaped form is dumped again, as DUMPEX does, and the
        page says so where it shows the choice; a plain dump, or a name that marks a file as
        binary, is told as before."""
        data = b'AB\r\nC\x00\xff'
        cases = [  # name, the native program's arguments, the input's name, what the page says
            ('/I', ['/I'], 'R.hex', 'not a plain hex dump', 'R.hex.hex'),
            ('escaped', [], 'R.HTM', 'not a plain hex dump', 'R.htm.hex'),
            ('plain', [], 'R.hex', 'a hex dump, to be read back', 'R.BIN'),
            ('plain, named binary', [], 'R.BIN.hex', 'its name marks it as binary', 'R.bin.hex.hex'),
        ]
        for label, args, name, said, output_name in cases:
            with self.subTest(case=label):
                code, message, dump = native(self.work, 'R.BIN', data, name, args)
                self.assertEqual((code, message), (0, ''))
                path = self.write_input(name, dump)
                try:
                    self.choose(path)
                    chosen = self.driver.find_element(By.ID, 'chosen').text
                finally:
                    shutil.rmtree(os.path.dirname(path))
                self.assertIn(said, chosen)
                self.assertTrue(chosen.endswith(' named ' + output_name + '.'), chosen)
                if said == 'not a plain hex dump':
                    self.assertIn('will be dumped, not read back', chosen)
                    self.check_conversion(name, dump, expected_name=output_name)

    def test_a_narrow_window_keeps_to_its_width(self):
        """At 320 CSS pixels a long name wraps in the choice, the command line and the download,
        whose text shows whole; nothing widens the page past the window."""
        name = 'a-long-file-name-without-a-single-space-in-it-from-a-camera-0123456789.BIN'
        self.driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
            'width': 320, 'height': 640, 'deviceScaleFactor': 1, 'mobile': False})
        try:
            self.driver.get(self.url)
            self.assertEqual(self.wait_state('idle'), 'idle')
            path = self.write_input(name, b'\x01\x02')
            try:
                self.choose(path)
                self.assertEqual(self.convert(), 'done')
            finally:
                shutil.rmtree(os.path.dirname(path))
            page, link = self.driver.execute_script(
                'const root = document.documentElement;'
                'const link = document.getElementById("download");'
                'const box = link.getBoundingClientRect();'
                'return [[root.scrollWidth, root.clientWidth],'
                '        [link.scrollWidth, link.clientWidth, box.left, box.right]];')
            self.assertLessEqual(page[0], page[1], 'the page is wider than the window')
            self.assertLessEqual(link[0], link[1], "the download's text is cut off")
            self.assertGreaterEqual(link[2], 0)
            self.assertLessEqual(link[3], page[1])
            self.assertIn(name[:-4] + '.hex', self.driver.find_element(By.ID, 'download').text)
        finally:
            self.driver.execute_cdp_cmd('Emulation.clearDeviceMetricsOverride', {})


def main():
    global PAGE_DIR, DUMPEX, QUICK
    parser = argparse.ArgumentParser()
    parser.add_argument('--page', required=True)
    parser.add_argument('--dumpex', required=True)
    parser.add_argument('--quick', action='store_true')
    known, rest = parser.parse_known_args()
    PAGE_DIR = os.path.abspath(known.page)
    DUMPEX = os.path.abspath(known.dumpex)
    QUICK = known.quick
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == '__main__':
    main()
