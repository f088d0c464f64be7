#!/usr/bin/python3
"""The page of `scenario-tool view` in a real browser: headless Chromium
driven through WebDriver. It writes the pages of the embedded scenario, of a
faulty train script and of the generated route of 1000000 m, then checks what
a person does with them: search, click, pick a fault. Every wait is explicit.

    view_browser_test.py TOOL MAKE_SCENARIO WORKDIR [--screenshots DIR]
"""
import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

WAIT = 60  # seconds for anything the page does
BIG_WAIT = 180  # seconds for the page of the route of 1000000 m to load

ARGS = None


def run(cmd, expect):
    p = subprocess.run(cmd, capture_output=True, text=True)
    if p.returncode != expect:
        raise AssertionError("%s: status %d, expected %d\n%s%s" % (cmd, p.returncode, expect, p.stdout, p.stderr))
    return p


class Picture:
    """A screenshot as a person sees it: the pixels of a PNG (8 bits a
    channel, RGB or RGBA, not interlaced, as Chromium writes them)."""

    def __init__(self, png):
        assert png[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
        at, data = 8, b""
        while at < len(png):
            size, kind = struct.unpack(">I4s", png[at:at + 8])
            body = png[at + 8:at + 8 + size]
            if kind == b"IHDR":
                self.width, self.height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
                assert depth == 8 and colour in (2, 6) and interlace == 0, (depth, colour, interlace)
                self.step = 4 if colour == 6 else 3
            elif kind == b"IDAT":
                data += body
            at += 12 + size
        raw = zlib.decompress(data)
        row = self.width * self.step
        rows, previous = [], bytearray(row)
        for y in range(self.height):
            kind, line = raw[y * (row + 1)], bytearray(raw[y * (row + 1) + 1:(y + 1) * (row + 1)])
            for i in range(row):
                left = line[i - self.step] if i >= self.step else 0
                up = previous[i]
                corner = previous[i - self.step] if i >= self.step else 0
                if kind == 1:
                    line[i] = (line[i] + left) & 255
                elif kind == 2:
                    line[i] = (line[i] + up) & 255
                elif kind == 3:
                    line[i] = (line[i] + (left + up) // 2) & 255
                elif kind == 4:
                    guess = left + up - corner
                    pa, pb, pc = abs(guess - left), abs(guess - up), abs(guess - corner)
                    line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
            rows.append(line)
            previous = line
        self.rows = rows

    def at(self, x, y):
        """The colour (r, g, b) of the pixel at x, y (CSS pixels, scale 1)."""
        x, y = int(x), int(y)
        r = self.rows[y]
        return tuple(r[x * self.step:x * self.step + 3])

    def where(self, colour, box, within=12):
        """The pixels of `colour` (give or take `within` a channel) in the
        box (left, top, right, bottom)."""
        left, top, right, bottom = (int(round(v)) for v in box)
        return [(x, y) for y in range(max(top, 0), min(bottom, self.height))
                for x in range(max(left, 0), min(right, self.width)) if near(self.at(x, y), colour, within)]


def near(a, b, within=12):
    return all(abs(p - q) <= within for p, q in zip(a, b))


def colour(hex_colour):
    return tuple(int(hex_colour[i:i + 2], 16) for i in (1, 3, 5))


def new_driver(profile):
    o = webdriver.ChromeOptions()
    o.binary_location = "/usr/bin/chromium"
    # The machine has no network: without these the browser waits on
    # refused connections.
    for a in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
              "--disable-background-networking", "--disable-component-update", "--disable-sync",
              "--disable-dev-shm-usage", "--user-data-dir=" + profile, "--window-size=1400,900",
              "--force-device-scale-factor=1", "--lang=it"):
        o.add_argument(a)
    o.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    d = webdriver.Chrome(service=Service(executable_path="/usr/bin/chromedriver"), options=o)
    # A page of 1400 x 900 CSS pixels, whatever the window around it.
    d.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                      {"width": 1400, "height": 900, "deviceScaleFactor": 1, "mobile": False})
    d.set_page_load_timeout(BIG_WAIT)
    d.set_script_timeout(WAIT)
    return d


class ViewInBrowser(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = ARGS.workdir
        shutil.rmtree(cls.work, ignore_errors=True)
        os.makedirs(cls.work)
        w = cls.work
        tool = ARGS.tool
        run([tool, "scripts", "--out", w], 0)
        cls.line = os.path.join(w, "Ferrovello_linea.txt")
        cls.train = os.path.join(w, "Ferrovello_2632-.txt")
        cls.page = os.path.join(w, "ferrovello.html")
        run([tool, "view", "--out", cls.page, "--line", cls.line, "--train", cls.train], 0)

        # From the binary files, without the line file: no plan to draw.
        compiled = os.path.join(w, "o")
        run([tool, "compile", "--line", cls.line, "--train", cls.train, "--out", compiled], 0)
        cls.no_plan_page = os.path.join(w, "senza_pianta.html")
        run([tool, "view", "--out", cls.no_plan_page, "--dat", os.path.join(compiled, "Ferrovello_2632.dat"),
             "--sim", os.path.join(compiled, "Ferrovello_2632.sim")], 0)

        # A second signal at 7900 m, as line 41 of the train script, and a
        # misspelt keyword at line 21, an error of the check.
        with open(cls.train, "rb") as f:
            lines = f.read().split(b"\r\n")
        assert lines[39].startswith(b"segnale,  7900,"), lines[39]
        lines.insert(40, lines[39])
        assert lines[20].startswith(b"stazione,  13900,"), lines[20]
        lines[20] = b"stazzione" + lines[20][len(b"stazione"):]
        cls.faulty_train = os.path.join(w, "treno_con_errore.txt")
        with open(cls.faulty_train, "wb") as f:
            f.write(b"\r\n".join(lines))
        cls.faulty_page = os.path.join(w, "errore.html")
        p = run([tool, "view", "--out", cls.faulty_page, "--line", cls.line, "--train", cls.faulty_train], 1)
        assert "Errore n. 16" in p.stderr, p.stderr

        big = os.path.join(w, "grande")
        os.makedirs(big)
        run([ARGS.make_scenario, "1000000", big], 0)
        cls.big_page = os.path.join(w, "grande.html")
        run([tool, "view", "--out", cls.big_page, "--line", os.path.join(big, "linea.txt"),
             "--train", os.path.join(big, "treno.txt"), "--name", "Generato", "--train-number", "1"], 0)
        print("page of the embedded scenario: %d bytes; of the route of 1000000 m: %d bytes"
              % (os.path.getsize(cls.page), os.path.getsize(cls.big_page)), file=sys.stderr)

        cls.profile = tempfile.mkdtemp(prefix="chromium-profile-", dir=w)
        cls.d = new_driver(cls.profile)

    @classmethod
    def tearDownClass(cls):
        cls.d.quit()

    # --- helpers ---
    def open(self, page, wait=WAIT):
        self.d.get("file://" + page)
        WebDriverWait(self.d, wait).until(
            lambda d: d.execute_script("return !!(window.vista && window.vista.pronta)"))
        self.d.get_log("browser")  # what came before is checked by the test that wants it

    def panel(self):
        return self.d.find_element(By.ID, "cursore").text

    def wait_panel(self, *texts):
        WebDriverWait(self.d, WAIT).until(lambda d: all(t in self.panel() for t in texts),
                                          "the panel does not show %s: %r" % (texts, self.panel()))

    def search(self, text):
        box = self.d.find_element(By.ID, "cerca")
        box.clear()
        box.send_keys(text, Keys.ENTER)

    def cursor(self):
        return self.d.execute_script("return vista.cursore()")

    def click_profile_at(self, metre):
        canvas = self.d.find_element(By.ID, "profilo")
        x = self.d.execute_script("return vista.xDiMetro(arguments[0])", metre)
        size = canvas.size
        # From the centre of the canvas, at the height of the speed band.
        ActionChains(self.d).move_to_element_with_offset(canvas, int(round(x - size["width"] / 2)), 0).click().perform()

    def severe(self):
        return [e for e in self.d.get_log("browser") if e["level"] == "SEVERE"]

    def shot(self):
        return Picture(self.d.get_screenshot_as_png())

    def box(self, element):
        return self.d.execute_script(
            "const r = arguments[0].getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]", element)

    def profile_column(self, metre):
        """The page's x of a metre of the profile, and the profile's box."""
        profile = self.box(self.d.find_element(By.ID, "profilo"))
        return profile[0] + self.d.execute_script("return vista.xDiMetro(arguments[0])", metre), profile

    def share_in_column(self, pic, x, box, col, within=12):
        """The share of the pixels of column x, in the box's height (less
        40 pixels at each end), that are of colour `col`."""
        ys = range(int(box[1]) + 40, int(box[3]) - 40)
        return sum(near(pic.at(x, y), col, within) for y in ys) / len(ys)

    # --- tests ---
    def test_loads_without_console_errors(self):
        for page in (self.page, self.faulty_page, self.no_plan_page):
            self.d.get("file://" + page)
            WebDriverWait(self.d, WAIT).until(lambda d: d.execute_script("return !!(window.vista && vista.pronta)"))
            self.assertIn("Ferrovello", self.d.title)
            # Move about a little: every drawing path runs once.
            self.d.execute_script("vista.vai('VALENZA'); vista.mostra(0, 88000); vista.mostra(40000, 40200)")
            self.assertEqual(self.severe(), [], page)

    def test_search_station_moves_cursor_and_shows_its_extent_and_time(self):
        self.open(self.page)
        self.search("VALENZA")
        self.wait_panel("Stazione VALENZA", "estensione da 13650 a 14150 m", "ora 7:42:00", "sosta 60 s")
        self.assertEqual(self.cursor(), 13900)
        self.assertIn("13900 m", self.panel())
        # A window around the station, the station inside it.
        a, b = self.d.execute_script("return vista.finestra()")
        self.assertLessEqual(b - a, 5000.5)
        self.assertTrue(a <= 13900 <= b)

    def test_search_by_metre_and_by_kilometric_post(self):
        self.open(self.page)
        cases = [
            ("42950", 42950, "km 0+650"),       # second system, growing
            ("35+029", 36529, "km 35+029"),     # first system; the falling third reads 35+029 at 56871 m too
            ("km 6+550", 8050, "km 6+550"),     # the first system; the falling third reads it at 85350 m
            ("ticino", None, "Cartello"),       # a signboard's text
        ]
        for text, metre, shown in cases:
            self.search(text)
            if metre is not None:
                WebDriverWait(self.d, WAIT).until(lambda d: self.cursor() == metre, "%s: cursor not at %d" % (text, metre))
                self.wait_panel(shown)
            else:
                WebDriverWait(self.d, WAIT).until(lambda d: shown in d.find_element(By.ID, "esito").text)
        for text, also in (("35+029", "56871 m"), ("6+550", "85350 m")):
            shown = self.d.execute_script("vista.vai(arguments[0]); return document.getElementById('esito').textContent", text)
            self.assertIn("anche a ", shown)
            self.assertIn(also, shown)
        self.search("NESSUNO")
        WebDriverWait(self.d, WAIT).until(lambda d: "Nessuna" in d.find_element(By.ID, "esito").text)

    def test_click_at_the_signal_shows_its_codes(self):
        self.open(self.page)
        self.search("10000")
        self.wait_panel("10000 m")
        self.click_profile_at(7900)
        self.wait_panel("159 (da 7875 a 7925 m)", "Segnale", "codici 40 0 0, lati e ripetitore 6, tempo 0")
        self.assertAlmostEqual(self.cursor(), 7900, delta=20)
        # The cell just before the signal's approach cells shows the approach code.
        ActionChains(self.d).send_keys(Keys.ARROW_LEFT).perform()
        self.wait_panel("158 (da 7825 a 7875 m)")

    def test_keyboard_and_wheel_zoom_and_pan(self):
        self.open(self.page)
        canvas = self.d.find_element(By.ID, "profilo")
        a0, b0 = self.d.execute_script("return vista.finestra()")
        ActionChains(self.d).click(canvas).perform()
        ActionChains(self.d).send_keys("+").perform()
        WebDriverWait(self.d, WAIT).until(lambda d: d.execute_script("return vista.finestra()")[1]
                                          - d.execute_script("return vista.finestra()")[0] < (b0 - a0) * 0.9)
        a1, b1 = self.d.execute_script("return vista.finestra()")
        ActionChains(self.d).send_keys(Keys.PAGE_DOWN).perform()
        WebDriverWait(self.d, WAIT).until(lambda d: d.execute_script("return vista.finestra()")[0] > a1 + 1)
        self.d.execute_script(
            "arguments[0].dispatchEvent(new WheelEvent('wheel', {deltaY: -100, clientX: 500, clientY: 600, bubbles: true, cancelable: true}))",
            canvas)
        a2, b2 = self.d.execute_script("return vista.finestra()")
        self.assertLess(b2 - a2, b1 - a1)
        # Drag to the left: the window moves on along the route.
        ActionChains(self.d).move_to_element(canvas).click_and_hold().move_by_offset(-200, 0).release().perform()
        WebDriverWait(self.d, WAIT).until(lambda d: d.execute_script("return vista.finestra()")[0] > a2 + 1)

    def test_faults_panel_jumps_to_the_place_and_shows_the_script_line(self):
        self.open(self.faulty_page)
        self.assertEqual(self.severe(), [])
        self.assertEqual(self.d.find_element(By.ID, "titolo-elenco").get_attribute("textContent"), "Errori (2)")
        items = self.d.find_elements(By.CSS_SELECTOR, "#elenco li")
        self.assertEqual(len(items), 2)
        fault, warning = items
        # Both are errors, each marked by its red edge on the left.
        pic = self.shot()
        for item in items:
            left, top, _, bottom = self.box(item)
            self.assertTrue(near(pic.at(left + 1, (top + bottom) / 2), colour("#c0392b")), pic.at(left + 1, (top + bottom) / 2))
        self.assertIn("Errore n. 16", fault.text)
        self.assertIn("treno_con_errore.txt:41:1", fault.text)
        self.assertIn("7900 m", fault.text)
        self.assertIn("è già occupata", fault.text)
        self.assertIn("riga 41: segnale,  7900,  2,  4,  0,  0,  0,  0,  0,  0,  0,  0", fault.text)
        fault.click()
        WebDriverWait(self.d, WAIT).until(lambda d: self.cursor() == 7900)
        self.wait_panel("159 (da 7875 a 7925 m)", "codici 40 0 0")
        self.assertIn("scelto", fault.get_attribute("class"))

        # An error of the check has a place in the script only: choosing it
        # marks it and shows its line, and leaves the cursor where it was.
        self.assertIn("Errore del controllo", warning.text)
        self.assertIn("errore", warning.get_attribute("class"))
        self.assertIn("treno_con_errore.txt:21:1", warning.text)
        self.assertIn('"stazzione" non è una parola chiave', warning.text)
        self.assertIn("riga 21: stazzione,  13900,  12,  500,", warning.text)
        warning.click()
        WebDriverWait(self.d, WAIT).until(lambda d: "scelto" in warning.get_attribute("class"))
        self.assertNotIn("scelto", fault.get_attribute("class"))
        self.assertEqual(self.cursor(), 7900)
        self.d.save_screenshot(os.path.join(self.work, "errori-e-avvisi.png"))
        # Past the fault the route holds no compiled data, and says so.
        self.d.execute_script("vista.vai('20000')")
        self.wait_panel("Percorso non compilato oltre 7900 m")
        # On the profile the route past the fault is greyed over, and only there.
        self.d.execute_script("vista.mostra(0, 30000)")
        pic = self.shot()
        grey = (177, 177, 175)
        x, profile = self.profile_column(25000)
        self.assertGreater(self.share_in_column(pic, x, profile, grey, 8), 0.5, "grey past the fault")
        x, _ = self.profile_column(4000)
        self.assertLess(self.share_in_column(pic, x, profile, grey, 8), 0.1, "no grey before the fault")

    def test_route_of_a_million_metres_loads_and_answers_a_search(self):
        started = time.monotonic()
        self.open(self.big_page, BIG_WAIT)
        loaded = self.d.execute_script("return vista.caricata")
        print("route of 1000000 m: page ready %.0f ms after navigation (%.1f s with the driver)"
              % (loaded, time.monotonic() - started), file=sys.stderr)
        self.assertEqual(self.severe(), [])
        # Figures for the report only: the time of one whole drawing of both
        # canvases, at the whole route and at 5 km.
        for a, b in ((0, 1000000), (500000, 505000)):
            ms = self.d.execute_script(
                "const t = performance.now(); for (let i = 0; i < 10; i++) vista.mostra(arguments[0], arguments[1]);"
                "return (performance.now() - t) / 10", a, b)
            print("route of 1000000 m: one drawing of %d to %d m in %.1f ms" % (a, b, ms), file=sys.stderr)
        self.search("STAZIONE 60")
        self.wait_panel("Stazione STAZIONE 60", "estensione da 475800 a 476200 m")
        self.assertEqual(self.cursor(), 476000)
        self.search("999000")
        WebDriverWait(self.d, WAIT).until(lambda d: self.cursor() == 999000)
        self.d.find_element(By.ID, "tutto").click()
        WebDriverWait(self.d, WAIT).until(lambda d: d.execute_script("return vista.finestra()") == [0, 1000000])

    def test_marks_and_texts_stand_at_their_places(self):
        self.open(self.page)
        self.search("VALENZA")
        self.wait_panel("Stazione VALENZA")
        self.d.execute_script("document.activeElement.blur(); vista.mostra(0, 30000)")
        pic = self.shot()
        cursor_red, station_red, name_red = colour("#d7261e"), colour("#c0392b"), colour("#a93226")

        # The plan: the cursor's ring, 19 pixels across, around VALENZA's own
        # dot, whose red shows between the ring and the cursor's centre.
        plan = self.box(self.d.find_element(By.ID, "pianta"))
        ring = pic.where(cursor_red, plan)
        self.assertTrue(ring, "no cursor on the plan")
        xs, ys = [p[0] for p in ring], [p[1] for p in ring]
        self.assertTrue(15 <= max(xs) - min(xs) <= 21 and 15 <= max(ys) - min(ys) <= 21, (min(xs), max(xs), min(ys), max(ys)))
        cx, cy = (min(xs) + max(xs)) / 2, (min(ys) + max(ys)) / 2
        self.assertTrue(near(pic.at(cx, cy), cursor_red), pic.at(cx, cy))
        dot = pic.where(station_red, (cx - 5, cy - 5, cx + 6, cy + 6))
        self.assertGreaterEqual(len(dot), 8, "the station's dot inside the cursor's ring")

        # The profile: the cursor's line at 13900 m, VALMADONNA's dashed
        # line at 8050 m and its name above it, in the station's dark red.
        x, profile = self.profile_column(13900)
        self.assertGreater(self.share_in_column(pic, x, profile, cursor_red), 0.6, "the cursor's line at 13900 m")
        x, _ = self.profile_column(8050)
        x = profile[0] + round(x - profile[0])
        self.assertGreater(self.share_in_column(pic, x, profile, station_red), 0.25, "VALMADONNA's line at 8050 m")
        self.assertLess(self.share_in_column(pic, x + 3, profile, station_red), 0.05, "a line one pixel wide")
        self.assertGreaterEqual(len(pic.where(name_red, (x - 45, profile[1] + 18, x + 45, profile[1] + 34), 10)), 20,
                                "VALMADONNA's name above its line")

        # The texts of the page where a person reads them: the title at the
        # top left, in white on the header; the panel on the right.
        title = self.d.find_element(By.ID, "titolo")
        self.assertEqual(title.text, "Ferrovello \u00b7 treno 2632")
        self.assertEqual(self.d.execute_script("return document.elementFromPoint(20, 20).id"), "titolo")
        self.assertGreaterEqual(len(pic.where((255, 255, 255), self.box(title), 30)), 40, "the title's letters")
        self.assertEqual(self.d.find_element(By.ID, "sommario").text, "percorso di 88000 m, 1901 celle, 16 stazioni")
        aside = self.box(self.d.find_element(By.TAG_NAME, "aside"))
        self.assertEqual(aside[2], 1400)
        self.assertTrue(370 <= aside[2] - aside[0] <= 400, aside)
        self.assertEqual(self.d.execute_script("return document.elementFromPoint(1200, 70).closest('aside') !== null"),
                         True)
        self.assertEqual(self.d.execute_script("return document.elementFromPoint(1300, 30).closest('header') !== null"),
                         True)
        self.assertTrue(self.d.find_element(By.ID, "finestra").text.startswith("da 0 m a 30000 m"))

    def test_screenshots(self):
        out = ARGS.screenshots or self.work
        os.makedirs(out, exist_ok=True)
        self.open(self.page)
        self.search("VALENZA")
        self.wait_panel("Stazione VALENZA")
        self.d.execute_script("document.activeElement.blur(); vista.mostra(0, 88000)")
        self.d.save_screenshot(os.path.join(out, "view-whole-route.png"))
        self.d.execute_script("vista.mostra(11500, 16500)")
        self.d.save_screenshot(os.path.join(out, "view-5-km.png"))
        for name in ("view-whole-route.png", "view-5-km.png"):
            self.assertGreater(os.path.getsize(os.path.join(out, name)), 10000)
            with open(os.path.join(out, name), "rb") as f:
                pic = Picture(f.read())
            self.assertEqual((pic.width, pic.height), (1400, 900), name)
            self.assertEqual(pic.at(5, 5), colour("#1f3b5c"), name + ": the header")
        # The 5 km picture has the cursor's line at VALENZA.
        x, profile = self.profile_column(13900)
        self.assertGreater(self.share_in_column(pic, x, profile, colour("#d7261e")), 0.6)


def parse_args(*names):
    """The positional arguments `names` (one of them "workdir") and
    --screenshots, as absolute paths; the rest goes to unittest."""
    p = argparse.ArgumentParser()
    for name in names:
        p.add_argument(name)
    p.add_argument("--screenshots")
    args, rest = p.parse_known_args()
    args.workdir = os.path.abspath(args.workdir)
    if args.screenshots:
        args.screenshots = os.path.abspath(args.screenshots)
    return args, [sys.argv[0], "-v"] + rest


def main():
    global ARGS
    ARGS, argv = parse_args("tool", "make_scenario", "workdir")
    unittest.main(argv=argv)


if __name__ == "__main__":
    main()
