#!/usr/bin/env python3
"""The preflight's HTML page in headless Chromium.

    browser_report_test.py PAGE.html DOCUMENT.json WORK_DIR

Checks, with Debian's chromium:
  - the page raises no script error, logs no error and asks for no resource
    of its own: Chromium is driven over its DevTools protocol on a pipe
    (--remote-debugging-pipe, no port and no third-party client), every
    request the page makes is intercepted and refused before it leaves, and
    the exceptions, console errors and log entries are collected; the same
    check on a copy of the page with an outside image and a script error
    must see both, so a check that sees nothing cannot pass unnoticed;
  - --screenshot writes a PNG that is not blank and shows the colours of
    the page's map cells;
  - --dump-dom gives a DOM whose element with id "verdict" holds exactly
    the document's verdict.

Without chromium the test is skipped (exit status 77) on a developer's
machine, and fails where CI is set or KOVROM_REQUIRE_BROWSER=1 (.ci/run).
"""

import html.parser
import json
import os
import re
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

SKIP = 77
# Every request goes to a closed port on the loopback and no name resolves:
# nothing the page could ask for leaves the machine, even outside the
# DevTools session (the screenshot and the DOM dump).
ISOLATION = [
    "--headless", "--no-sandbox", "--no-first-run", "--no-default-browser-check",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--disable-default-apps", "--disable-extensions", "--mute-audio", "--disable-gpu",
    "--disable-dev-shm-usage",
    "--proxy-server=127.0.0.1:9", "--proxy-bypass-list=<-loopback>",
    "--host-resolver-rules=MAP * ~NOTFOUND",
]
WINDOW = "--window-size=1400,2600"
TIMEOUT = 30


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def find_chromium():
    path = os.environ.get("KOVROM_CHROMIUM") or shutil.which("chromium") or "/usr/bin/chromium"
    if os.path.exists(path):
        return path
    required = os.environ.get("KOVROM_REQUIRE_BROWSER") == "1" or os.environ.get("CI", "") not in ("", "0", "false")
    if required:
        fail("chromium is not installed (scripts/deps.sh installs it); CI needs the browser test")
    print("SKIPPED: chromium is not installed on this machine (apt-get install chromium); "
          "the browser test runs and must pass in CI")
    sys.exit(SKIP)


def chromium_run(chromium, arguments, work):
    profile = tempfile.mkdtemp(prefix="profile-", dir=work)
    return subprocess.run([chromium, *ISOLATION, "--user-data-dir=" + profile, *arguments],
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=TIMEOUT)


class DevTools:
    """Chromium's DevTools protocol over --remote-debugging-pipe: the browser
    reads commands from its fd 3 and writes answers and events to its fd 4,
    each message JSON ended by a NUL byte."""

    def __init__(self, chromium, work, page_url):
        self.page_url = page_url
        to_browser_read, self.to_browser = os.pipe()
        self.from_browser, from_browser_write = os.pipe()

        def child_fds():
            # dup first: an os.dup2 onto the fd it already is keeps it
            # close-on-exec.
            read_end, write_end = os.dup(to_browser_read), os.dup(from_browser_write)
            os.dup2(read_end, 3)
            os.dup2(write_end, 4)

        profile = tempfile.mkdtemp(prefix="profile-", dir=work)
        self.process = subprocess.Popen(
            [chromium, *ISOLATION, "--remote-debugging-pipe", "--user-data-dir=" + profile,
             WINDOW, "about:blank"],
            preexec_fn=child_fds, close_fds=False, stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser_read)
        os.close(from_browser_write)
        self.buffer = b""
        self.next_id = 0
        self.events = []
        self.requests = []  # every URL the page asked for

    def send(self, method, params=None, session=None):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        return self.next_id

    def read(self, timeout):
        end = time.monotonic() + timeout
        while b"\0" not in self.buffer:
            left = end - time.monotonic()
            if left <= 0 or not select.select([self.from_browser], [], [], left)[0]:
                return None
            chunk = os.read(self.from_browser, 1 << 16)
            if not chunk:
                fail("chromium closed its DevTools pipe")
            self.buffer += chunk
        text, self.buffer = self.buffer.split(b"\0", 1)
        message = json.loads(text)
        if message.get("method") == "Fetch.requestPaused":
            # The page itself is let through; anything else is refused here.
            params = message["params"]
            url = params["request"]["url"]
            self.requests.append(url)
            if url == self.page_url:
                self.send("Fetch.continueRequest", {"requestId": params["requestId"]},
                          message.get("sessionId"))
            else:
                self.send("Fetch.failRequest",
                          {"requestId": params["requestId"], "errorReason": "BlockedByClient"},
                          message.get("sessionId"))
        return message

    def call(self, method, params=None, session=None):
        sent = self.send(method, params, session)
        end = time.monotonic() + TIMEOUT
        while time.monotonic() < end:
            message = self.read(end - time.monotonic())
            if message is None:
                break
            if message.get("id") == sent:
                if "error" in message:
                    fail(f"DevTools {method}: {message['error']}")
                return message.get("result", {})
            self.events.append(message)
        fail(f"no answer from chromium to {method}")

    def load(self):
        """Loads the page and returns what went wrong on it, one line each."""
        target = self.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = self.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        for domain in ("Runtime", "Log", "Page", "Network"):
            self.call(domain + ".enable", session=session)
        self.call("Fetch.enable", {"patterns": [{"urlPattern": "*"}]}, session=session)
        self.call("Page.navigate", {"url": self.page_url}, session=session)
        # After the load event, wait until the page has been quiet for a
        # second, so that late errors are seen too.
        loaded, end = False, time.monotonic() + TIMEOUT
        while time.monotonic() < end:
            message = self.read(1.0 if loaded else end - time.monotonic())
            if message is None:
                if loaded:
                    break
                continue
            self.events.append(message)
            loaded = loaded or message.get("method") == "Page.loadEventFired"
        if not loaded:
            fail("the page never finished loading")
        self.send("Browser.close")
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        problems = [f"asks for {url}" for url in self.requests if url != self.page_url]
        for event in self.events:
            method, params = event.get("method"), event.get("params", {})
            if method == "Runtime.exceptionThrown":
                details = params["exceptionDetails"]
                text = details.get("exception", {}).get("description") or details.get("text")
                problems.append(f"script error: {text}")
            elif method == "Runtime.consoleAPICalled" and params.get("type") in ("error", "assert"):
                problems.append("console error: " + " ".join(
                    str(a.get("value", a.get("description", ""))) for a in params.get("args", [])))
            elif method == "Log.entryAdded" and params["entry"]["level"] == "error":
                entry = params["entry"]
                problems.append(f"log error: {entry['text']} {entry.get('url', '')}".strip())
        return problems


def page_problems(chromium, work, page):
    return DevTools(chromium, work, "file://" + os.path.abspath(page)).load()


def png_pixels(path):
    """Width, height and the RGB(A) rows of an 8-bit truecolour PNG."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail(f"{path} is no PNG file")
    at, idat, header = 8, [], None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        fail(f"{path}: a PNG of depth {depth}, colour type {colour}, interlace {interlace}")
    step = 3 if colour == 2 else 4
    raw = zlib.decompress(b"".join(idat))
    stride = width * step
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        if kind == 1:
            for i in range(step, stride):
                line[i] = (line[i] + line[i - step]) & 0xFF
        elif kind == 2:
            line = bytearray((a + b) & 0xFF for a, b in zip(line, previous))
        elif kind == 3:
            for i in range(stride):
                left = line[i - step] if i >= step else 0
                line[i] = (line[i] + ((left + previous[i]) >> 1)) & 0xFF
        elif kind == 4:
            for i in range(stride):
                a = line[i - step] if i >= step else 0
                b = previous[i]
                c = previous[i - step] if i >= step else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append(bytes(line))
        previous = line
    return width, height, step, rows


def check_screenshot(png, page_text):
    width, height, step, rows = png_pixels(png)
    colours = {}
    for row in rows:
        for x in range(0, len(row), step * 2):  # every other pixel is enough
            rgb = row[x:x + 3]
            colours[rgb] = colours.get(rgb, 0) + 1
    sampled = sum(colours.values())
    background = max(colours.values())
    if len(colours) < 3 or sampled - background < sampled // 50:
        fail(f"the screenshot is blank: {len(colours)} colours, "
             f"{sampled - background} of {sampled} sampled pixels off the background")
    # Each colour that the page's map cells are drawn in shows on screen.
    fills = dict(re.findall(r"\.([a-z-]+) \{ fill: #([0-9a-f]{6}); \}", page_text))
    used = set(re.findall(r'class="unit ([a-z-]+)"', page_text))
    if not used:
        fail("the page has no map cells")
    for css in sorted(used):
        if css not in fills:
            fail(f"the page has cells of class {css} but no fill for it")
        rgb = bytes.fromhex(fills[css])
        if rgb not in colours:
            fail(f"the screenshot shows no pixel of the {css} cells' colour #{fills[css]}")
    print(f"screenshot: {width}x{height}, {len(colours)} colours, "
          f"cell colours {', '.join(sorted(used))} seen")


class VerdictFinder(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.depth = 0
        self.found = 0
        self.text = ""

    def handle_starttag(self, tag, attrs):
        if self.depth:
            self.depth += 1
        elif dict(attrs).get("id") == "verdict":
            self.found += 1
            self.depth = 1

    def handle_endtag(self, tag):
        if self.depth:
            self.depth -= 1

    def handle_data(self, data):
        if self.depth:
            self.text += data


def main():
    if len(sys.argv) != 4:
        fail("usage: browser_report_test.py PAGE.html DOCUMENT.json WORK_DIR")
    page, document_file, work = sys.argv[1:]
    chromium = find_chromium()
    os.makedirs(work, exist_ok=True)
    with open(document_file) as f:
        verdict = json.load(f)["verdict"]
    with open(page, encoding="utf-8") as f:
        page_text = f.read()

    # The check itself must see a broken page as broken.
    broken = os.path.join(work, "broken.html")
    with open(broken, "w", encoding="utf-8") as f:
        f.write(page_text.replace(
            "</body>", '<img src="http://outside.invalid/x.png">'
            "<script>no_such_function();</script></body>"))
    seen = page_problems(chromium, work, broken)
    if not any("asks for http://outside.invalid/x.png" in p for p in seen):
        fail("the check does not see an outside image: " + "; ".join(seen))
    if not any(p.startswith("script error") and "no_such_function" in p for p in seen):
        fail("the check does not see a script error: " + "; ".join(seen))

    problems = page_problems(chromium, work, page)
    if problems:
        fail("the page in chromium: " + "; ".join(problems))
    print("devtools: no script error, no error logged, no resource asked for")

    png = os.path.join(work, "page.png")
    if os.path.exists(png):
        os.remove(png)
    shot = chromium_run(chromium, [WINDOW, "--screenshot=" + png, "file://" + os.path.abspath(page)], work)
    if shot.returncode != 0 or not os.path.exists(png):
        fail(f"chromium --screenshot wrote no PNG (exit {shot.returncode}): {shot.stderr.decode()[-2000:]}")
    check_screenshot(png, page_text)

    dump = chromium_run(chromium, ["--dump-dom", "file://" + os.path.abspath(page)], work)
    if dump.returncode != 0:
        fail(f"chromium --dump-dom failed (exit {dump.returncode})")
    finder = VerdictFinder()
    finder.feed(dump.stdout.decode("utf-8"))
    if finder.found != 1:
        fail(f"the DOM has {finder.found} elements with id verdict")
    if finder.text != verdict:
        fail(f"#verdict holds {finder.text!r}, the document's verdict is {verdict!r}")
    print(f"dom: #verdict holds {verdict!r}")
    print("browser test passed")


if __name__ == "__main__":
    main()
