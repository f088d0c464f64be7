#!/usr/bin/python3
"""The editor extension in code-server, driven by WebDriver in headless
Chromium, on the embedded scenario's two scripts as an author has them:
the languages found by the files' names and the scripts read as
Windows-1252 (a pair saved as UTF-8 as UTF-8); keywords, numbers and names
in colours of their own; a fault typed into the train script underlined and
listed in the Problems panel with the server's Italian message within
FAULT_SECONDS; hover on a position with its kilometric post; completion of
the train script's keywords; a quick fix applied; formatting that lays out a
line; the live view opened by its command. Screenshots of each step go to
WORK/screenshots.

    vscode_test.py --editor CODE_SERVER --vsix VSIX --tool SCENARIO_TOOL --work WORK
"""
import argparse
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import time
import unittest
import urllib.request

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

WAIT = 60  # seconds for the editor's own steps
FAULT_SECONDS = 2  # from the fault typed to its squiggle
ARGS = None

LINE = "Ferrovello_linea.txt"
TRAIN = "Ferrovello_2632-.txt"
# A second pair whose train script holds a fault on the disk: the time from
# opening it to its first diagnostic is measured on it.
FAULTY_LINE = "Guasto_linea.txt"
FAULTY_TRAIN = "Guasto_2632-.txt"

# The text of the lines the editor shows, its spans with their colours.
SPANS = """
const out = [];
for (const line of document.querySelectorAll('.editor-instance .monaco-editor .view-lines .view-line')) {
  for (const s of line.querySelectorAll(':scope > span > span')) {
    out.push([s.textContent.replace(/\\u00a0/g, ' '), s.className, getComputedStyle(s).color]);
  }
}
return out;
"""
LINES = """
const lines = [...document.querySelectorAll('.editor-instance .monaco-editor .view-lines .view-line')];
lines.sort((a, b) => parseFloat(a.style.top) - parseFloat(b.style.top));
return lines.map(l => l.textContent.replace(/\\u00a0/g, ' '));
"""


# The texts of the visible elements a selector finds, read in one step (the
# workbench redraws its lists while they are read element by element).
TEXTS = """
return [...document.querySelectorAll(arguments[0])]
  .filter(e => e.offsetParent !== null)
  .map(e => (e.getAttribute('aria-label') || '') + '\\n' + e.innerText);
"""


def processes(*words):
    """The ids of the processes whose arguments hold every one of `words`."""
    found = []
    for pid in os.listdir("/proc"):
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                argv = f.read().split(b"\0")
        except (OSError, ValueError):
            continue
        if all(any(w.encode() in a for a in argv) for w in words):
            found.append(pid)
    return found


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def new_driver(profile):
    o = webdriver.ChromeOptions()
    o.binary_location = "/usr/bin/chromium"
    for a in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
              "--disable-background-networking", "--disable-component-update", "--disable-sync",
              "--disable-dev-shm-usage", "--user-data-dir=" + profile, "--window-size=1400,900",
              "--force-device-scale-factor=1", "--lang=it"):
        o.add_argument(a)
    d = webdriver.Chrome(service=Service(executable_path="/usr/bin/chromedriver"), options=o)
    d.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                      {"width": 1400, "height": 900, "deviceScaleFactor": 1, "mobile": False})
    d.set_page_load_timeout(WAIT)
    d.set_script_timeout(WAIT)
    return d


# Called with a name when a wait runs out: the screen is kept as it was.
ON_TIMEOUT = None


def wait_for(what, check, seconds=WAIT, step=0.05):
    end = time.monotonic() + seconds
    while True:
        v = check()
        if v:
            return v
        if time.monotonic() > end:
            if ON_TIMEOUT is not None:
                ON_TIMEOUT("timeout-" + re.sub(r"\W+", "-", what).strip("-"))
            raise AssertionError("waited %s s for %s" % (seconds, what))
        time.sleep(step)


class ExtensionInEditor(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = ARGS.work
        shutil.rmtree(cls.work, ignore_errors=True)
        cls.shots = os.path.join(cls.work, "screenshots")
        cls.folder = os.path.join(cls.work, "scenario")
        cls.data = os.path.join(cls.work, "data")
        cls.extensions = os.path.join(cls.work, "extensions")
        home = os.path.join(cls.work, "home")
        for d in (cls.shots, cls.folder, home, os.path.join(cls.data, "User")):
            os.makedirs(d)
        subprocess.run([ARGS.tool, "scripts", "--out", cls.folder], check=True, stdout=subprocess.DEVNULL)
        # The second pair: the same scripts, a speed item that is no number.
        shutil.copy(os.path.join(cls.folder, LINE), os.path.join(cls.folder, FAULTY_LINE))
        with open(os.path.join(cls.folder, TRAIN), encoding="cp1252", newline="") as f:
            cls.train_text = f.read()
        faulty = re.sub(r"(?m)^(velocit[^,\r\n]*,\s*\d+,\s*)\d+", r"\g<1>6x0", cls.train_text, count=1)
        assert faulty != cls.train_text
        # An accented letter, one byte in the file.
        faulty = faulty.replace("ALESSANDRIA", "ALESSANDRIA CITTÀ", 1)
        with open(os.path.join(cls.folder, FAULTY_TRAIN), "w", encoding="cp1252", newline="") as f:
            f.write(faulty)
        # A third copy of the faulty pair, opened later; and a pair saved as
        # UTF-8. (All are there before the editor starts: its search for a
        # file's name may not see a file written later at once.)
        for source, target in ((FAULTY_LINE, "Rotto_linea.txt"), (FAULTY_TRAIN, "Rotto_2632-.txt")):
            shutil.copy(os.path.join(cls.folder, source), os.path.join(cls.folder, target))
        fixtures = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scenario", "fixtures", "valbormida")
        shutil.copy(os.path.join(fixtures, "linea.txt"), os.path.join(cls.folder, "Valbormida_linea.txt"))
        shutil.copy(os.path.join(fixtures, "treno.txt"), os.path.join(cls.folder, "Valbormida_4711-.txt"))
        settings = {
            "security.workspace.trust.enabled": False,
            "workbench.startupEditor": "none",
            "workbench.colorTheme": "Default Dark Modern",
            "telemetry.telemetryLevel": "off",
            "update.mode": "none",
            "extensions.autoCheckUpdates": False,
            "extensions.autoUpdate": False,
            "workbench.tips.enabled": False,
            "workbench.enableExperiments": False,
            # The colours checked are the grammar's alone: the server's
            # semantic tokens would paint over them.
            "editor.semanticHighlighting.enabled": False,
            # Nothing pops up while the test types but what it asks for.
            "editor.quickSuggestions": {"other": False, "comments": False, "strings": False},
            "editor.suggestOnTriggerCharacters": False,
            "editor.parameterHints.enabled": False,
            "editor.inlayHints.enabled": "off",
            "editor.minimap.enabled": False,
            "editor.hover.delay": 200,
            "files.autoSave": "off",
        }
        with open(os.path.join(cls.data, "User", "settings.json"), "w") as f:
            json.dump(settings, f, indent=2)
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_DATA_HOME=os.path.join(home, ".local", "share"))
        # The tool is found in the extension's own folder, not on the PATH.
        env["PATH"] = os.pathsep.join(p for p in env.get("PATH", "").split(os.pathsep)
                                      if not os.path.exists(os.path.join(p, "scenario-tool")))
        cls.env = env
        common = ["--user-data-dir", cls.data, "--extensions-dir", cls.extensions]
        r = subprocess.run([ARGS.editor, *common, "--install-extension", ARGS.vsix],
                           env=env, capture_output=True, text=True, timeout=WAIT)
        assert r.returncode == 0 and "successfully installed" in r.stdout, r.stdout + r.stderr
        cls.port = free_port()
        cls.log = open(os.path.join(cls.work, "code-server.log"), "w")
        cls.editor_stopped = False
        cls.addClassCleanup(cls.end_editor_group)
        cls.addClassCleanup(lambda: cls.editor_stopped or cls.stop_editor())
        cls.editor = subprocess.Popen(
            [ARGS.editor, *common, "--auth", "none", "--bind-addr", "127.0.0.1:%d" % cls.port,
             "--disable-telemetry", "--disable-update-check", "--disable-workspace-trust",
             "--disable-getting-started-override", cls.folder],
            env=env, stdout=cls.log, stderr=subprocess.STDOUT, start_new_session=True)
        url = "http://127.0.0.1:%d/" % cls.port
        wait_for("code-server to answer", lambda: cls.answers(url + "healthz"))
        cls.driver = new_driver(os.path.join(cls.work, "browser"))
        cls.driver_quit = False
        cls.addClassCleanup(lambda: cls.driver_quit or cls.driver.quit())
        global ON_TIMEOUT
        ON_TIMEOUT = cls.shot
        t0 = time.monotonic()
        cls.driver.get(url + "?folder=" + cls.folder)
        wait_for("the workbench", lambda: cls.driver.find_elements(By.CSS_SELECTOR, ".monaco-workbench .part.editor"))
        wait_for("the explorer's files", lambda: TRAIN in cls.driver.find_element(By.TAG_NAME, "body").text)
        print("workbench ready %.1f s after navigation" % (time.monotonic() - t0))
        # The first script opened: its pair holds a fault, and the time from
        # the file chosen to its first diagnostic (the extension activated
        # and the server started by it, in an editor just loaded) is
        # measured.
        t0 = cls.open_file(FAULTY_TRAIN, focus=True)
        wait_for("the first diagnostic", lambda: cls.driver.find_elements(By.CSS_SELECTOR,
                                                                             ".editor-instance .squiggly-error"))
        cls.first_diagnostic = time.monotonic() - t0
        print("first diagnostic %.2f s after the file was opened" % cls.first_diagnostic)
        cls.shot("first-diagnostic")
        # Its accented letter, read from Windows-1252.
        assert any("ALESSANDRIA CITTÀ" in l for l in cls.driver.execute_script(LINES)), "no CITTÀ"

    @classmethod
    def stop_editor(cls):
        cls.editor.terminate()
        try:
            cls.editor.wait(timeout=10)
        except subprocess.TimeoutExpired:
            cls.editor.kill()
        cls.log.close()

    @classmethod
    def end_editor_group(cls):
        """What is left of the editor's processes (its file watcher ends
        some seconds after it) is ended with it."""
        try:
            os.killpg(cls.editor.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass

    def test_zz_processes_end_with_the_editor(self):
        """The tool's processes (the server, the live view's) end with the
        editor. (Run last, by its name; the class cleanups stop the browser
        and the editor when a step before fails, setUpClass too.)"""
        self.driver.quit()
        type(self).driver_quit = True
        self.stop_editor()
        type(self).editor_stopped = True
        wait_for("the tool's processes to end", lambda: not processes(self.extensions + "/"), seconds=15)

    @staticmethod
    def answers(url):
        try:
            with urllib.request.urlopen(url, timeout=2) as r:
                return r.status == 200
        except OSError:
            return False

    @classmethod
    def shot(cls, name):
        cls.driver.save_screenshot(os.path.join(cls.shots, name + ".png"))

    @classmethod
    def keys(cls, *keys):
        ActionChains(cls.driver).send_keys(*keys).perform()

    @classmethod
    def chord(cls, modifiers, key):
        a = ActionChains(cls.driver)
        for m in modifiers:
            a.key_down(m)
        a.send_keys(key)
        for m in reversed(modifiers):
            a.key_up(m)
        a.perform()

    @classmethod
    def quick_input(cls, modifiers, key, text):
        """Opens a quick input (quick open, go to line) and answers it."""
        cls.chord(modifiers, key)
        box = wait_for("the quick input", lambda: cls.driver.execute_script(
            "return [...document.querySelectorAll('.quick-input-widget input')]"
            ".find(e => e.offsetParent !== null) || null"))
        box.send_keys(text)
        return box

    @classmethod
    def texts(cls, selector):
        return cls.driver.execute_script(TEXTS, selector)

    @classmethod
    def open_file(cls, name, focus=False):
        # The workbench takes the keys once the page has the focus.
        if focus:
            cls.driver.find_element(By.CSS_SELECTOR, ".monaco-workbench").click()
        box = cls.quick_input([Keys.CONTROL], "p", name)
        wait_for("the file as the chosen result", lambda: [
            t for t in cls.texts(".quick-input-list .monaco-list-row.focused") if name in t])
        box.send_keys(Keys.ENTER)
        opened = time.monotonic()
        wait_for("the file's tab", lambda: cls.driver.find_elements(
            By.CSS_SELECTOR, '.tab.active[aria-label^="%s"]' % name))
        wait_for("the file's lines", lambda: len(cls.driver.execute_script(LINES)) > 5)
        return opened

    @classmethod
    def go_to_line(cls, number):
        box = cls.quick_input([Keys.CONTROL], "g", str(number))
        box.send_keys(Keys.ENTER)
        time.sleep(0.2)

    def lines(self):
        return self.driver.execute_script(LINES)

    def status(self, item):
        return self.driver.execute_script(
            "const e = document.getElementById(arguments[0]); return e ? e.innerText : null;", item)

    def line_of(self, pattern):
        """The number (from 1) of the first line of the train script that matches."""
        for i, l in enumerate(self.train_text.split("\r\n")):
            if re.match(pattern, l):
                return i + 1
        raise AssertionError("no line matches " + pattern)

    def test_scripts_as_an_author_meets_them(self):
        # One test in steps: each step works on what the one before left.
        self.step_languages_and_encoding()
        self.step_colours()
        self.step_fault_hover_and_problems()
        self.step_completion()
        self.step_quick_fix()
        self.step_formatting()
        self.step_another_pair_opened()
        self.step_live_view()

    def step_languages_and_encoding(self):
        self.assertEqual(self.status("status.editor.mode"), "Script del treno")
        self.assertIn("1252", self.status("status.editor.encoding"))
        self.open_file(LINE)
        self.assertEqual(self.status("status.editor.mode"), "Script della linea")
        # A pair saved as UTF-8 is recognised as such.
        self.open_file("Valbormida_4711-.txt")
        self.assertEqual(self.status("status.editor.encoding"), "UTF-8")
        self.assertTrue(any("CITTÀ ALTA" in l for l in self.lines()), self.lines())
        self.open_file(TRAIN)
        self.assertEqual(self.status("status.editor.mode"), "Script del treno")
        self.assertIn("1252", self.status("status.editor.encoding"))
        # The server is the extension's own.
        installed = [d for d in os.listdir(self.extensions) if d.startswith("ferrovello.scenario-script")]
        self.assertEqual(len(installed), 1, installed)
        self.assertTrue(os.access(os.path.join(self.extensions, installed[0], "bin", "scenario-tool"), os.X_OK))

    def step_colours(self):
        spans = self.driver.execute_script(SPANS)
        by_text = {}
        for text, cls, colour in spans:
            by_text.setdefault(text.strip(), (cls, colour))
        keyword = by_text.get("stazione")
        self.assertIsNotNone(keyword, "no keyword span 'stazione' on the screen")
        number = next((v for t, v in by_text.items() if re.fullmatch(r"\d{3,}", t)), None)
        name = next((v for t, v in by_text.items() if re.fullmatch(r"[A-Z][A-Z .']{3,}", t)), None)
        self.assertIsNotNone(number, "no number span")
        self.assertIsNotNone(name, "no station name span")
        colours = {"keyword": keyword[1], "number": number[1], "name": name[1]}
        self.assertEqual(len(set(colours.values())), 3, colours)
        self.shot("colours")

    def step_fault_hover_and_problems(self):
        # A new speed line after the first, with a speed that is no number.
        first = self.line_of(r"(?i)velocit")
        self.go_to_line(first)
        self.keys(Keys.END, Keys.ENTER)
        self.keys("velocita,  1000,  6")
        self.keys(Keys.ESCAPE)
        errors = ".editor-instance .squiggly-error"
        time.sleep(1)
        self.assertEqual(self.driver.find_elements(By.CSS_SELECTOR, errors), [], "a fault before the fault")
        # The two keys that make the speed no number, and the time from them.
        t0 = time.monotonic()
        self.keys("x0")
        squiggle = wait_for("the fault's squiggle", lambda: self.driver.find_elements(By.CSS_SELECTOR, errors),
                            seconds=FAULT_SECONDS)
        print("fault typed: squiggle after %.2f s" % (time.monotonic() - t0))
        self.assertTrue(squiggle)
        # The Problems panel lists it with the server's message.
        self.chord([Keys.CONTROL, Keys.SHIFT], "m")
        rows = wait_for("the Problems row", lambda: [
            t for t in self.texts(".markers-panel .monaco-list-row") if "6x0" in t], seconds=FAULT_SECONDS)
        expected = self.check_message()
        self.assertTrue(any(expected in r for r in rows), (expected, rows))
        # Hover on the position of the line typed: its kilometric post, with
        # the fault's squiggle beside it and its row below (the picture of the
        # authors' guide).
        span = wait_for("the position on the screen", lambda: self.driver.execute_script("""
            for (const line of document.querySelectorAll('.editor-instance .view-line')) {
              if (!line.textContent.includes('6x0')) continue;
              for (const s of line.querySelectorAll(':scope > span > span')) {
                if (s.textContent.trim() === '1000') return s;
              }
            }
            return null;"""))
        ActionChains(self.driver).move_to_element(span).perform()
        hover = wait_for("the hover", lambda: [
            t for t in self.texts(".monaco-hover .hover-contents") if "Progressiva" in t])
        self.assertTrue(re.search(r"Progressiva chilometrica: -?\d+\+\d{3}", "\n".join(hover)), hover)
        time.sleep(0.5)  # the hover fades in
        self.shot("fault-hover-problems")
        ActionChains(self.driver).move_by_offset(0, 400).perform()
        self.chord([Keys.CONTROL, Keys.SHIFT], "m")

    def check_message(self):
        """The message `check` gives for the fault typed, as the server words it."""
        folder = os.path.join(self.work, "check")
        os.makedirs(folder, exist_ok=True)
        lines = self.train_text.split("\r\n")
        first = self.line_of(r"(?i)velocit")
        lines.insert(first, "velocita,  1000,  6x0")
        train = os.path.join(folder, TRAIN)
        with open(train, "w", encoding="cp1252", newline="") as f:
            f.write("\r\n".join(lines))
        r = subprocess.run([ARGS.tool, "check", "--line", os.path.join(self.folder, LINE), "--train", train],
                           capture_output=True, text=True)
        text = r.stdout + r.stderr
        # What it says of the item: the words that follow it.
        m = re.search(r'"6x0" ([^\n]+)', text)
        self.assertIsNotNone(m, text)
        return m.group(1).strip()

    def step_completion(self):
        self.go_to_line(self.line_of(r"(?i)segnale"))
        self.keys(Keys.HOME, Keys.ENTER, Keys.UP)
        self.chord([Keys.CONTROL], Keys.SPACE)
        labels = wait_for("the completion list", lambda: self.texts(".suggest-widget.visible .monaco-list-row"))
        words = " ".join(labels)
        self.shot("completion")
        for keyword in ("stazione", "segnale", "orologio"):
            self.assertIn(keyword, words)
        # The line script's keywords are not offered in a train script.
        self.assertNotIn("pendenza", words)
        self.keys(Keys.ESCAPE)

    def step_quick_fix(self):
        self.keys("segnalle")
        self.keys(Keys.ESCAPE, Keys.LEFT)
        wait_for("the warning's squiggle", lambda: self.driver.find_elements(
            By.CSS_SELECTOR, ".editor-instance .squiggly-warning"))
        self.chord([Keys.CONTROL], ".")
        wait_for("the quick fixes", lambda: [
            t for t in self.texts(".action-widget .monaco-list-row") if "segnale" in t])
        self.shot("quick-fix")
        self.keys(Keys.ENTER)
        wait_for("the keyword mended", lambda: any(l.strip() == "segnale" for l in self.lines()))
        self.assertFalse(any("segnalle" in l for l in self.lines()))

    def step_formatting(self):
        # The adhesion's line written without its blanks is laid out again.
        number = self.line_of(r"(?i)aderenza")
        original = self.train_text.split("\r\n")[number - 1]
        packed = re.sub(r",\s+", ",", original)
        self.assertNotEqual(packed, original)
        self.go_to_line(number)
        self.keys(Keys.HOME)
        self.chord([Keys.SHIFT], Keys.END)
        self.keys(packed)
        self.keys(Keys.ESCAPE)
        wait_for("the packed line", lambda: packed in self.lines())
        box = self.quick_input([Keys.CONTROL, Keys.SHIFT], "p", "Format Document")
        wait_for("the command", lambda: [t for t in self.texts(".quick-input-list .monaco-list-row")
                                         if "Format Document" in t])
        box.send_keys(Keys.ENTER)
        laid = wait_for("the line laid out", lambda: [l for l in self.lines()
                                                      if l.startswith(packed.split(",")[0]) and l != packed])
        self.shot("formatting")
        self.assertRegex(laid[0], r",\s+")


    def step_another_pair_opened(self):
        """A third pair opened with the server running: the time from its
        train script opened to its first diagnostic."""
        errors = ".editor-instance .squiggly-error"
        t0 = self.open_file("Rotto_2632-.txt")
        wait_for("the other pair's first diagnostic", lambda: self.driver.find_elements(By.CSS_SELECTOR, errors))
        print("another pair: first diagnostic %.2f s after its file was opened" % (time.monotonic() - t0))

    def step_live_view(self):
        """The command of the live view on the open train script: the tool's
        server runs on its pair, and its page opens in the editor."""
        self.open_file(TRAIN)
        box = self.quick_input([Keys.CONTROL, Keys.SHIFT], "p", "Apri la vista dal vivo")
        wait_for("the command", lambda: [t for t in self.texts(".quick-input-list .monaco-list-row")
                                         if "Apri la vista dal vivo dello scenario" in t])
        box.send_keys(Keys.ENTER)
        line, train = os.path.join(self.folder, LINE), os.path.join(self.folder, TRAIN)
        wait_for("view --serve on the pair", lambda: processes("--serve", line, train))
        wait_for("the page's tab", lambda: [t for t in self.texts(".tab") if "Simple Browser" in t])
        time.sleep(1)
        self.shot("live-view")

def main():
    global ARGS
    p = argparse.ArgumentParser()
    p.add_argument("--editor", required=True)
    p.add_argument("--vsix", required=True)
    p.add_argument("--tool", required=True)
    p.add_argument("--work", required=True)
    ARGS, rest = p.parse_known_args()
    unittest.main(argv=[sys.argv[0], "-v", *rest])


if __name__ == "__main__":
    main()
