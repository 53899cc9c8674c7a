"""What the web pages' browser tests share (Selenium with Chromium): axe-core's accessibility
rules run in the page, a second origin that a page must never reach, and the browser log's
reports of the pages' Content-Security-Policy.

axe-core comes from npm, pinned by package.json and package-lock.json beside this file, which
./build.sh test installs into node_modules here (npm ci).
"""
import http.server
import os
import threading

AXE_SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'node_modules', 'axe-core',
                          'axe.min.js')
SERIOUS = ('serious', 'critical')


def SeriousAxeFindings(driver):
    """axe-core's serious and critical violations on the page as it is now, one line each
    (the rule, its impact and the elements); an empty list when there are none."""
    if not os.path.exists(AXE_SCRIPT):
        raise RuntimeError(f'{AXE_SCRIPT} is missing: npm ci --prefix test_support '
                           '(./build.sh test installs it)')
    with open(AXE_SCRIPT, encoding='utf-8') as script:
        driver.execute_script(script.read())
    found = driver.execute_async_script('''
        const done = arguments[arguments.length - 1];
        axe.run(document, {resultTypes: ['violations']}).then(
            (result) => done(result.violations.map((rule) => ({
                id: rule.id, impact: rule.impact,
                nodes: rule.nodes.map((node) => node.target.join(' '))}))),
            (error) => done({error: String(error)}));''')
    if isinstance(found, dict):
        raise RuntimeError(f'axe-core failed: {found["error"]}')
    return [f'{rule["id"]} ({rule["impact"]}): {", ".join(rule["nodes"])}'
            for rule in found if rule['impact'] in SERIOUS]


class OtherOrigin:
    """An HTTP server on another port of this machine, another origin than the page's, that
    answers everything (to any origin) and keeps the paths asked for."""

    def __init__(self):
        self.requests = []
        requests = self.requests

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                requests.append(self.path)
                self.send_response(200)
                self.send_header('Access-Control-Allow-Origin', '*')
                self.send_header('Content-Length', '0')
                self.end_headers()

            def log_message(self, *arguments):
                pass

        self.server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.url = f'http://127.0.0.1:{self.server.server_address[1]}'

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def FetchFromPage(driver, url):
    """Fetches url from the page's own script: 'fetched', or 'refused' with the error."""
    return driver.execute_async_script('''
        const done = arguments[arguments.length - 1];
        fetch(arguments[0]).then(() => done('fetched'), (error) => done('refused: ' + error));''',
                                       url)


def PolicyReports(entries):
    """The browser log entries that report a Content-Security-Policy violation."""
    return [entry['message'] for entry in entries if 'Content Security Policy' in entry['message']]
