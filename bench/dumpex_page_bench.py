#!/usr/bin/python3
"""The DUMPEX page in headless Chromium beside the native DUMPEX, on a large random file.

Run by hand, never a test. Both directions: the file dumped, and the dump read back. For each,
the native program's time and the page's, from the click on Convert to the offered download (the
page's own clock), and until the file the visitor waits for is saved (the download clicked at
once, its copy out of the browser included); medians of RUNS runs, each page run right after a
native one, so that both meet the machine in the same state (on a virtual machine whose host
takes back memory left unused, a write that needs more memory than was freed lately is several
times slower). Also the browser's memory (the PSS of all its processes, sampled every 20 ms)
before and at its highest during the conversion, and whether the downloaded file is byte for
byte the native output. Everything is written in a temporary folder on disk (the browser's
profile, with its origin-private file system, as well), removed at the end.

usage: bench/dumpex_page_bench.py [--page build-web/site] [--dumpex build/dumpex/DUMPEX]
                                  [--size-mib 200] [--runs 3] [--dir /var/tmp] [--portable]
--portable: the page as in a browser without SIMD128 (its portable build).
"""

import argparse
import filecmp
import functools
import http.server
import os
import shutil
import statistics
import subprocess
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

TIMEOUT = 600  # seconds one conversion or download may take


class Handler(http.server.SimpleHTTPRequestHandler):
    """Serves the page; below /portable/ as if the browser had no SIMD128."""

    def do_GET(self):
        if self.path.startswith('/portable/'):
            self.path = self.path[len('/portable'):]
            if self.path == '/dumpex_page.js':
                with open(os.path.join(self.directory, 'dumpex_page.js'), 'rb') as f:
                    body = b'WebAssembly.validate = () => false;\n' + f.read()
                self.send_response(200)
                self.send_header('Content-Type', 'text/javascript')
                self.send_header('Content-Length', str(len(body)))
                self.end_headers()
                self.wfile.write(body)
                return
        super().do_GET()

    def log_message(self, *args):
        pass


def descendants(pid):
    """The process pid and all the processes below it."""
    children = {}
    for entry in os.listdir('/proc'):
        if entry.isdigit():
            try:
                with open('/proc/%s/stat' % entry) as f:
                    parent = int(f.read().rsplit(')', 1)[1].split()[1])
            except OSError:
                continue
            children.setdefault(parent, []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        p = todo.pop()
        found.append(p)
        todo.extend(children.get(p, []))
    return found


def process_kind(pid):
    """The kind of a browser process: browser, renderer, gpu-process, utility ..."""
    try:
        with open('/proc/%d/cmdline' % pid, 'rb') as f:
            words = f.read().split(b'\0')
    except OSError:
        return 'gone'
    for word in b' '.join(words).split():  # the browser may rewrite its command line
        if word.startswith(b'--type='):
            return word[len(b'--type='):].decode()
    return 'browser' if words and words[0] else 'gone'


def pss_by_kind(pids):
    """The PSS in bytes of the processes, summed by their kind."""
    kinds = {}
    for pid in pids:
        try:
            with open('/proc/%d/smaps_rollup' % pid) as f:
                for line in f:
                    if line.startswith('Pss:'):
                        kind = process_kind(pid)
                        kinds[kind] = kinds.get(kind, 0) + int(line.split()[1]) * 1024
        except OSError:
            pass
    return kinds


def pss_bytes(pids):
    return sum(pss_by_kind(pids).values())


class PssSampler:
    """Samples the PSS of the processes below a pid in a thread, keeping the highest."""

    def __init__(self, pid):
        self.pid = pid
        self.peak = 0
        self.kinds = {}  # at the highest reading
        self.running = True
        self.thread = threading.Thread(target=self.sample, daemon=True)
        self.thread.start()

    def sample(self):
        while self.running:
            kinds = pss_by_kind(descendants(self.pid))
            if sum(kinds.values()) > self.peak:
                self.peak = sum(kinds.values())
                self.kinds = kinds
            time.sleep(0.02)

    def stop(self):
        self.running = False
        self.thread.join()
        return self.peak


def native_seconds(dumpex, work, input_path, output_name):
    """Seconds of one run of the native DUMPEX; leaves its output in work."""
    out = os.path.join(work, output_name)
    if os.path.exists(out):
        os.remove(out)
    start = time.monotonic()
    subprocess.run([dumpex, input_path, out], check=True, stdin=subprocess.DEVNULL)
    return time.monotonic() - start


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--page', default='build-web/site')
    parser.add_argument('--dumpex', default='build/dumpex/DUMPEX')
    parser.add_argument('--size-mib', type=int, default=200)
    parser.add_argument('--runs', type=int, default=3)
    parser.add_argument('--dir', default='/var/tmp')
    parser.add_argument('--portable', action='store_true')
    args = parser.parse_args()
    page_dir = os.path.abspath(args.page)
    dumpex = os.path.abspath(args.dumpex)

    work = tempfile.mkdtemp(prefix='dumpex-page-bench-', dir=args.dir)
    server = driver = None
    try:
        downloads = os.path.join(work, 'downloads')
        os.mkdir(downloads)
        input_path = os.path.join(work, 'big.BIN')
        with open(input_path, 'wb') as f:
            for _ in range(args.size_mib):
                f.write(os.urandom(1 << 20))

        server = http.server.ThreadingHTTPServer(
            ('127.0.0.1', 0), functools.partial(Handler, directory=page_dir))
        threading.Thread(target=server.serve_forever, daemon=True).start()
        url = 'http://127.0.0.1:%d/%sdumpex.html' % (server.server_address[1],
                                                    'portable/' if args.portable else '')
        options = webdriver.ChromeOptions()
        options.binary_location = '/usr/bin/chromium'
        for flag in ['--headless=new', '--disable-gpu', '--no-first-run',
                     '--disable-background-networking', '--disable-component-update',
                     '--disable-sync', '--user-data-dir=' + os.path.join(work, 'profile')]:
            options.add_argument(flag)
        if os.geteuid() == 0:
            options.add_argument('--no-sandbox')
        options.add_experimental_option('prefs', {'download.default_directory': downloads,
                                                  'download.prompt_for_download': False})
        service = Service('/usr/bin/chromedriver')
        driver = webdriver.Chrome(service=service, options=options)
        driver.execute_cdp_cmd('Browser.setDownloadBehavior',
                               {'behavior': 'allow', 'downloadPath': downloads})
        driver_pid = service.process.pid

        def state():
            return driver.find_element(By.TAG_NAME, 'body').get_attribute('data-state')

        def page_run(path, output_name):
            """Converts path in the page: (seconds, seconds until saved, idle PSS, peak PSS, the
            growth of each kind of process at the peak, the download's path)."""
            driver.get(url)
            WebDriverWait(driver, TIMEOUT).until(lambda d: state() == 'idle')
            driver.find_element(By.ID, 'file').send_keys(path)
            WebDriverWait(driver, TIMEOUT).until(lambda d: state() in ('ready', 'failed'))
            command = driver.find_element(By.ID, 'command').text.split(' ')
            assert command[2] == output_name, command
            time.sleep(1)  # let the page settle before the idle reading
            idle_kinds = pss_by_kind(descendants(driver_pid))
            # The page's own clock: from the click to the state that offers the download.
            driver.execute_script(
                'window.benchStart = performance.now(); window.benchEnd = null;'
                'new MutationObserver(() => {'
                '  if (document.body.dataset.state !== "converting" && window.benchEnd === null)'
                '    window.benchEnd = performance.now(); })'
                '  .observe(document.body, {attributes: true, attributeFilter: ["data-state"]});'
                'document.getElementById("convert").click();')
            sampler = PssSampler(driver_pid)
            WebDriverWait(driver, TIMEOUT, poll_frequency=0.05).until(
                lambda d: state() in ('done', 'failed'))
            peak = sampler.stop()
            growth = {kind: sampler.kinds.get(kind, 0) - idle_kinds.get(kind, 0)
                      for kind in set(idle_kinds) | set(sampler.kinds)}
            assert state() == 'done', driver.find_element(By.ID, 'failure').text
            seconds = driver.execute_script('return (window.benchEnd - window.benchStart) / 1000')
            download_start = time.monotonic()
            driver.find_element(By.ID, 'download').click()
            got = os.path.join(downloads, output_name)
            deadline = time.monotonic() + TIMEOUT
            while time.monotonic() < deadline and (
                    not os.path.exists(got) or
                    any(f.endswith('.crdownload') for f in os.listdir(downloads))):
                time.sleep(0.05)
            saved = seconds + time.monotonic() - download_start
            return seconds, saved, sum(idle_kinds.values()), peak, growth, got

        mib = 1 << 20
        print('DUMPEX page (%s build) against the native DUMPEX, %d MiB of random bytes in %s;'
              ' medians of %d runs' % ('portable' if args.portable else 'SIMD128', args.size_mib,
                                      work, args.runs))
        print('%-14s %8s %8s %6s %8s %6s %9s %10s %5s' % (
            'direction', 'native', 'page', 'ratio', 'saved', 'ratio', 'idle PSS', 'peak above',
            'same'))
        dump_path = os.path.join(work, 'big.hex')
        for label, source, output_name in [('binary to hex', input_path, 'big.hex'),
                                           ('hex to binary', dump_path, 'big.BIN')]:
            native_dir = os.path.join(work, 'native')
            os.makedirs(native_dir, exist_ok=True)
            natives, runs = [], []
            for _ in range(args.runs):
                natives.append(native_seconds(dumpex, native_dir, source, output_name))
                seconds, saved, idle, peak, growth, got = page_run(source, output_name)
                same = filecmp.cmp(got, os.path.join(native_dir, output_name), shallow=False)
                os.remove(got)
                runs.append((seconds, saved, idle, peak - idle, same, growth))
            native = statistics.median(natives)
            seconds = statistics.median(r[0] for r in runs)
            saved = statistics.median(r[1] for r in runs)
            print('%-14s %7.2fs %7.2fs %6.2f %7.2fs %6.2f %6.0f MB %7.0f MB %5s' % (
                label, native, seconds, seconds / native, saved, saved / native,
                statistics.median(r[2] for r in runs) / 1e6, max(r[3] for r in runs) / 1e6,
                'yes' if all(r[4] for r in runs) else 'NO'))
            growth = max(runs, key=lambda r: r[3])[5]
            print('%14s at the highest: %s' % ('', ', '.join(
                '%s %+.0f MB' % (kind, bytes / 1e6)
                for kind, bytes in sorted(growth.items(), key=lambda item: -item[1])
                if abs(bytes) >= 1e6)))
            if output_name == 'big.hex':
                shutil.move(os.path.join(native_dir, output_name), dump_path)
            shutil.rmtree(native_dir)
    finally:
        if driver is not None:
            driver.quit()
        if server is not None:
            server.shutdown()
            server.server_close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    main()
